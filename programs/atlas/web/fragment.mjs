// The page's state in the fragment of its address, so that a link opens
// the same view: turn, view, pinned planet, hidden races (or, where that
// is shorter, the races shown), chart scale, turn compared against, the
// map's zoom and centre, the player's race where the page chose it, the
// races chosen and the one lit, and the map without its territories.
import { rounded } from "./format.mjs";
import { nearestTurn } from "./layout.mjs";

export const VIEWS = ["map", "races", "planets", "events", "ships"];

// Sets in `state` what the fragment `hash` (with or without its "#")
// says, for a history of `turns` (ascending), nP planets and nR races;
// what it does not say stays.
export function readFragment(hash, state, turns, nP, nR) {
  const nT = turns.length;
  const h = hash.replace(/^#/, "");
  const s = {};
  for (const part of h.split("&")) {
    const eq = part.indexOf("=");
    if (eq > 0) s[part.slice(0, eq)] = decodeURIComponent(part.slice(eq + 1));
  }
  if (s.turn !== undefined && nT > 0) state.k = nearestTurn(turns, Number(s.turn));
  if (VIEWS.indexOf(s.view) >= 0) state.view = s.view;
  if (s.pin !== undefined) {
    const p = Number(s.pin);
    state.pin = p >= 0 && p < nP && p === Math.floor(p) ? p : -1;
  }
  const races = (text) => {
    const out = [];
    for (const x of text.split(",")) {
      const r = Number(x);
      if (x !== "" && r >= 0 && r < nR && r === Math.floor(r) &&
          out.indexOf(r) < 0) out.push(r);
    }
    return out;
  };
  if (s.hide !== undefined) {
    state.hidden = {};
    for (const r of races(s.hide)) state.hidden[r] = true;
  } else if (s.show !== undefined) {
    state.hidden = {};
    const shown = races(s.show);
    for (let r = 0; r < nR; r++) {
      if (shown.indexOf(r) < 0) state.hidden[r] = true;
    }
  }
  if (s.me !== undefined) {
    const r = races(s.me);
    state.me = r.length ? r[0] : -1;
  }
  if (s.pick !== undefined) state.chosen = races(s.pick);
  if (s.race !== undefined) {
    const r = races(s.race);
    state.race = r.length ? r[0] : -1;
  }
  if (s.land !== undefined) state.land = s.land !== "0";
  if (s.scale === "log" || s.scale === "share" || s.scale === "linear") {
    state.scale = s.scale;
  }
  if (s.cmp !== undefined) {
    state.compare = turns.indexOf(Number(s.cmp)) >= 0 ? Number(s.cmp) : null;
  }
  // the map's zoom (against "Fit all") and centre
  const z = Number(s.zoom), x = Number(s.x), y = Number(s.y);
  state.mapAt = s.zoom !== undefined && z > 0 && isFinite(z) && isFinite(x) &&
    isFinite(y) && s.x !== "" && s.y !== "" ? { zoom: z, x, y } : null;
}

// The fragment (with its "#") of `state`, for nR races and the player's
// race the data names (`player`, -1 for none).
export function writeFragment(state, turns, nR, player) {
  const parts = [];
  if (turns.length > 0) parts.push("turn=" + turns[state.k]);
  parts.push("view=" + state.view);
  if (state.pin >= 0) parts.push("pin=" + state.pin);
  const hidden = Object.keys(state.hidden).filter((r) => state.hidden[r]);
  if (hidden.length * 2 > nR) {
    const shown = [];
    for (let r = 0; r < nR; r++) if (!state.hidden[r]) shown.push(r);
    parts.push("show=" + shown.join(","));
  } else if (hidden.length) {
    parts.push("hide=" + hidden.join(","));
  }
  if (state.scale !== "linear") parts.push("scale=" + state.scale);
  if (state.compare !== null) parts.push("cmp=" + state.compare);
  if (state.mapAt) {
    parts.push("zoom=" + rounded(state.mapAt.zoom, 3) + "&x=" +
      rounded(state.mapAt.x, 2) + "&y=" + rounded(state.mapAt.y, 2));
  }
  if (state.me !== player) parts.push("me=" + state.me);
  if (state.chosen.length) parts.push("pick=" + state.chosen.join(","));
  if (state.race >= 0) parts.push("race=" + state.race);
  if (!state.land) parts.push("land=0");
  return "#" + parts.join("&");
}
