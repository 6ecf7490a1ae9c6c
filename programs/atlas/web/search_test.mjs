import assert from "node:assert/strict";
import { test } from "node:test";
import { findTarget } from "./search.mjs";

test("a race or a planet by name or number", () => {
  const races = ["Terrans", "Red Giants", "12"];
  const planets = ["Earth", "Giant Moon", "", "Terra Nova"];
  const ids = [1, 12, 40, 7];
  const labels = ["Earth #1", "Giant Moon #12", "(no name) #40",
    "Terra Nova #7"];
  const cases = [
    ["terrans", { race: 0 }],
    ["  RED GIANTS ", { race: 1 }],
    ["12", { race: 2 }],            // a race's whole name first
    ["#12", { planet: 1 }],
    ["40", { planet: 2 }],
    ["Earth #1", { planet: 0 }],
    ["(no name) #40", { planet: 2 }],
    ["earth", { planet: 0 }],
    ["terra", { race: 0 }],         // a race's beginning before a planet's
    ["terra n", { planet: 3 }],
    // a planet's beginning before a race's middle
    ["giant", { planet: 1 }],
    ["iants", { race: 1 }],
    ["moon", { planet: 1 }],
    ["#99", null],
    ["nowhere", null],
    ["", null],
  ];
  for (const [q, want] of cases) {
    assert.deepEqual(findTarget(q, races, planets, ids, labels), want, q);
  }
});
