import assert from "node:assert/strict";
import { test } from "node:test";
import { decodeAtlas } from "./decode.mjs";
import { leadingRaces } from "./highlight.mjs";
import { atlasDoc } from "./testing/atlas_doc.mjs";

test("the leading races: the most planets held in any turn first", () => {
  // race 2 holds three planets in turn 1, race 1 two in turn 2, race 0 one
  // at most; race 3 none (last, after the others of none by number)
  const owners = [[2, 2, 2], [1, 1, 0]];
  const m = decodeAtlas(atlasDoc({
    names: ["A", "B", "C", "D", "p"],
    races: [[0, "#000001"], [1, "#000002"], [2, "#000003"], [3, "#000004"]],
    places: [[1, 0, 0], [2, 1, 0], [3, 2, 0]],
    blocks: owners.map((o, k) => ({ turn: k + 1,
      planets: o.map((owner, at) => ({ at, name: 4, owner })),
      races: [0, 1, 2, 3].map((race) => ({ race })) })),
  }));
  assert.deepEqual(leadingRaces(m), [2, 1, 0, 3]);
});
