import assert from "node:assert/strict";
import { test } from "node:test";
import { territoryCells, territoryGrid } from "./territory.mjs";

// The owners of a grid as rows of characters: races a, b, ...; "." none.
function rows(cells, w) {
  let s = "";
  for (let i = 0; i < cells.length; i++) {
    s += cells[i] < 0 ? "." : String.fromCharCode(97 + cells[i]);
    if (i % w === w - 1) s += "\n";
  }
  return s;
}

test("each cell goes to the nearest planet's owner, within the clip", () => {
  // race a with two planets at the left, race b with two at the right;
  // cell (5, 2), centred at (5.5, 2.5), is 3.16 from the nearest (b's at
  // (8.5, 1.5)) and beyond the clip
  const xs = [0.5, 1.5, 8.5, 8.5], ys = [2.5, 2.5, 1.5, 3.5];
  const cells = territoryCells(xs, ys, [0, 0, 1, 1], 10, 5, 3.1);
  assert.equal(rows(cells, 10),
    "aaaa..bbbb\n" +
    "aaaa.bbbbb\n" +
    "aaaaa.bbbb\n" +
    "aaaa.bbbbb\n" +
    "aaaa..bbbb\n");
  // no planets: no territory; a planet off the grid: none either
  assert.equal(rows(territoryCells([], [], [], 3, 1, 5), 3), "...\n");
  assert.equal(rows(territoryCells([-4], [0], [0], 3, 1, 50), 3), "...\n");
});

test("the sweeps find the nearest planet as a search of all would", () => {
  // 300 planets of 7 races scattered by a fixed sequence
  let seed = 12345;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) /
    2147483648;
  const w = 120, h = 90, n = 300;
  const xs = [], ys = [], owners = [];
  for (let i = 0; i < n; i++) {
    xs.push(next() * w);
    ys.push(next() * h);
    owners.push(Math.floor(next() * 7));
  }
  const clip = 9;
  const cells = territoryCells(xs, ys, owners, w, h, clip);
  let wrong = 0;
  for (let c = 0; c < w * h; c++) {
    const cx = (c % w) + 0.5, cy = Math.floor(c / w) + 0.5;
    let best = -1, bd = Infinity;
    for (let i = 0; i < n; i++) {
      const d = Math.hypot(cx - xs[i], cy - ys[i]);
      if (d < bd) { bd = d; best = i; }
    }
    const want = bd <= clip ? owners[best] : -1;
    if (cells[c] !== want) wrong += 1;
  }
  // a few cells on the border of two regions may go to the other side
  assert.ok(wrong <= w * h / 100, wrong + " cells of " + w * h);
});

test("the grid covers the map and its margin in square cells", () => {
  const g = territoryGrid({ x0: 0, y0: 10, x1: 100, y1: 60 }, 60, 10);
  assert.deepEqual(g, { x0: -10, y0: 0, cell: 2, w: 60, h: 35 });
});
