// The history of the page's data (see atlas_data.h for its layout) made
// into a model the views ask turn by turn: which planets and races a turn
// holds, their values, who holds what.
import { safeColour } from "./colours.mjs";
import { fmt2, real } from "./format.mjs";

// The index of each named field in a row's field list: fields.population
// is the place of the population in a planet row. A name the list lacks
// is an error of the data.
export function fieldsOf(list, wanted) {
  const out = {};
  for (const name of wanted) {
    const i = list.indexOf(name);
    if (i < 0) throw new Error("the atlas data has no field " + name);
    out[name] = i;
  }
  return out;
}

export const PLACE_FIELDS = ["id", "x", "y"];
export const PLANET_FIELDS = ["name", "size", "population", "industry",
  "resources", "producing", "capital", "materials", "colonists", "owner"];
export const RACE_FIELDS = ["name", "drive", "weapons", "shields", "cargo",
  "population", "industry", "planets", "relation", "votes", "full"];
export const SHIP_FIELDS = ["owner", "name", "drive", "attacks", "weapons",
  "shields", "cargo"];


// The turns of the blocks, each once, ascending.
export function turnsOf(blocks) {
  const seen = new Set();
  for (const b of blocks) seen.add(b[0]);
  return Array.from(seen).sort((a, b) => a - b);
}

