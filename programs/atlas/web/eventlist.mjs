// The events as lists: the turn's beside the map, and the Events view of
// the whole history by kind and race; a click on an event shows its turn
// on the map (and pins its planet).
import { planetWhat } from "./decode.mjs";
import { $, el } from "./dom.mjs";
import { EVENT_KINDS, involves, playerMark, whenText } from "./events.mjs";
import { fieldLabel } from "./format.mjs";
import { windowRange } from "./layout.mjs";

// The turn's list beside the map names this many events at most.
const TURN_EVENTS = 60;
// The Events view makes only the events in sight, and this many more on
// either side: a long game's tens of thousands hold nothing up.
const LIST_OVER = 40;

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
      b.appendChild(planetWhat(model, e.k, e.planet, ": "));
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
  const list = $("events");
  let chosen = [];        // the events the filter lets through
  let rowHeight = 0;
  let made = new Map();   // index in chosen -> its item
  function draw() {
    const raceSel = $("event-race").value;
    const race = raceSel === "" ? null : Number(raceSel);
    const key = JSON.stringify(filter) + "/" + raceSel + "/" + app.me();
    if (built !== key) {
      built = key;
      chosen = events.filter((e) => filter[e.kind] &&
        (race === null || involves(e, race)));
      $("event-count").textContent = chosen.length + " events";
      list.textContent = "";
      made = new Map();
      shownTurn = "";
    }
    paint();
    followTurn();
  }
  // The items in sight made, in the order of the list, the others dropped.
  function paint() {
    if (!list.offsetParent) return;  // not shown
    const n = chosen.length;
    const [a, b] = windowRange(n, rowHeight, list.getBoundingClientRect().top,
      0, window.innerHeight, LIST_OVER);
    let first = Infinity;
    for (const [i, li] of made) {
      if (i < a || i >= b) {
        li.remove();
        made.delete(i);
      } else if (i < first) {
        first = i;
      }
    }
    const before = document.createDocumentFragment();
    const after = document.createDocumentFragment();
    for (let i = a; i < b; i++) {
      if (made.has(i)) continue;
      const li = item(chosen[i]);
      li.style.top = (i * rowHeight) + "px";
      made.set(i, li);
      (i < first ? before : after).appendChild(li);
    }
    list.insertBefore(before, list.firstChild);
    list.appendChild(after);
    for (const [i, li] of made) li.classList.toggle("current", chosen[i].k === state.k);
    if (!rowHeight && made.size) {
      rowHeight = list.firstChild.getBoundingClientRect().height;
      if (rowHeight) {
        for (const [i, li] of made) li.style.top = (i * rowHeight) + "px";
        paint();
        return;
      }
    }
    list.style.height = (n * rowHeight) + "px";
  }
  let queued = false;
  window.addEventListener("scroll", () => {
    if (queued || state.view !== "events") return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      paint();
    });
  }, { passive: true });
  // The list is scrolled to the chosen turn's first event once for each
  // turn.
  let shownTurn = "";
  function followTurn() {
    if (state.view !== "events" || !rowHeight) return;
    const t = String(turns[state.k]);
    if (shownTurn === t) return;
    // the first event of the turn or after it (the list is in turn order)
    let lo = 0, hi = chosen.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (chosen[mid].k < state.k) lo = mid + 1;
      else hi = mid;
    }
    if (lo >= chosen.length || chosen[lo].k !== state.k) return;
    shownTurn = t;
    const top = list.getBoundingClientRect().top + window.scrollY;
    window.scrollTo(0, Math.max(0, top + (lo + 0.5) * rowHeight -
      window.innerHeight / 2));
    paint();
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
