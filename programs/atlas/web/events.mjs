// The events of a history: planets changing owner, races appearing and
// vanishing, and whole steps of tech levels (a race's of one turn as one
// event).
import { real } from "./format.mjs";

export const EVENT_KINDS = [
  { key: "owner", label: "owner changes" },
  { key: "appear", label: "races appearing" },
  { key: "vanish", label: "races vanishing" },
  { key: "tech", label: "tech levels", off: true },
];

// The tech levels, whose whole steps are events.
export const TECH_FIELDS = ["drive", "weapons", "shields", "cargo"];

// The events of every turn of `model`, a list per turn in the order
// above for each planet and race.
export function deriveEvents(model) {
  const { nT, nR, R } = model;
  const tech = TECH_FIELDS.map((name) => R[name]);
  const nTech = tech.length;
  const lastTech = new Float64Array(nR * nTech).fill(NaN);
  const perTurn = [];
  for (let k = 0; k < nT; k++) {
    const list = [];
    const changes = model.ownerChanges(k);
    for (let i = 0; i < changes.length; i += 3) {
      list.push({ kind: "owner", k, planet: changes[i], from: changes[i + 1],
        to: changes[i + 2] });
    }
    if (k > 0) {
      for (let r = 0; r < nR; r++) {
        const now = model.raceIn(k, r), was = model.raceIn(k - 1, r);
        if (now && !was) list.push({ kind: "appear", k, race: r });
        else if (!now && was) list.push({ kind: "vanish", k, race: r });
      }
    }
    for (let r = 0; r < nR; r++) {
      if (!model.raceIn(k, r)) continue;
      let steps = null;
      for (let j = 0; j < nTech; j++) {
        const v = real(model.rval(k, r, tech[j]));
        const was = lastTech[r * nTech + j];
        if (was === was && isFinite(v) && isFinite(was) &&
            Math.floor(v) > Math.floor(was)) {
          steps = steps || [];
          steps.push({ field: tech[j], level: Math.floor(v) });
        }
        lastTech[r * nTech + j] = v;
      }
      if (steps) list.push({ kind: "tech", k, race: r, steps });
    }
    perTurn.push(list);
  }
  return perTurn;
}

// Whether event `e` is about race `r`.
export function involves(e, r) {
  return e.kind === "owner" ? e.from === r || e.to === r : e.race === r;
}

// How event e of turn index k stands for the player's race `me`: "gain",
// "loss" or "".
export function playerMark(e, me) {
  if (e.kind !== "owner" || me < 0) return "";
  return e.to === me ? "gain" : e.from === me ? "loss" : "";
}

// When the events of turn index k happened, for `turns` ascending: "turn
// 7", or after missing turns the span they may have happened in ("turns
// 3\u20134").
export function whenText(turns, k) {
  const t = turns[k];
  if (k > 0 && t - turns[k - 1] > 1) {
    return "turns " + (turns[k - 1] + 1) + "\u2013" + t;
  }
  return "turn " + t;
}
