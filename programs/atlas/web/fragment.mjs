// The page's state in the fragment of its address, so that a link opens
// the same view: turn, view, pinned planet, hidden races (or, where that
// is shorter, the races shown), chart scale, turn compared against, the
// map's zoom and centre, the player's race where the page chose it, the
// races chosen and the one lit, and the map without its territories. A
// link names planets and races as the page shows them: a planet by its
// number (one without a number by its place, "x,y" as shown), a race by
// its name.
import { fmt2, rounded } from "./format.mjs";
import { nearestTurn } from "./layout.mjs";

export const VIEWS = ["map", "races", "planets", "events", "ships"];

// The keys whose values are races' names, separated by commas.
const RACE_KEYS = ["hide", "show", "me", "pick", "race"];

// How a link names planet p of `places`.
export function planetKey(places, p) {
  const at = places[p];
  return at.id >= 0 ? String(at.id) : fmt2(at.x) + "," + fmt2(at.y);
}

// Sets in `state` what the fragment `hash` (with or without its "#")
// says, for a history of `turns` (ascending), the planets' `places` and
// the races `races` (their names); what it does not say stays. Returns
// notes for people on what could not be read (a part that is no valid
// escaped text, a planet or race the history does not hold); the rest of
// the fragment is taken.
export function readFragment(hash, state, turns, places, races) {
  const notes = [];
  const nT = turns.length;
  const h = hash.replace(/^#/, "");
  const s = {}, raw = {};
  const decode = (part, text) => {
    try {
      return decodeURIComponent(text);
    } catch (e) {
      notes.push("\u201c" + part + "\u201d cannot be read");
      return undefined;
    }
  };
  for (const part of h.split("&")) {
    const eq = part.indexOf("=");
    if (eq <= 0) continue;
    const key = decode(part, part.slice(0, eq));
    if (key === undefined) continue;
    raw[key] = part.slice(eq + 1);
    // the races' names are read one by one: a name may hold a comma
    if (RACE_KEYS.indexOf(key) >= 0) continue;
    const value = decode(part, raw[key]);
    if (value !== undefined) s[key] = value;
  }
  if (s.turn !== undefined && nT > 0) state.k = nearestTurn(turns, Number(s.turn));
  if (VIEWS.indexOf(s.view) >= 0) state.view = s.view;
  if (s.pin !== undefined) {
    let found = -1;
    for (let p = 0; p < places.length && found < 0 && s.pin !== ""; p++) {
      if (planetKey(places, p) === s.pin) found = p;
    }
    state.pin = found;
    if (found < 0 && s.pin !== "") {
      notes.push("this history holds no planet " + s.pin);
    }
  }
  // races by name, each item of a list unescaped on its own (a name may
  // hold a comma); the names the history does not hold are noted
  const index = new Map(races.map((race, r) => [race.name, r]));
  const unknown = [];
  const named = (key) => {
    const out = [];
    for (const item of raw[key].split(",")) {
      const name = item === "" ? "" : decode(key + "=" + item, item);
      if (!name) continue;
      const r = index.get(name);
      if (r === undefined) {
        if (unknown.indexOf(name) < 0) unknown.push(name);
      } else if (out.indexOf(r) < 0) {
        out.push(r);
      }
    }
    return out;
  };
  if (raw.hide !== undefined) {
    state.hidden = {};
    for (const r of named("hide")) state.hidden[r] = true;
  } else if (raw.show !== undefined) {
    state.hidden = {};
    const shown = named("show");
    for (let r = 0; r < races.length; r++) {
      if (shown.indexOf(r) < 0) state.hidden[r] = true;
    }
  }
  if (raw.me !== undefined) {
    const r = named("me");
    state.me = r.length ? r[0] : -1;
  }
  if (raw.pick !== undefined) state.chosen = named("pick");
  if (raw.race !== undefined) {
    const r = named("race");
    state.race = r.length ? r[0] : -1;
  }
  if (unknown.length) {
    notes.push("this history holds no race named " + unknown.join(", "));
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
  return notes;
}

// A race name or a planet's place in a fragment: escaped where a link
// needs it, the separators of the fragment too.
function escaped(text) {
  return encodeURIComponent(text).replace(/%2C/g, ",");
}

// The fragment (with its "#") of `state`, for the planets' `places`, the
// races `races` (their names) and the player's race the data names
// (`player`, -1 for none).
export function writeFragment(state, turns, places, races, player) {
  const parts = [];
  if (turns.length > 0) parts.push("turn=" + turns[state.k]);
  parts.push("view=" + state.view);
  if (state.pin >= 0) parts.push("pin=" + escaped(planetKey(places, state.pin)));
  const nR = races.length;
  const names = (list) =>
    list.map((r) => encodeURIComponent(races[r].name)).join(",");
  const hidden = Object.keys(state.hidden).filter((r) => state.hidden[r])
    .map(Number).sort((a, b) => a - b);
  if (hidden.length * 2 > nR) {
    const shown = [];
    for (let r = 0; r < nR; r++) if (!state.hidden[r]) shown.push(r);
    parts.push("show=" + names(shown));
  } else if (hidden.length) {
    parts.push("hide=" + names(hidden));
  }
  if (state.scale !== "linear") parts.push("scale=" + state.scale);
  if (state.compare !== null) parts.push("cmp=" + state.compare);
  if (state.mapAt) {
    parts.push("zoom=" + rounded(state.mapAt.zoom, 3) + "&x=" +
      rounded(state.mapAt.x, 2) + "&y=" + rounded(state.mapAt.y, 2));
  }
  if (state.me !== player) {
    parts.push("me=" + (state.me >= 0 ? names([state.me]) : ""));
  }
  if (state.chosen.length) parts.push("pick=" + names(state.chosen));
  if (state.race >= 0) parts.push("race=" + names([state.race]));
  if (!state.land) parts.push("land=0");
  return "#" + parts.join("&");
}
