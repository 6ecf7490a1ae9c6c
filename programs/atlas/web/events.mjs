// The events of a history: planets changing owner, races appearing and
// vanishing, and whole steps of tech levels.
import { real } from "./format.mjs";

export const EVENT_KINDS = [
  { key: "owner", label: "owner changes" },
  { key: "appear", label: "races appearing" },
  { key: "vanish", label: "races vanishing" },
  { key: "tech", label: "tech levels" },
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
      for (let j = 0; j < nTech; j++) {
        const v = real(model.rval(k, r, tech[j]));
        const was = lastTech[r * nTech + j];
        if (was === was && isFinite(v) && isFinite(was) &&
            Math.floor(v) > Math.floor(was)) {
          list.push({ kind: "tech", k, race: r, field: tech[j],
            level: Math.floor(v) });
        }
        lastTech[r * nTech + j] = v;
      }
    }
    perTurn.push(list);
  }
  return perTurn;
}

// Whether event `e` is about race `r`.
export function involves(e, r) {
  return e.kind === "owner" ? e.from === r || e.to === r : e.race === r;
}
