import assert from "node:assert/strict";
import { test } from "node:test";
import { decodeAtlas } from "./decode.mjs";
import { deriveEvents, involves, playerMark, whenText } from "./events.mjs";
import { atlasDoc } from "./testing/atlas_doc.mjs";

test("owner changes, races appearing and vanishing, whole tech steps", () => {
  const m = decodeAtlas(atlasDoc({
    names: ["A", "B", "C", "P"], races: [[0, "#111111"], [1, "#222222"],
      [2, "#333333"]],
    places: [[1, 0, 0], [2, 10, 10]],
    blocks: [
      { turn: 1, planets: [{ at: 0, name: 3, owner: 0 }, { at: 1, name: 3 }],
        races: [{ race: 0, drive: 190, cargo: 150 },
          { race: 1, shields: 290 }] },
      // drive 1.90 to 2.05 and cargo 1.50 to 3.00: one event of two
      // steps; shields 2.90 to 2.99: none
      { turn: 2, planets: [{ at: 0, owner: 1 }],
        races: [{ race: 0, drive: 205, cargo: 300 }, { race: 1, shields: 299 },
          { race: 2, weapons: 900 }] },
      // planet 1 comes back, now race 2's; race 0 vanishes; weapons up 3
      { turn: 3, planets: [{ at: 0, owner: 1 }, { at: 1, owner: 2 }],
        races: [{ race: 1, shields: 300 }, { race: 2, weapons: 1210 }] },
    ],
  }));
  const R = m.R;
  const got = deriveEvents(m).map((list) => list.map((e) => ({ ...e })));
  assert.deepEqual(got, [
    [],
    [{ kind: "owner", k: 1, planet: 0, from: 0, to: 1 },
      { kind: "appear", k: 1, race: 2 },
      { kind: "tech", k: 1, race: 0, steps: [{ field: R.drive, level: 2 },
        { field: R.cargo, level: 3 }] }],
    [{ kind: "owner", k: 2, planet: 1, from: -1, to: 2 },
      { kind: "vanish", k: 2, race: 0 },
      { kind: "tech", k: 2, race: 1, steps: [{ field: R.shields, level: 3 }] },
      { kind: "tech", k: 2, race: 2,
        steps: [{ field: R.weapons, level: 12 }] }],
  ]);
  const owner = got[2][0];
  assert.deepEqual([-1, 2, 0].map((r) => involves(owner, r)),
    [true, true, false]);
  assert.equal(involves(got[2][1], 0), true);
  assert.equal(involves(got[2][1], 1), false);
});

test("the player's gains and losses, and the span after missing turns", () => {
  const owner = (from, to) => ({ kind: "owner", k: 1, planet: 0, from, to });
  const cases = [[owner(-1, 2), 2, "gain"], [owner(2, 1), 2, "loss"],
    [owner(1, 0), 2, ""], [owner(1, 2), -1, ""],
    [{ kind: "appear", k: 1, race: 2 }, 2, ""]];
  for (const [e, me, want] of cases) {
    assert.equal(playerMark(e, me), want, JSON.stringify([e, me]));
  }
  const turns = [1, 2, 4, 30000];
  assert.deepEqual(turns.map((t, k) => whenText(turns, k)),
    ["turn 1", "turn 2", "turns 3\u20134", "turns 5\u201330000"]);
});
