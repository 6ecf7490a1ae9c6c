import assert from "node:assert/strict";
import { test } from "node:test";
import { FALLBACK, MAP_BACKGROUND, contrast, luminance,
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
