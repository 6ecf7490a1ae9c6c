// The page's state in the fragment of its address, so that a link opens
// the same view: turn, view, pinned planet, hidden races, chart scale,
// turn compared against, and the map's zoom and centre.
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
  if (s.hide !== undefined) {
    state.hidden = {};
    for (const x of s.hide.split(",")) {
      const r = Number(x);
      if (x !== "" && r >= 0 && r < nR) state.hidden[r] = true;
    }
  }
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

// The fragment (with its "#") of `state`.
export function writeFragment(state, turns) {
  const parts = [];
  if (turns.length > 0) parts.push("turn=" + turns[state.k]);
  parts.push("view=" + state.view);
  if (state.pin >= 0) parts.push("pin=" + state.pin);
  const hidden = Object.keys(state.hidden).filter((r) => state.hidden[r]);
  if (hidden.length) parts.push("hide=" + hidden.join(","));
  if (state.scale !== "linear") parts.push("scale=" + state.scale);
  if (state.compare !== null) parts.push("cmp=" + state.compare);
  if (state.mapAt) {
    parts.push("zoom=" + rounded(state.mapAt.zoom, 3) + "&x=" +
      rounded(state.mapAt.x, 2) + "&y=" + rounded(state.mapAt.y, 2));
  }
  return "#" + parts.join("&");
}
