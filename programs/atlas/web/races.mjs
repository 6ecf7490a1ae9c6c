// The Races view: the standings of the turn against another turn, the
// legend that hides and shows races, and a chart per value over the turns.
import { $, el, svg } from "./dom.mjs";
import { exact2, fieldLabel, fmt2, real, real2, relation,
  signed2 } from "./format.mjs";
import { pathOf } from "./layout.mjs";
import { SortTable } from "./table.mjs";

export function racesView(app) {
  const { model, state } = app;
  const { nT, nR, races, player, turns, turnIndex, raceFields, R } = model;
  const rval = model.rval;

  function compareIndex() {
    if (state.compare !== null && turnIndex[state.compare] !== undefined) {
      return turnIndex[state.compare];
    }
    return state.k - 1;
  }
  function valueAndChange(f, money) {
    return (r) => {
      const k = state.k, c = compareIndex();
      const v = rval(k, r, f);
      const span = el("span", null);
      const shown = el("span", "value", money ? fmt2(v) : String(v));
      if (money && shown.textContent !== exact2(v)) shown.title = exact2(v);
      span.appendChild(shown);
      const w = c >= 0 ? rval(c, r, f) : undefined;
      if (typeof v === "number" && typeof w === "number") {
        const d = v - w;
        const dt = el("span", "delta" + (d > 0 ? " up" : d < 0 ? " down" : ""),
          money ? signed2(d) : (d > 0 ? "+" : "") + d);
        span.appendChild(dt);
      }
      return span;
    };
  }
  let standings = null;
  function buildStandings() {
    const cols = [{
      label: "Race", sort: (r) => races[r].name,
      cell: (r) => app.raceLabel(r),
    }];
    for (const f of [R.drive, R.weapons, R.shields, R.cargo, R.population,
      R.industry]) {
      cols.push({ label: fieldLabel(raceFields[f]), num: true,
        sort: (r) => real(rval(state.k, r, f)),
        cell: valueAndChange(f, true) });
    }
    cols.push({ label: "Planets", num: true,
      sort: (r) => rval(state.k, r, R.planets),
      cell: valueAndChange(R.planets, false) });
    cols.push({ label: "Rel", lacking: !model.holds("races", "relation"),
      sort: (r) => relation(rval(state.k, r, R.relation)),
      cell: (r) => relation(rval(state.k, r, R.relation)) });
    cols.push({ label: "Votes", num: true,
      sort: (r) => real(rval(state.k, r, R.votes)),
      cell: valueAndChange(R.votes, true) });
    cols.push({ label: "Full", lacking: !model.holds("races", "full"),
      sort: (r) => rval(state.k, r, R.full),
      cell: (r) => (rval(state.k, r, R.full) ? "yes" : "no") });
    cols.push({ label: "Held", num: true,
      sort: (r) => model.held(state.k, r),
      cell: (r) => String(model.held(state.k, r)) });
    standings = new SortTable($("standings"), cols, (tr, r) => {
      tr.dataset.race = String(r);
      if (state.hidden[r]) tr.classList.add("hidden-race");
      if (r === player) tr.classList.add("player");
    }, { windowed: true, scroller: $("standings-box") });
    const sel = $("compare");
    for (const t of turns) {
      const o = el("option", null, "turn " + t);
      o.value = String(t);
      sel.appendChild(o);
    }
    sel.onchange = () => {
      state.compare = sel.value === "" ? null : Number(sel.value);
      app.update();
    };
    $("scale").onchange = () => {
      state.scale = $("scale").value;
      chartsBuilt = "";
      app.update();
    };
  }
  function drawStandings() {
    const rows = [];
    if (nT > 0) {
      for (let r = 0; r < nR; r++) if (model.raceIn(state.k, r)) rows.push(r);
    }
    standings.render(rows);
    $("compare").value = state.compare === null ? "" : String(state.compare);
    $("scale").value = state.scale;
  }

  // The races hidden, as one text to tell a change by.
  function hiddenKey() {
    return Object.keys(state.hidden).filter((r) => state.hidden[r]).join(",");
  }

  const spans = {};
  for (const r of model.summary.races || []) spans[r.name] = r;
  function buildLegend() {
    const box = $("legend");
    box.textContent = "";
    const all = el("button", "legend-all", "Show all");
    all.type = "button";
    all.onclick = () => { state.hidden = {}; app.update(); };
    const none = el("button", "legend-none", "Hide all");
    none.type = "button";
    none.onclick = () => {
      for (let r = 0; r < nR; r++) state.hidden[r] = true;
      app.update();
    };
    box.appendChild(all);
    box.appendChild(none);
    races.forEach((race, r) => {
      const b = el("button", "legend-entry");
      b.type = "button";
      b.dataset.race = String(r);
      b.appendChild(app.raceLabel(r));
      b.onclick = () => app.toggleRace(r);
      const seen = spans[race.name];
      if (seen) {
        b.title = "in turns " + seen.first + " to " + seen.last + " (" +
          seen.turns + (seen.turns === 1 ? " turn)" : " turns)");
      }
      box.appendChild(b);
    });
  }
  let legendFor = null;
  function drawLegend() {
    const key = hiddenKey();
    if (legendFor === key) return;
    legendFor = key;
    document.querySelectorAll("#legend .legend-entry").forEach((b) => {
      const hidden = !!state.hidden[Number(b.dataset.race)];
      b.setAttribute("aria-pressed", hidden ? "false" : "true");
      b.classList.toggle("off", hidden);
    });
  }

  const CHARTS = [R.drive, R.weapons, R.shields, R.cargo, R.population,
    R.industry, R.planets, R.votes];
  // Charts of more points than this are drawn when they come near the
  // window, not all when the view opens.
  const EAGER_POINTS = 40000;
  let chartsBuilt = "";
  let cursors = [];
  let chartGeom = null;
  let linesFor = null;   // the hidden races the lines show
  let observer = null;
  const W = 420, H = 200, L = 62, RM = 10, TOP = 22, B = 22;
  function buildCharts() {
    const box = $("charts");
    box.textContent = "";
    cursors = [];
    linesFor = null;
    if (observer) observer.disconnect();
    observer = null;
    if (nT === 0) return;
    const t0 = turns[0], t1 = Math.max(turns[nT - 1], t0 + 1);
    chartGeom = { L, R: RM, W, t0, t1 };
    const eager = nR * nT <= EAGER_POINTS || !window.IntersectionObserver;
    if (!eager) {
      // one chart a task, so that the page answers between two
      const queue = [];
      const next = () => {
        const fig = queue.shift();
        if (fig && fig.isConnected && !fig.dataset.drawn) fillChart(fig);
        if (queue.length) setTimeout(next, 0);
      };
      observer = new IntersectionObserver((seen) => {
        const idle = queue.length === 0;
        for (const e of seen) {
          if (!e.isIntersecting || e.target.dataset.drawn) continue;
          observer.unobserve(e.target);
          queue.push(e.target);
        }
        if (idle && queue.length) setTimeout(next, 0);
      }, { rootMargin: "300px 0px" });
    }
    for (const f of CHARTS) {
      const fig = el("figure", "chart");
      fig.dataset.field = fieldLabel(raceFields[f]);
      fig.__field = f;
      const s = svg("svg", { viewBox: "0 0 " + W + " " + H, role: "img" });
      fig.appendChild(s);
      box.appendChild(fig);
      if (eager) fillChart(fig);
      else observer.observe(fig);
    }
  }
  // Draws a chart's lines, axes, cursor and readout in its figure.
  function fillChart(fig) {
    fig.dataset.drawn = "1";
    const f = fig.__field;
    const s = fig.firstChild;
    const { t0, t1 } = chartGeom;
    const X = (t) => L + (t - t0) / (t1 - t0) * (W - L - RM);
    let series = [];
    const totals = new Float64Array(nT);
    for (let r = 0; r < nR; r++) {
      const pts = [];
      for (let k = 0; k < nT; k++) {
        const v = rval(k, r, f);
        if (v === undefined) continue;
        const x = f === R.planets ? v : real(v);
        pts.push([turns[k], x]);
        if (isFinite(x) && x > 0) totals[k] += x;
      }
      series.push(pts);
    }
    if (state.scale === "share") {
      series = series.map((pts) => pts.map((pt) => {
        const tot = totals[turnIndex[pt[0]]];
        return [pt[0], tot > 0 && pt[1] > 0 ? pt[1] / tot * 100 : 0];
      }));
    }
    let lo = Infinity, hi = -Infinity;
    for (const pts of series) {
      for (const pt of pts) {
        const v = pt[1];
        if (!isFinite(v) || (state.scale === "log" && v <= 0)) continue;
        lo = Math.min(lo, v);
        hi = Math.max(hi, v);
      }
    }
    if (!(lo <= hi)) { lo = 0; hi = 1; }
    const log = state.scale === "log";
    if (!log) lo = Math.min(0, lo);
    if (log) { lo = Math.log10(lo); hi = Math.log10(hi); }
    if (hi - lo < 1e-9) hi = lo + 1;
    const Y = (v) => {
      if (log) {
        if (!(v > 0)) return NaN;
        v = Math.log10(v);
      }
      return TOP + (1 - (v - lo) / (hi - lo)) * (H - TOP - B);
    };
    const title = svg("text", { x: L, y: 15, class: "title" });
    title.textContent = fig.dataset.field + (state.scale === "share" ?
      " (% of all races)" : log ? " (log scale)" : "");
    s.setAttribute("aria-label", title.textContent + " of the races, turn by turn");
    s.appendChild(title);
    s.appendChild(svg("rect", { x: L, y: TOP, width: W - L - RM,
      height: H - TOP - B, class: "frame" }));
    const yLabel = (v, y) => {
      const t = svg("text", { x: L - 4, y: y + 4, class: "axis",
        "text-anchor": "end" });
      t.textContent = v;
      s.appendChild(t);
    };
    const top = log ? Math.pow(10, hi) : hi;
    const bottom = log ? Math.pow(10, lo) : lo;
    const unit = state.scale === "share" ? "%" : "";
    const whole = f === R.planets && !log && state.scale !== "share";
    yLabel((whole ? String(Math.round(top)) : real2(top)) + unit, TOP);
    yLabel((whole ? String(Math.round(bottom)) : real2(bottom)) + unit,
      H - B);
    for (const a of [[t0, "start"], [turns[nT - 1], "end"]]) {
      const t = svg("text", { x: X(a[0]), y: H - 6, class: "axis",
        "text-anchor": a[1] });
      t.textContent = "turn " + a[0];
      s.appendChild(t);
    }
    const order = [];
    for (let r = 0; r < nR; r++) if (r !== player) order.push(r);
    if (player >= 0) order.push(player);
    for (const r2 of order) {
      const path = svg("path", { d: pathOf(series[r2], X, Y, turnIndex),
        stroke: races[r2].colour, class: "line" + (r2 === player ?
          " player" : "") });
      path.dataset.race = String(r2);
      const tip = svg("title", {});
      tip.textContent = races[r2].name;
      path.appendChild(tip);
      s.appendChild(path);
    }
    const cur = svg("line", { y1: TOP, y2: H - B, class: "cursor" });
    s.appendChild(cur);
    cursors.push(cur);
    moveCursor(cur);
    const readout = svg("text", { x: W - RM, y: 15, class: "readout",
      "text-anchor": "end" });
    s.appendChild(readout);
    chartPointer(s, series, X, Y, readout, f);
    if (linesFor !== null) showLines(s);
  }
  // Pointing at a chart names the race whose line is nearest and its value
  // in that turn; a click goes to the turn.
  function chartPointer(s, series, X, Y, readout, f) {
    function at(e) {
      const m = s.getScreenCTM();
      if (!m) return null;
      let pt = s.createSVGPoint();
      pt.x = e.clientX;
      pt.y = e.clientY;
      pt = pt.matrixTransform(m.inverse());
      let k = 0;
      for (let i = 1; i < nT; i++) {
        if (Math.abs(X(turns[i]) - pt.x) < Math.abs(X(turns[k]) - pt.x)) k = i;
      }
      let best = -1, bestD = Infinity, value = null;
      series.forEach((pts, r) => {
        if (state.hidden[r]) return;
        for (const q of pts) {
          if (q[0] !== turns[k]) continue;
          const d = Math.abs(Y(q[1]) - pt.y);
          if (d < bestD) { best = r; bestD = d; value = q[1]; }
        }
      });
      return { k, race: best, value };
    }
    s.addEventListener("pointermove", (e) => {
      const a = at(e);
      if (!a || a.race < 0) { readout.textContent = ""; return; }
      const v = state.scale === "share" ? real2(a.value) + "%" :
        f === R.planets ? String(a.value) : real2(a.value);
      readout.textContent = races[a.race].name + ": " + v + " (turn " +
        turns[a.k] + ")";
    });
    s.addEventListener("pointerleave", () => {
      readout.textContent = "";
    });
    s.addEventListener("click", (e) => {
      const a = at(e);
      if (a) app.setTurn(a.k);
    });
  }
  // The lines of the hidden races hidden, in one chart or all.
  function showLines(within) {
    within.querySelectorAll("path.line").forEach((p) => {
      p.style.display = state.hidden[Number(p.dataset.race)] ? "none" : "";
    });
  }
  function moveCursor(c) {
    const g = chartGeom;
    const x = g.L + (turns[state.k] - g.t0) / (g.t1 - g.t0) * (g.W - g.L - g.R);
    c.setAttribute("x1", x.toFixed(1));
    c.setAttribute("x2", x.toFixed(1));
  }
  function drawCharts() {
    const key = state.scale;
    if (chartsBuilt !== key) {
      buildCharts();
      chartsBuilt = key;
    }
    const hidden = hiddenKey();
    if (linesFor !== hidden) {
      linesFor = hidden;
      showLines($("charts"));
    }
    if (!chartGeom) return;
    for (const c of cursors) moveCursor(c);
  }

  function build() {
    buildStandings();
    buildLegend();
  }
  function draw() {
    drawStandings();
    drawLegend();
    drawCharts();
  }
  // The charts are made again at the next draw.
  function reset() {
    chartsBuilt = "";
  }

  return { build, draw, reset };
}
