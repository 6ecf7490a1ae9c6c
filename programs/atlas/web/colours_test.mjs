import assert from "node:assert/strict";
import { test } from "node:test";
import { FALLBACK, MAP_BACKGROUND, assignColours, contrast, luminance,
  safeColour } from "./colours.mjs";

test("a colour of the data is used only as #rrggbb", () => {
  const cases = [["#1f77b4", "#1f77b4"], ["#1F77B4", FALLBACK],
    ["red", FALLBACK], ["#fff", FALLBACK], ["#1f77b4;x", FALLBACK],
    [null, FALLBACK], [7, FALLBACK]];
  for (const [c, want] of cases) assert.equal(safeColour(c), want, String(c));
});

test("contrast ratios", () => {
  assert.equal(luminance("#000000"), 0);
  assert.equal(luminance("#ffffff"), 1);
  assert.equal(contrast("#000000", "#ffffff"), 21);
  assert.equal(contrast("#ffffff", "#000000"), 21);
  assert.equal(contrast("#777777", "#777777"), 1);
  // the tenth race's colour of old is too dark on the map
  assert.ok(contrast("#393b79", MAP_BACKGROUND) < 2);
  assert.ok(Math.abs(contrast("#767676", "#ffffff") - 4.54) < 0.01);
});

test("at most a palette's count of races in colour, each its own", () => {
  const palette = ["#000001", "#000002", "#000003"];
  // few races: each its own colour, as annchart gives it
  assert.deepEqual(assignColours([2, 0, 1], palette, 3),
    ["#000001", "#000002", "#000003"]);
  // the first three of `first` in colour, the rest not; race 3 and race 0
  // want the same colour, and the one before gets it
  assert.deepEqual(assignColours([3, 0, 4, 1], palette, 6),
    ["#000003", null, null, "#000001", "#000002", null]);
  // a race twice, or out of range, counts once or not at all; race 2
  // finds its colour taken by race 5 and takes the first one left
  assert.deepEqual(assignColours([5, 5, -1, 9, 2], palette, 6),
    [null, null, "#000001", null, null, "#000003"]);
});
