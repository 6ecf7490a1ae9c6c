// The events as lists: the turn's beside the map, and the Events view of
// the whole history by kind and race; a click on an event shows its turn
// on the map (and pins its planet).
import { planetLabel } from "./decode.mjs";
import { $, el } from "./dom.mjs";
import { EVENT_KINDS, involves, playerMark, whenText } from "./events.mjs";
import { fieldLabel } from "./format.mjs";

// The turn's list beside the map names this many events at most.
const TURN_EVENTS = 60;
// The Events view is made in slices of this many, the first at once and
// the rest after, so that a long game's thousands of events hold nothing
// up.
const SLICE = 250;

export function eventLists(app) {
  const { model, state, events, turnEvents } = app;
  const { nT, races, turns, raceFields } = model;
  // tech levels are many and left out at first
  const filter = {};
  for (const kind of EVENT_KINDS) filter[kind.key] = !kind.off;

  function item(e) {
    const li = el("li", "event " + e.kind);
    li.dataset.turn = String(turns[e.k]);
    li.dataset.kind = e.kind;
    const b = el("button", "go");
    b.type = "button";
    b.appendChild(el("span", "when", whenText(turns, e.k)));
    b.appendChild(document.createTextNode(" "));
    const mark = playerMark(e, app.me());
    if (mark) {
      li.classList.add(mark);
      b.appendChild(el("span", "mark", mark === "gain" ? "gained" : "lost"));
      b.appendChild(document.createTextNode(" "));
    }
    if (e.kind === "owner") {
      li.dataset.planet = String(e.planet);
      b.appendChild(el("span", "what", planetLabel(model, e.k, e.planet) + ": "));
      b.appendChild(app.raceLabel(e.from));
      b.appendChild(document.createTextNode(" \u2192 "));
      b.appendChild(app.raceLabel(e.to));
    } else if (e.kind === "tech") {
      b.appendChild(app.raceLabel(e.race));
      b.appendChild(el("span", "what", " " + e.steps.map((st) =>
        fieldLabel(raceFields[st.field]) + " reached " + st.level).join(", ")));
    } else {
      b.appendChild(app.raceLabel(e.race));
      b.appendChild(el("span", "what", e.kind === "appear" ? " appears" :
        " vanishes"));
    }
    b.onclick = () => {
      state.k = e.k;
      if (e.kind === "owner") state.pin = e.planet;
      state.view = "map";
      app.update();
    };
    li.appendChild(b);
    return li;
  }
  function build() {
    const box = $("event-kinds");
    const sel = $("event-race");
    races.forEach((race, r) => {
      const o = el("option", null, race.name);
      o.value = String(r);
      sel.appendChild(o);
    });
    sel.onchange = () => app.update();
    for (const kind of EVENT_KINDS) {
      const label = el("label");
      const box2 = el("input");
      box2.type = "checkbox";
      box2.checked = filter[kind.key];
      box2.value = kind.key;
      box2.onchange = () => {
        filter[kind.key] = box2.checked;
        app.update();
      };
      label.appendChild(box2);
      const count = events.filter((e) => e.kind === kind.key).length;
      label.appendChild(document.createTextNode(" " + kind.label + " (" +
        count + ")"));
      box.appendChild(label);
    }
  }
  let built = "";
  let job = null;
  function draw() {
    const raceSel = $("event-race").value;
    const race = raceSel === "" ? null : Number(raceSel);
    const key = JSON.stringify(filter) + "/" + raceSel + "/" + app.me();
    const t = String(turns[state.k]);
    if (built !== key) {
      built = key;
      const list = $("events");
      list.textContent = "";
      if (job !== null) clearTimeout(job);
      const chosen = events.filter((e) => filter[e.kind] &&
        (race === null || involves(e, race)));
      $("event-count").textContent = chosen.length + " events";
      let at = 0;
      const slice = () => {
        job = null;
        const frag = document.createDocumentFragment();
        const now = String(turns[state.k]);
        for (const end = Math.min(chosen.length, at + SLICE); at < end; at++) {
          const li = item(chosen[at]);
          if (li.dataset.turn === now) li.classList.add("current");
          frag.appendChild(li);
        }
        list.appendChild(frag);
        followTurn();
        if (at < chosen.length) job = setTimeout(slice, 0);
      };
      shownTurn = "";
      slice();
      return;
    }
    document.querySelectorAll("#events li.current").forEach((li) => {
      li.classList.remove("current");
    });
    document.querySelectorAll('#events li[data-turn="' + t + '"]')
      .forEach((li) => { li.classList.add("current"); });
    followTurn();
  }
  // The list is scrolled to the chosen turn's events once for each turn
  // (they may come in a later slice).
  let shownTurn = "";
  function followTurn() {
    if (state.view !== "events") return;
    const t = String(turns[state.k]);
    if (shownTurn === t) return;
    const li = document.querySelector("#events li.current");
    if (!li) return;
    shownTurn = t;
    li.scrollIntoView({ block: "center" });
  }
  function drawTurn() {
    const list = $("turn-events");
    list.textContent = "";
    if (nT === 0) return;
    const evs = turnEvents[state.k].filter((e) => filter[e.kind]);
    const frag = document.createDocumentFragment();
    for (const e of evs.slice(0, TURN_EVENTS)) frag.appendChild(item(e));
    if (evs.length > TURN_EVENTS) {
      frag.appendChild(el("li", "more", "and " + (evs.length - TURN_EVENTS) +
        " more in Events"));
    }
    if (evs.length === 0) frag.appendChild(el("li", "none", "nothing changed"));
    list.appendChild(frag);
  }
  // The view was just shown: it scrolls to the turn again.
  function shown() {
    shownTurn = "";
  }
  // The list is made again at the next draw.
  function reset() {
    built = "";
  }

  return { build, draw, drawTurn, shown, reset };
}
