import assert from "node:assert/strict";
import { test } from "node:test";
import { PLANET_FIELDS, RACE_FIELDS, decodeAtlas,
  planetLabel } from "./decode.mjs";
import { atlasDoc } from "./testing/atlas_doc.mjs";

// Two races, three planets, turns 3, 4 and 6; planet 2 is in turn 3 only,
// planet 1 changes owner in turn 4 and holds a value beyond a double.
function game(order) {
  return atlasDoc({
    names: ["Terrans", "Vulcans", "Alpha", "Beta", "Gamma", "Cruiser"],
    races: [[0, "#1f77b4"], [1, "#ff7f0e"]],
    player: "Terrans",
    places: [[1, 1000, 2000], [2, 3050, 4000], [-1, 0, 0]],
    order,
    blocks: [
      { turn: 3, planets: [
        { at: 0, name: 2, size: 5000, population: 1000, owner: 0 },
        { at: 1, name: 3, size: 2500, population: "1" + "0".repeat(400) +
          ".00", owner: 1 },
        { at: 2, name: 4, size: 100 }],
      races: [{ race: 0, drive: 150, planets: 1 },
        { race: 1, drive: "2.5e300", planets: 1 }] },
      { turn: 4, planets: [
        { at: 0, population: 1100 },
        { at: 1, owner: 0 }],
      races: [{ race: 0, drive: 210, planets: 2 }] },
      { turn: 6, planets: [{ at: 0 }, { at: 1, population: 7 }],
        races: [{ race: 0, drive: 290, planets: 2 }] },
    ],
  });
}

// Every value the model gives, by field name.
function values(m) {
  const out = [];
  for (let k = 0; k < m.nT; k++) {
    for (let p = 0; p < m.nP; p++) {
      out.push([m.turns[k], p, m.present(k, p), m.changed(k, p),
        ...PLANET_FIELDS.map((f) => m.pval(k, p, m.P[f]))]);
    }
    for (let r = 0; r < m.nR; r++) {
      out.push([m.turns[k], "race", r, m.raceIn(k, r), m.held(k, r),
        ...RACE_FIELDS.map((f) => m.rval(k, r, m.R[f]))]);
    }
  }
  return out;
}

test("rows carry the values of the planet's previous row", () => {
  const m = decodeAtlas(game());
  assert.deepEqual(m.turns, [3, 4, 6]);
  assert.equal(m.player, 0);
  const P = m.P;
  assert.equal(m.pval(1, 0, P.population), 1100);
  assert.equal(m.pval(1, 0, P.size), 5000);      // not in turn 4's row
  assert.equal(m.pval(2, 0, P.population), 1100);
  assert.equal(m.pval(1, 1, P.population), "1" + "0".repeat(400) + ".00");
  assert.equal(m.pval(2, 1, P.population), 7);
  assert.equal(m.rval(0, 1, m.R.drive), "2.5e300");
  assert.equal(m.rval(1, 1, m.R.drive), undefined);  // not in turn 4
  // planet 2 only in turn 3: its name from there
  assert.equal(m.present(1, 2), false);
  assert.equal(m.pval(1, 2, P.size), undefined);
  assert.equal(m.planetName(1, 2), "Gamma");
  assert.equal(planetLabel(m, 0, 2), "Gamma");
  assert.equal(planetLabel(m, 0, 1), "Beta #2");
  assert.deepEqual(m.places[1], { id: 2, x: 3050, y: 4000, rx: 30.5, ry: 40 });
});

test("owners, holdings and changes of owner", () => {
  const m = decodeAtlas(game());
  assert.deepEqual([0, 1, 2].map((k) => m.owner(k, 1)), [1, 0, 0]);
  assert.deepEqual([0, 1, 2].map((k) => m.changed(k, 1)), [false, true, false]);
  assert.equal(m.changed(0, 0), false);
  assert.deepEqual([0, 1, 2].map((k) => [m.held(k, 0), m.held(k, 1)]),
    [[1, 1], [2, 0], [2, 0]]);
  assert.deepEqual([0, 1, 2].map((k) => m.planetCount(k)), [3, 2, 2]);
  assert.equal(m.owner(0, 2), -1);
  assert.equal(m.maxSize, 5000);
});

test("fields are found by their names, in any order", () => {
  const want = values(decodeAtlas(game()));
  const reversed = {
    place: ["y", "id", "x"],
    planet: PLANET_FIELDS.slice().reverse(),
    race: RACE_FIELDS.slice(1).concat(["name"]),
  };
  assert.deepEqual(values(decodeAtlas(game(reversed))), want);
  const doc = game();
  doc.planet_fields = doc.planet_fields.map((f) => (f === "owner" ? "holder" : f));
  assert.throws(() => decodeAtlas(doc), /the atlas data has no field owner/);
});

