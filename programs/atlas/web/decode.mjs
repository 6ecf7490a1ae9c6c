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
// A key frame of every planet's values at every KEY-th block.
const KEY = 16;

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

  // What every view asks of every turn, compact, a row of nP (or nR) per
  // turn: whether a planet is there, its owner (-1 none), name and size
  // (for the discs), whether its owner changed; the planets a race holds,
  // the races there and their values.
  const planetsOf = nT * nP;
  const present = new Uint8Array(planetsOf);
  const owners = nR < 32767 ? new Int16Array(planetsOf) :
    new Int32Array(planetsOf);
  const nameOf = new Int32Array(planetsOf);
  const sizes = new Float32Array(planetsOf);
  const changed = new Uint8Array(planetsOf);
  const count = new Int32Array(nT);
  const held = new Int32Array(nT * nR);
  const raceThere = new Uint8Array(nT * nR);
  const rv = new Float64Array(nT * nR * RF);
  const rstr = new Map();  // the race values that are texts, by place in rv
  const whole = (v) => (v === v ? v : -1);  // a text is no race, no name

  // The rest of a planet's values are read again from the rows when asked:
  // the values of every planet as they stand at every KEY-th block (a key
  // frame), and from the one before a turn's first block on, each row
  // applied in the order of the source.
  const blocks = D.blocks;
  const blockTurn = new Int32Array(blocks.length);
  const firstBlock = new Int32Array(nT).fill(-1);
  const lastBlock = new Int32Array(nT).fill(-1);
  const keys = [];
  const cur = new Float64Array(nP * PF);
  let curStr = new Map();  // the values that are texts, by place in cur
  // Applies to `cur` the values of a row of planet `base` / PF, those of
  // `mask` from rows[i] on; gives the index after them.
  function apply(rows, i, base, mask) {
    for (let f = 0; f < PF; f++) {
      if (mask & (1 << f)) {
        const v = rows[i++];
        if (typeof v === "string") {
          cur[base + f] = NaN;
          curStr.set(base + f, v);
        } else {
          cur[base + f] = v;
        }
      }
    }
    return i;
  }
  blocks.forEach((b, bi) => {
    if (bi % KEY === 0) keys.push({ pv: cur.slice(), str: new Map(curStr) });
    const k = turnIndex[b[0]];
    blockTurn[bi] = k;
    if (firstBlock[k] < 0) firstBlock[k] = bi;
    lastBlock[k] = bi;
    const at = k * nP;
    const rows = b[1];
    let i = 0;
    while (i < rows.length) {
      const p = rows[i], mask = rows[i + 1];
      i += 2;
      const base = p * PF;
      i = apply(rows, i, base, mask);
      present[at + p] = 1;
      owners[at + p] = whole(cur[base + P.owner]);
      nameOf[at + p] = whole(cur[base + P.name]);
      sizes[at + p] = cur[base + P.size];
    }
    const rr = b[2];
    for (let j = 0; j + RF <= rr.length; j += RF) {
      const r = rr[j + R.name];
      raceThere[k * nR + r] = 1;
      const rb = (k * nR + r) * RF;
      for (let f = 0; f < RF; f++) {
        const x = rr[j + f];
        if (typeof x === "string") {
          rv[rb + f] = NaN;
          rstr.set(rb + f, x);
        } else {
          rv[rb + f] = x;
        }
      }
    }
  });
  let maxSize = 1;
  const lastOwner = new Float64Array(nP).fill(NaN);
  // Per turn the planets whose owner changed: planet, owner before, owner.
  const ownerChanges = [];
  for (let k = 0; k < nT; k++) {
    const at = k * nP;
    const here = [];
    for (let p = 0; p < nP; p++) {
      if (!present[at + p]) continue;
      count[k] += 1;
      if (sizes[at + p] > maxSize) maxSize = sizes[at + p];
      const o = owners[at + p];
      if (o >= 0) held[k * nR + o] += 1;
      const before = lastOwner[p];
      if (before === before && before !== o) {
        changed[at + p] = 1;
        here.push(p, before, o);
      }
      lastOwner[p] = o;
    }
    ownerChanges.push(here);
  }

  // The values of every planet in a turn, as the rows from the key frame
  // before it give them; the last two turns asked are kept.
  let replayAt = -1;  // the next block to apply to `cur`
  const frames = [];
  function frameOf(k) {
    if (frames.length && frames[0].k === k) return frames[0];
    if (frames.length > 1 && frames[1].k === k) {
      frames.reverse();
      return frames[0];
    }
    const fr = frames.length < 2 ? { k, pv: new Float64Array(nP * PF),
      str: new Map() } : frames.pop();
    fr.k = k;
    fr.str = new Map();
    frames.unshift(fr);
    const from = firstBlock[k], key = Math.floor(from / KEY) * KEY;
    if (!(replayAt >= key && replayAt <= from)) {
      const kf = keys[key / KEY];
      cur.set(kf.pv);
      curStr = new Map(kf.str);
      replayAt = key;
    }
    const pv = fr.pv;
    for (; replayAt <= lastBlock[k]; replayAt++) {
      const rows = blocks[replayAt][1];
      const mine = blockTurn[replayAt] === k;
      let i = 0;
      while (i < rows.length) {
        const p = rows[i], mask = rows[i + 1];
        i += 2;
        const base = p * PF;
        i = apply(rows, i, base, mask);
        if (!mine) continue;
        for (let f = 0; f < PF; f++) {
          const v = cur[base + f];
          pv[base + f] = v;
          if (v !== v) fr.str.set(base + f, curStr.get(base + f));
        }
      }
    }
    return fr;
  }

  // A planet's value in turn k: a number of hundredths, a text, or
  // undefined where the planet is not in that turn.
  function pval(k, p, f) {
    if (!present[k * nP + p]) return undefined;
    if (f === P.owner) return owners[k * nP + p];
    if (f === P.name) return nameOf[k * nP + p];
    const fr = frameOf(k);
    const v = fr.pv[p * PF + f];
    return v === v ? v : fr.str.get(p * PF + f);
  }
  function rval(k, r, f) {
    if (!raceThere[k * nR + r]) return undefined;
    const at = (k * nR + r) * RF + f;
    const v = rv[at];
    return v === v ? v : rstr.get(at);
  }
  // Planet p's values of the fields `fs` in every turn it is in, from one
  // reading of the rows: [[turn index, value of fs[0], ...], ...].
  function historyOf(p, fs) {
    const byTurn = new Array(nT);
    const mine = new Array(PF).fill(0);
    for (let bi = 0; bi < blocks.length; bi++) {
      const rows = blocks[bi][1];
      let i = 0;
      while (i < rows.length) {
        const q = rows[i], mask = rows[i + 1];
        i += 2;
        if (q !== p) {
          for (let m = mask; m; m &= m - 1) i++;
          continue;
        }
        for (let f = 0; f < PF; f++) if (mask & (1 << f)) mine[f] = rows[i++];
        const k = blockTurn[bi];
        byTurn[k] = fs.map((f) => (f === P.owner ? owners[k * nP + p] : mine[f]));
      }
    }
    const out = [];
    for (let k = 0; k < nT; k++) if (byTurn[k]) out.push([k, ...byTurn[k]]);
    return out;
  }
  function text(n) {
    return n >= 0 && n < names.length ? names[n] : "";
  }
  function lastName(p) {
    for (let k = nT - 1; k >= 0; k--) {
      if (present[k * nP + p]) return text(nameOf[k * nP + p]);
    }
    return "";
  }
  function planetName(k, p) {
    return present[k * nP + p] ? text(nameOf[k * nP + p]) : lastName(p);
  }

  return {
    title: D.title, game: D.game, playerName: D.player, form: D.form,
    summary: D.summary || {}, ships: D.ships,
    names, races, nR, places, nP, player, palette, turns, nT, turnIndex,
    planetFields, raceFields, shipFields, P, R, S, holds, maxSize,
    pval, rval, text, lastName, planetName, historyOf,
    // Whether planet p is in turn k.
    present: (k, p) => present[k * nP + p] === 1,
    // Its owner there: a race, -1 for none.
    owner: (k, p) => owners[k * nP + p],
    // Its size there, near enough to draw it by.
    size: (k, p) => sizes[k * nP + p],
    // Whether its owner is not the one of the turn before it was in.
    changed: (k, p) => changed[k * nP + p] === 1,
    // The planets of turn k whose owner changed so, as planet, owner
    // before and owner, one after another.
    ownerChanges: (k) => ownerChanges[k],
    // How many planets turn k holds.
    planetCount: (k) => count[k],
    // Whether race r is in turn k, and how many planets it holds there.
    raceIn: (k, r) => raceThere[k * nR + r] === 1,
    held: (k, r) => held[k * nR + r],
  };
}

// A planet as a line of the page names it, its name isolated from the
// text around it (a name written right to left reorders nothing else):
// a span of class "what" holding the name and its number (one of neither,
// a GalaxyView planet without a name, by its place), then `after`.
export function planetWhat(model, k, p, after) {
  const what = document.createElement("span");
  what.className = "what";
  const name = document.createElement("bdi");
  const given = model.planetName(k, p);
  name.textContent = given || "(no name)";
  what.appendChild(name);
  const place = model.places[p];
  const tail = place.id >= 0 ? " #" + place.id
    : given ? "" : " at " + fmt2(place.x) + ", " + fmt2(place.y);
  what.appendChild(document.createTextNode(tail + after));
  return what;
}

// A planet as the page names it: its name and number; one of neither (a
// GalaxyView planet without a name) by its place.
export function planetLabel(model, k, p) {
  const name = model.planetName(k, p);
  const place = model.places[p];
  if (place.id >= 0) return (name || "(no name)") + " #" + place.id;
  return name || "(no name) at " + fmt2(place.x) + ", " + fmt2(place.y);
}
