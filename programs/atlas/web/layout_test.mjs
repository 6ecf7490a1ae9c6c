import assert from "node:assert/strict";
import { test } from "node:test";
import { boundsOf, fitScale, gapText, missingText, missingTurns, nearestTurn,
  niceTicks, pathOf, placeLabels, spanText, spreadLabels, windowRange } from
  "./layout.mjs";

test("missing turns and their texts", () => {
  const turns = [3, 4, 6, 10, 11];
  assert.deepEqual(missingTurns(turns), [[5, 5], [7, 9]]);
  assert.deepEqual(missingTurns([]), []);
  assert.equal(gapText([5, 5]), "turn 5 is missing");
  assert.equal(gapText([7, 9]), "turns 7\u20139 are missing");
  assert.equal(missingText([[5, 5], [7, 9]]), "5, 7\u20139");
  assert.equal(missingText([]), "none");
  assert.equal(spanText({ min: 4, max: 4 }), "4");
  assert.equal(spanText({ min: 2, max: 4 }), "2\u20134");
  // the nearest turn, the first of two as near, the last for no number
  const cases = [[1, 0], [5, 1], [8, 2], [100, 4], [NaN, 4], [6, 2]];
  for (const [t, k] of cases) assert.equal(nearestTurn(turns, t), k, String(t));
});

test("the map's frame", () => {
  const b = boundsOf([{ rx: 1, ry: 5 }, { rx: NaN, ry: 0 }, { rx: 3, ry: -2 }]);
  assert.deepEqual(b, { x0: 1, y0: -2, x1: 3, y1: 5 });
  assert.deepEqual(boundsOf([]), { x0: 0, y0: 0, x1: 1, y1: 1 });
  // 7 units high in 600 - 40 pixels; the width is at least span / 50
  assert.equal(fitScale(b, 7, 840, 600), 80);
  assert.equal(fitScale({ x0: 0, y0: 0, x1: 0, y1: 0 }, 50, 140, 140), 100);
});

test("names go right of their disc, else left, else nowhere", () => {
  const measure = (name) => name.length * 10;
  const items = [
    { planet: 0, x: 50, y: 50, r: 5, ring: 0, name: "aa" },
    // its right is past the map's edge: it goes left
    { planet: 1, x: 150, y: 50, r: 5, ring: 0, name: "bbbbb" },
    // the edge on its right, planet 3's disc on its left: no name
    { planet: 2, x: 182, y: 100, r: 5, ring: 0, name: "cccc" },
    { planet: 3, x: 150, y: 100, r: 5, ring: 8, name: "" },
    // left and right of the first two names: no name either
    { planet: 4, x: 86, y: 50, r: 2, ring: 0, name: "d" },
  ];
  const boxes = placeLabels(items.slice(0, 1), 200, 200, measure);
  assert.deepEqual(boxes, [{ x: 58, y: 44, w: 20, h: 13, planet: 0,
    name: "aa" }]);
  const all = placeLabels(items, 200, 200, measure);
  assert.deepEqual(all.map((b) => [b.planet, b.x]), [[0, 58], [1, 92]]);
  // a ring keeps its name further out
  const ringed = placeLabels([{ ...items[0], ring: 8 }], 200, 200, measure);
  assert.equal(ringed[0].x, 66);
});

test("a chart's line breaks where the line lacks a turn or a value is not drawable", () => {
  const turnIndex = { 1: 0, 2: 1, 3: 2, 4: 3, 5: 4 };
  const d = pathOf([[1, 1], [2, 2], [4, 3], [5, NaN], [5, 4]], (t) => t * 10,
    (v) => (v === 4 ? Infinity : v), turnIndex);
  assert.equal(d, "M10.0 1.0L20.0 2.0M40.0 3.0h0");
  // a history of one turn: a dot
  assert.equal(pathOf([[4, 3]], (t) => t, (v) => v, turnIndex), "M4.0 3.0h0");
  assert.equal(pathOf([], (t) => t, (v) => v, turnIndex), "M0 0");
});

test("the rows of a long list in sight, and some more", () => {
  // 1000 rows of 20 pixels from 100; the window 0 to 400
  const cases = [
    [[1000, 20, 100, 0, 400], [0, 20]],       // rows 0-14 in sight, 5 more
    [[1000, 20, -10000, 0, 400], [495, 525]], // scrolled to row 500
    [[1000, 20, -19900, 0, 400], [990, 1000]],// at the end
    [[1000, 20, -30000, 0, 400], [1000, 1000]],  // past it: none
    [[1000, 20, 900, 0, 400], [0, 0]],        // below the window: none
    [[3, 20, 100, 0, 400], [0, 3]],
    [[1000, 0, 100, 0, 400], [0, 10]],        // no height known yet
    [[0, 20, 100, 0, 400], [0, 0]],
  ];
  for (const [args, want] of cases) {
    assert.deepEqual(windowRange(...args, 5), want, JSON.stringify(args));
  }
});

test("round ticks of an axis", () => {
  const cases = [
    [[0, 100, 5, false], [0, 20, 40, 60, 80, 100]],
    [[0, 7, 4, true], [0, 2, 4, 6]],
    [[3, 14, 5, true], [4, 6, 8, 10, 12, 14]],
    [[0, 1, 4, false], [0, 0.2, 0.4, 0.6, 0.8, 1]],
    [[0.3, 0.9, 3, false], [0.4, 0.6, 0.8]],
    [[-10, 10, 4, false], [-10, -5, 0, 5, 10]],
    [[0, 3, 10, true], [0, 1, 2, 3]],        // whole steps only
    [[5, 5, 4, true], [5]],
    [[1, 0, 4, false], []],
  ];
  for (const [args, want] of cases) {
    assert.deepEqual(niceTicks(...args), want, JSON.stringify(args));
  }
});

test("labels at the ends of lines kept apart", () => {
  // two close together are pushed apart; one alone stays at its line
  assert.deepEqual(spreadLabels([50, 52, 120], 10, 0, 200), [50, 60, 120]);
  // at the bottom they are pushed up, in the same order
  assert.deepEqual(spreadLabels([199, 198, 10], 10, 0, 200), [200, 190, 10]);
});
