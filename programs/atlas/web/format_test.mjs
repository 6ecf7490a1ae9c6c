import assert from "node:assert/strict";
import { test } from "node:test";
import { compactText, exact2, fixed1, fmt2, real, real2, relation,
  signed2 } from "./format.mjs";

test("hundredths are written with every digit", () => {
  const cases = [[0, "0.00"], [5, "0.05"], [-5, "-0.05"], [1250, "12.50"],
    [-123456, "-1234.56"], [100, "1.00"], [undefined, ""], [NaN, ""],
    ["-0.00", "-0.00"]];
  for (const [v, want] of cases) assert.equal(exact2(v), want, String(v));
});

test("values too long to show whole are compact", () => {
  const cases = [[1e14 * 100, "1e14"], [123456789012, "1234567890.12"],
    ["1234567890123.50", "1.23e12"], ["12.50", "12.50"],
    ["-" + "9".repeat(400) + ".00", "-9.99e399"],
    ["1" + "0".repeat(400) + ".00", "1e400"], ["inf", "inf"]];
  for (const [v, want] of cases) assert.equal(fmt2(v), want, String(v));
  assert.equal(compactText("-123456789012345678901.00"), "-1.23e20");
  assert.equal(real2(0.001), "1e-3");
  assert.equal(real2(12.5), "12.50");
  assert.equal(real2(Infinity), "Infinity");
});

test("values as reals for drawing and sorting", () => {
  assert.equal(real(1250), 12.5);
  assert.equal(real("1e400"), Infinity);
  assert.equal(real("-" + "9".repeat(400) + ".00"), -Infinity);
  assert.equal(real("nan"), Infinity);
  assert.equal(real("-nan"), -Infinity);
  assert.equal(signed2(250), "+2.50");
  assert.equal(signed2(-250), "-2.50");
  assert.equal(signed2(0), "0.00");
  assert.deepEqual([0, 1, 2, 255, undefined].map(relation),
    ["P", "W", "-", "?", "?"]);
});

test("one decimal, as toFixed writes it", () => {
  const cases = [[0, "0.0"], [22, "22.0"], [177.96, "178.0"], [3.04, "3.0"],
    [-3.06, "-3.1"], [-0.04, "-0.0"], [-0, "0.0"], [409.99, "410.0"], [61.95, "62.0"]];
  for (const [v, want] of cases) assert.equal(fixed1(v), want, String(v));
  for (let i = 0; i < 20000; i++) {
    const v = (i * 7.919) % 500 - 50;
    if (Math.abs(v * 10 - Math.round(v * 10)) > 0.4999) continue;  // halves
    assert.equal(fixed1(v), v.toFixed(1), String(v));
  }
});