export function decodeAtlas(D) {
  const names = D.names;
  const races = D.races.map((r, i) => ({
    index: i,
    name: names[r[0]],
    colour: safeColour(r[1]),
  }));
  const nR = races.length;
  const planetFields = D.planet_fields;
  const raceFields = D.race_fields;
  const shipFields = D.ship_fields;
  const L = fieldsOf(D.place_fields, PLACE_FIELDS);
  const P = fieldsOf(planetFields, PLANET_FIELDS);
  const R = fieldsOf(raceFields, RACE_FIELDS);
  const S = fieldsOf(shipFields, SHIP_FIELDS);
  const PF = planetFields.length;
  const RF = raceFields.length;
  const places = D.places.map((p) => ({
    id: p[L.id], x: p[L.x], y: p[L.y], rx: real(p[L.x]), ry: real(p[L.y]),
  }));
  const nP = places.length;
  const player = D.player ? races.findIndex((r) => r.name === D.player) : -1;
  // The colours races are given, in the order of their numbers.
  const palette = (Array.isArray(D.palette) && D.palette.length ? D.palette :
    races.map((r) => r.colour)).map(safeColour);
  // The columns the form does not hold: their values are defaults, never
  // shown.
  const lacking = D.lacking || {};
  const holds = (table, column) => (lacking[table] || []).indexOf(column) < 0;

  const turns = turnsOf(D.blocks);
  const nT = turns.length;
  const turnIndex = {};
  turns.forEach((t, k) => { turnIndex[t] = k; });

  // Per turn: planet values (NaN where absent), race values, and the texts
  // that are no whole hundredths.
  const T = turns.map(() => {
    const pv = new Float64Array(nP * PF);
    pv.fill(NaN);
    const rv = new Float64Array(nR * RF);
    rv.fill(NaN);
    return {
      pv, rv, pstr: null, rstr: null,
      present: new Uint8Array(nP), race: new Uint8Array(nR),
      held: new Int32Array(nR), changed: new Uint8Array(nP), count: 0,
    };
  });

  const cur = new Float64Array(nP * PF);
  const curStr = {};
  let strings = 0;  // texts in curStr
  for (const b of D.blocks) {
    const t = T[turnIndex[b[0]]];
    const rows = b[1];
    let i = 0;
    while (i < rows.length) {
      const p = rows[i], mask = rows[i + 1];
      i += 2;
      const base = p * PF;
      for (let f = 0; f < PF; f++) {
        if (mask & (1 << f)) {
          const v = rows[i++];
          if (typeof v === "string") {
            cur[base + f] = NaN;
            curStr[base + f] = v;
            strings += 1;
          } else {
            cur[base + f] = v;
          }
        }
      }
      const pv = t.pv;
      for (let f = 0; f < PF; f++) pv[base + f] = cur[base + f];
      if (strings > 0) {
        for (let f = 0; f < PF; f++) {
          if (cur[base + f] !== cur[base + f]) {
            t.pstr = t.pstr || {};
            t.pstr[base + f] = curStr[base + f];
          }
        }
      }
      t.present[p] = 1;
    }
    const rr = b[2];
    for (let j = 0; j + RF <= rr.length; j += RF) {
      const r = rr[j + R.name];
      t.race[r] = 1;
      for (let f = 0; f < RF; f++) {
        const x = rr[j + f];
        if (typeof x === "string") {
          t.rv[r * RF + f] = NaN;
          t.rstr = t.rstr || {};
          t.rstr[r * RF + f] = x;
        } else {
          t.rv[r * RF + f] = x;
        }
      }
    }
  }
  const lastOwner = new Float64Array(nP).fill(NaN);
  for (const t of T) {
    for (let p = 0; p < nP; p++) {
      if (!t.present[p]) continue;
      t.count += 1;
      const o = t.pv[p * PF + P.owner];
      if (o >= 0) t.held[o] += 1;
      const before = lastOwner[p];
      if (before === before && before !== o) t.changed[p] = 1;
      lastOwner[p] = o;
    }
  }
  let maxSize = 1;
  for (const t of T) {
    for (let p = 0; p < nP; p++) {
      const s = t.pv[p * PF + P.size];
      if (t.present[p] && s > maxSize) maxSize = s;
    }
  }

  // A planet's value in turn k: a number of hundredths, a text, or
  // undefined where the planet is not in that turn.
  function pval(k, p, f) {
    const t = T[k];
    if (!t.present[p]) return undefined;
    const v = t.pv[p * PF + f];
    return v === v ? v : t.pstr[p * PF + f];
  }
  function rval(k, r, f) {
    const t = T[k];
    if (!t.race[r]) return undefined;
    const v = t.rv[r * RF + f];
    return v === v ? v : t.rstr[r * RF + f];
  }
  function text(n) {
    return n >= 0 && n < names.length ? names[n] : "";
  }
  function lastName(p) {
    for (let k = nT - 1; k >= 0; k--) {
      if (T[k].present[p]) return text(T[k].pv[p * PF + P.name]);
    }
    return "";
  }
  function planetName(k, p) {
    const n = pval(k, p, P.name);
    return n === undefined ? lastName(p) : text(n);
  }

  return {
    title: D.title, game: D.game, playerName: D.player, form: D.form,
    summary: D.summary || {}, ships: D.ships,
    names, races, nR, places, nP, player, palette, turns, nT, turnIndex,
    planetFields, raceFields, shipFields, P, R, S, holds, maxSize,
    pval, rval, text, lastName, planetName,
    // Whether planet p is in turn k.
    present: (k, p) => T[k].present[p] === 1,
    // Its owner there: a race, -1 for none.
    owner: (k, p) => T[k].pv[p * PF + P.owner],
    size: (k, p) => T[k].pv[p * PF + P.size],
    // Whether its owner is not the one of the turn before.
    changed: (k, p) => T[k].changed[p] === 1,
    // How many planets turn k holds.
    planetCount: (k) => T[k].count,
    // Whether race r is in turn k, and how many planets it holds there.
    raceIn: (k, r) => T[k].race[r] === 1,
    held: (k, r) => T[k].held[r],
  };
}

// A planet as the page names it: its name and number; one of neither (a
// GalaxyView planet without a name) by its place.
export function planetLabel(model, k, p) {
  const name = model.planetName(k, p);
  const place = model.places[p];
  if (place.id >= 0) return (name || "(no name)") + " #" + place.id;
  return name || "(no name) at " + fmt2(place.x) + ", " + fmt2(place.y);
}
