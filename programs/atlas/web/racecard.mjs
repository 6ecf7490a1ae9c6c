// A card of the race chosen: its first and last turn, its peaks, the
// planets it won and lost over the history.
import { $, el } from "./dom.mjs";
import { fmt2, real } from "./format.mjs";

// The facts of race r in `model`, with `events` the history's events:
// {first, last, turns, peaks: {population, industry, planets: {value,
// turn}}, won, lost} (turns as numbers; first null where the race is in
// no turn).
export function raceFacts(model, events, r) {
  const { nT, turns, R } = model;
  let first = null, last = null, count = 0;
  const peaks = {};
  const peak = (name, v, k) => {
    if (!(v === v) || v === undefined) return;
    const x = typeof v === "number" ? v : real(v);
    if (!peaks[name] || x > peaks[name].at) {
      peaks[name] = { value: v, turn: turns[k], at: x };
    }
  };
  for (let k = 0; k < nT; k++) {
    if (!model.raceIn(k, r)) continue;
    if (first === null) first = turns[k];
    last = turns[k];
    count += 1;
    peak("population", model.rval(k, r, R.population), k);
    peak("industry", model.rval(k, r, R.industry), k);
    peak("planets", model.held(k, r), k);
  }
  let won = 0, lost = 0;
  for (const e of events) {
    if (e.kind !== "owner") continue;
    if (e.to === r) won += 1;
    if (e.from === r) lost += 1;
  }
  for (const name in peaks) delete peaks[name].at;
  return { first, last, turns: count, peaks, won, lost };
}

export function raceCard(app) {
  const { model, state, events } = app;
  let shown = -2;
  function draw() {
    const box = $("race-card");
    const r = state.race;
    if (r === shown) return;
    shown = r;
    box.textContent = "";
    box.hidden = r < 0;
    if (r < 0) return;
    const f = raceFacts(model, events, r);
    const head = el("h2");
    head.appendChild(app.raceLabel(r));
    box.appendChild(head);
    const dl = el("dl", "planet-facts");
    const fact = (term, text) => {
      dl.appendChild(el("dt", null, term));
      dl.appendChild(el("dd", null, text));
    };
    const at = (p, text) => (p ? text(p.value) + " (turn " + p.turn + ")" :
      "");
    fact("Turns", f.first === null ? "none" : f.first + " to " + f.last +
      " (" + f.turns + (f.turns === 1 ? " turn)" : " turns)"));
    fact("Most population", at(f.peaks.population, fmt2));
    fact("Most industry", at(f.peaks.industry, fmt2));
    fact("Most planets", at(f.peaks.planets, String));
    fact("Planets won", String(f.won));
    fact("Planets lost", String(f.lost));
    box.appendChild(dl);
  }
  return { draw };
}
