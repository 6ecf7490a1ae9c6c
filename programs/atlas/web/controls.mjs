// The turn control: the step buttons, the slider with the missing turns
// marked under it, play, and the page's keys.
import { $, el } from "./dom.mjs";
import { keyOfControl } from "./keys.mjs";
import { gapText, missingTurns } from "./layout.mjs";

export function turnControls(app) {
  const { model, state } = app;
  const { nT, turns } = model;
  const slider = $("slider");

  function ticks() {
    const box = $("ticks");
    if (nT === 0) return;
    const first = turns[0], last = turns[nT - 1];
    const span = Math.max(1, last - first);
    for (const r of missingTurns(turns)) {
      const m = el("span", "missing-turn");
      m.style.left = ((r[0] - first) / span * 100) + "%";
      if (r[1] > r[0]) {
        m.style.width = "calc(" + ((r[1] - r[0]) / span * 100) + "% + 3px)";
      }
      m.title = gapText(r);
      box.appendChild(m);
    }
    slider.max = String(Math.max(0, nT - 1));
  }

  // The turn shown, on the slider and beside it.
  function show() {
    if (nT === 0) return;
    slider.value = String(state.k);
    slider.setAttribute("aria-valuetext", "Turn " + turns[state.k]);
    const out = $("turn");
    out.textContent = String(turns[state.k]);
    const gap = state.k > 0 && turns[state.k] - turns[state.k - 1] > 1;
    if (gap || out.title) {
      out.classList.toggle("after-gap", gap);
      out.title = gap ? gapText([turns[state.k - 1] + 1,
        turns[state.k] - 1]) : "";
    }
  }

  // Play goes on at the speed asked, paced by the frames: each frame shows
  // the turn due by then, so that a slow turn makes frames fewer, never
  // the play slower.
  let playing = null;  // {t0, k0, k: the turn it set, interval, frame}
  function play(on) {
    if (on === undefined) on = playing === null;
    if (playing) cancelAnimationFrame(playing.frame);
    playing = null;
    if (on) {
      if (state.k >= nT - 1) app.setTurn(0);
      const interval = Number($("speed").value) || 500;
      const run = { t0: performance.now(), k0: state.k, k: state.k, interval,
        frame: 0 };
      const tick = (now) => {
        if (playing !== run) return;
        if (state.k !== run.k) {  // moved meanwhile: go on from there
          run.t0 = now;
          run.k0 = state.k;
        }
        const due = run.k0 + Math.floor((now - run.t0) / interval);
        if (due > state.k) app.setTurn(Math.min(nT - 1, due));
        run.k = state.k;
        if (state.k >= nT - 1) play(false);
        else run.frame = requestAnimationFrame(tick);
      };
      playing = run;
      run.frame = requestAnimationFrame(tick);
    }
    $("play").textContent = playing !== null ? "Pause" : "Play";
    $("play").setAttribute("aria-pressed", playing !== null ? "true" :
      "false");
  }

  function bind() {
    $("first").onclick = () => app.setTurn(0);
    $("last").onclick = () => app.setTurn(nT - 1);
    $("prev").onclick = () => app.setTurn(state.k - 1);
    $("next").onclick = () => app.setTurn(state.k + 1);
    $("back10").onclick = () => app.setTurn(state.k - 10);
    $("fwd10").onclick = () => app.setTurn(state.k + 10);
    $("play").onclick = () => play();
    $("speed").onchange = () => {
      if (playing !== null) play(true);
    };
    slider.oninput = () => app.setTurn(Number(slider.value));
    document.addEventListener("keydown", (e) => {
      const tag = e.target && e.target.tagName;
      if (tag === "SELECT" || tag === "TEXTAREA" ||
          (tag === "INPUT" && e.target.type !== "range")) return;
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      if (keyOfControl(e.target, e.key)) return;
      const step = { ArrowLeft: -1, ArrowRight: 1, ArrowDown: -10, ArrowUp: 10 };
      if (step[e.key] !== undefined) app.setTurn(state.k + step[e.key]);
      else if (e.key === "Home") app.setTurn(0);
      else if (e.key === "End") app.setTurn(nT - 1);
      else if (e.key === " ") play();
      else if (e.key === "Escape" && state.pin >= 0) app.pin(-1);
      else if (/^[1-4]$/.test(e.key)) {
        $("speed").selectedIndex = Number(e.key) - 1;
        if (playing !== null) play(true);
      } else if (state.view === "map" && (e.key === "+" || e.key === "=")) {
        app.map.zoomBy(1.5);
      } else if (state.view === "map" && e.key === "-") {
        app.map.zoomBy(1 / 1.5);
      } else if (state.view === "map" && e.key === "0") {
        app.map.fitAll();
      } else {
        return;
      }
      e.preventDefault();
    }, true);
    document.querySelectorAll("#tabs button").forEach((b) => {
      b.onclick = () => app.showView(b.dataset.view);
    });
  }

  return { ticks, show, play, bind };
}