test("blocks of a turn out of order or twice are one turn", () => {
  const doc = atlasDoc({
    names: ["A", "B"], races: [[0, "#ffffff"]],
    places: [[1, 0, 0], [2, 100, 100]],
    blocks: [
      { turn: 9, planets: [{ at: 0, name: 0, owner: 0 }] },
      { turn: 2, planets: [{ at: 0, name: 1 }] },
      { turn: 9, planets: [{ at: 1, name: 1 }], races: [{ race: 0 }] },
    ],
  });
  const m = decodeAtlas(doc);
  assert.deepEqual(m.turns, [2, 9]);
  assert.equal(m.player, -1);
  assert.equal(m.present(1, 0) && m.present(1, 1), true);
  assert.equal(m.present(0, 1), false);
  assert.equal(m.planetName(1, 0), "A");
  assert.equal(m.raceIn(1, 0), true);
  assert.equal(m.raceIn(0, 0), false);
  // a colour that is no #rrggbb is grey
  doc.races[0][1] = "url(x)";
  assert.equal(decodeAtlas(doc).races[0].colour, "#777777");
});

// Every planet's values turn by turn as a plain reading gives them: each
// block's rows applied in the order of the source, a turn's values those
// after its last row of the planet.
function plainly(doc) {
  const PF = doc.planet_fields.length;
  const cur = new Map();
  const turns = new Map();
  for (const [turn, rows] of doc.blocks) {
    const t = turns.get(turn) || new Map();
    turns.set(turn, t);
    for (let i = 0; i < rows.length;) {
      const p = rows[i], mask = rows[i + 1];
      i += 2;
      const row = (cur.get(p) || new Array(PF).fill(0)).slice();
      for (let f = 0; f < PF; f++) if (mask & (1 << f)) row[f] = rows[i++];
      cur.set(p, row);
      t.set(p, row);
    }
  }
  return turns;
}

test("values asked in any order, across key frames, are the rows'", () => {
  // 45 blocks of turns out of order and twice, of 7 planets whose values
  // change at random (some as texts), some planets missing in some turns.
  let seed = 7;
  const random = (n) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const order = [];
  for (let t = 1; t <= 40; t++) order.push(t);
  order.splice(10, 0, 30, 5);
  order.push(12, 2, 40);
  const blocks = order.map((turn) => ({ turn, planets: [] }));
  for (const b of blocks) {
    for (let p = 0; p < 7; p++) {
      if (random(5) === 0) continue;
      const row = { at: p };
      if (random(2)) row.population = random(3) ? random(100000) : "1e" + random(400) + ".00";
      if (random(3) === 0) row.industry = random(5000);
      if (random(4) === 0) row.owner = random(3) - 1;
      if (random(6) === 0) row.name = random(4);
      if (random(9) === 0) row.size = random(9000);
      b.planets.push(row);
    }
  }
  const doc = atlasDoc({ names: ["a", "b", "c", "d"],
    races: [[0, "#111111"], [1, "#222222"]],
    places: [0, 1, 2, 3, 4, 5, 6].map((p) => [p + 1, p * 100, 0]), blocks });
  const m = decodeAtlas(doc);
  const want = plainly(doc);
  const fields = PLANET_FIELDS.map((f) => m.P[f]);
  const asked = [];
  for (let n = 0; n < 300; n++) asked.push(random(m.nT));
  asked.push(...m.turns.keys(), ...Array.from(m.turns.keys()).reverse());
  for (const k of asked) {
    const t = want.get(m.turns[k]);
    for (let p = 0; p < 7; p++) {
      const row = t.get(p);
      const got = fields.map((f) => m.pval(k, p, f));
      assert.deepEqual(got, row ? row : fields.map(() => undefined),
        `turn ${m.turns[k]} planet ${p}`);
      assert.equal(m.present(k, p), !!row);
      if (row) assert.equal(m.owner(k, p), row[m.P.owner]);
    }
  }
  for (let p = 0; p < 7; p++) {
    const history = m.historyOf(p, [m.P.owner, m.P.population]);
    const plain = [];
    m.turns.forEach((turn, k) => {
      const row = want.get(turn).get(p);
      if (row) plain.push([k, row[m.P.owner], row[m.P.population]]);
    });
    assert.deepEqual(history, plain, `planet ${p}'s history`);
  }
});

test("a planet of neither name nor number is labelled by its place", () => {
  const m = decodeAtlas(atlasDoc({
    names: ["", "Home"], races: [],
    places: [[-1, 1250, 300], [-1, 0, 0], [5, 100, 100]],
    blocks: [{ turn: 1, planets: [{ at: 0, name: 0 }, { at: 1, name: 1 },
      { at: 2, name: 0 }] }],
  }));
  assert.deepEqual([0, 1, 2].map((p) => planetLabel(m, 0, p)),
    ["(no name) at 12.50, 3.00", "Home", "(no name) #5"]);
});
