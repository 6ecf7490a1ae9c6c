import assert from "node:assert/strict";
import { test } from "node:test";
import { decodeAtlas } from "./decode.mjs";
import { deriveEvents } from "./events.mjs";
import { raceFacts } from "./racecard.mjs";
import { atlasDoc } from "./testing/atlas_doc.mjs";

test("a race's first and last turn, peaks, planets won and lost", () => {
  // race 1 holds planet 0 in turn 1, wins planet 1 in turn 2, loses both
  // to race 0 in turn 5 and is gone in turn 6
  const m = decodeAtlas(atlasDoc({
    names: ["A", "B", "p", "q"], races: [[0, "#1f77b4"], [1, "#e16900"]],
    places: [[1, 0, 0], [2, 100, 0]],
    blocks: [
      { turn: 1, planets: [{ at: 0, name: 2, owner: 1 }, { at: 1, name: 3 }],
        races: [{ race: 0, population: 500 }, { race: 1, population: 700,
          industry: 10 }] },
      { turn: 2, planets: [{ at: 0 }, { at: 1, owner: 1 }],
        races: [{ race: 0 }, { race: 1, population: 900, industry: 5 }] },
      { turn: 5, planets: [{ at: 0, owner: 0 }, { at: 1, owner: 0 }],
        races: [{ race: 0 }, { race: 1, population: 800 }] },
      { turn: 6, planets: [{ at: 0 }, { at: 1 }], races: [{ race: 0 }] },
    ],
  }));
  const events = deriveEvents(m).flat();
  assert.deepEqual(raceFacts(m, events, 1), {
    first: 1, last: 5, turns: 3, won: 1, lost: 2,
    peaks: { population: { value: 900, turn: 2 },
      industry: { value: 10, turn: 1 }, planets: { value: 2, turn: 2 } },
  });
  assert.deepEqual(raceFacts(m, events, 0).peaks.planets,
    { value: 2, turn: 5 });
});
