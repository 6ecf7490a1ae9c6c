// Where things go: the turns missing between those present, the map's
// frame, the names on the map, the lines of a chart.
import { fixed1 } from "./format.mjs";

// The runs of missing turns between the turns present (ascending), as
// [first, last].
export function missingTurns(turns) {
  const out = [];
  for (let k = 1; k < turns.length; k++) {
    if (turns[k] - turns[k - 1] > 1) out.push([turns[k - 1] + 1, turns[k] - 1]);
  }
  return out;
}

export function gapText(r) {
  return r[0] === r[1] ? "turn " + r[0] + " is missing" :
    "turns " + r[0] + "\u2013" + r[1] + " are missing";
}

// A {min, max} as "3" or "3–7".
export function spanText(mm) {
  if (!mm) return "";
  return mm.min === mm.max ? String(mm.max) : mm.min + "\u2013" + mm.max;
}

// A list of runs of turns as "4, 7–9", or "none".
export function missingText(list) {
  if (!list || !list.length) return "none";
  return list.map((r) => (r[0] === r[1] ? String(r[0]) :
    r[0] + "\u2013" + r[1])).join(", ");
}

// The index of the turn nearest to `t` (the first of two as near), the
// last turn's for no number.
export function nearestTurn(turns, t) {
  if (!(t === t)) return turns.length - 1;
  let best = 0;
  for (let k = 0; k < turns.length; k++) {
    if (Math.abs(turns[k] - t) < Math.abs(turns[best] - t)) best = k;
  }
  return best;
}

// The box of the places' positions; a unit box where none is finite.
export function boundsOf(places) {
  let b = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
  for (const p of places) {
    if (!isFinite(p.rx) || !isFinite(p.ry)) continue;
    b.x0 = Math.min(b.x0, p.rx); b.x1 = Math.max(b.x1, p.rx);
    b.y0 = Math.min(b.y0, p.ry); b.y1 = Math.max(b.y1, p.ry);
  }
  if (b.x0 > b.x1) b = { x0: 0, y0: 0, x1: 1, y1: 1 };
  return b;
}

// The scale (pixels per unit) that fits `bounds` in a canvas of w × h
// pixels with 20 to spare on each side; a line of planets still gets a
// fiftieth of `span` across.
export function fitScale(bounds, span, w, h) {
  const bw = Math.max(bounds.x1 - bounds.x0, span / 50);
  const bh = Math.max(bounds.y1 - bounds.y0, span / 50);
  return Math.min((w - 40) / bw, (h - 40) / bh);
}

export const LABEL_HEIGHT = 13;

// The names of planets on a map of w × h pixels, for `items` in the order
// they are wanted ({planet, x, y, r: the disc's radius, ring: the extra
// room a ring around it takes, name}); `measure(name)` is a name's width.
// A name goes right of its disc or else left of it, and is left out where
// it would leave the map, touch a name already placed or cover a disc.
// Gives the boxes {x, y, w, h, planet, name} of the names placed.
export function placeLabels(items, w, h, measure) {
  const H = LABEL_HEIGHT, GAP = 2;
  const boxes = [];
  const discs = items.map((it) => {
    const r = it.r + 1;
    return { x: it.x - r, y: it.y - r, w: 2 * r, h: 2 * r };
  });
  function clear(list, x, y, bw, gap) {
    for (const o of list) {
      if (x < o.x + o.w + gap && o.x < x + bw + gap &&
          y < o.y + o.h + gap && o.y < y + H + gap) return false;
    }
    return true;
  }
  function free(x, y, bw) {
    return x >= 0 && y >= 0 && x + bw <= w && y + H <= h &&
      clear(boxes, x, y, bw, GAP) && clear(discs, x, y, bw, 0);
  }
  for (const it of items) {
    if (!it.name) continue;
    const bw = Math.ceil(measure(it.name));
    const r = it.r + it.ring;
    const y = Math.round(it.y - H / 2);
    let x = it.x + r + 3;
    if (!free(x, y, bw)) {
      x = it.x - r - 3 - bw;
      if (!free(x, y, bw)) continue;
    }
    boxes.push({ x, y, w: bw, h: H, planet: it.planet, name: it.name });
  }
  return boxes;
}

// An SVG path through the points [turn, value], broken where a turn is
// missing (`turnIndex` gives each turn's place) or a value is not
// drawable; a point joined to no other is a line of no length ("h0"),
// which a round cap draws as a dot.
export function pathOf(points, X, Y, turnIndex) {
  let d = "";
  let prevT = null;
  let alone = false;
  for (const pt of points) {
    const y = Y(pt[1]);
    if (!isFinite(y)) {
      if (alone) d += "h0";
      alone = false;
      prevT = null;
      continue;
    }
    const joined = prevT !== null && turnIndex[pt[0]] === turnIndex[prevT] + 1;
    if (!joined && alone) d += "h0";
    alone = !joined;
    d += (joined ? "L" : "M") + fixed1(X(pt[0])) + " " + fixed1(y);
    prevT = pt[0];
  }
  if (alone) d += "h0";
  return d || "M0 0";
}

// The rows [first, end) of a list of n rows of rowH pixels each, starting
// at `top`, that are in sight between `viewTop` and `viewBottom` (all in
// one frame of pixels), with `over` rows more on either side. Before the
// rows' height is known (0), the first rows.
export function windowRange(n, rowH, top, viewTop, viewBottom, over) {
  if (!(rowH > 0)) return [0, Math.min(n, 2 * over)];
  const first = Math.floor((viewTop - top) / rowH) - over;
  const end = Math.ceil((viewBottom - top) / rowH) + over;
  const a = Math.max(0, Math.min(n, first));
  return [a, Math.max(a, Math.min(n, end))];
}

// About `count` round values from lo to hi for the ticks of an axis: steps
// of 1, 2 or 5 times a power of ten (the one giving nearest `count`), every
// one within [lo, hi]; whole numbers only where `whole`.
export function niceTicks(lo, hi, count, whole) {
  if (!(hi >= lo) || !isFinite(lo) || !isFinite(hi)) return [];
  if (hi === lo) return [lo];
  const rough = (hi - lo) / Math.max(1, count);
  const power = Math.pow(10, Math.floor(Math.log10(rough)));
  let step = power;
  for (const m of [2, 5, 10]) {
    const n = (hi - lo) / (m * power);
    if (Math.abs(n - count) < Math.abs((hi - lo) / step - count)) {
      step = m * power;
    }
  }
  if (whole) step = Math.max(1, Math.round(step));
  const out = [];
  for (let v = Math.ceil(lo / step) * step; v <= hi + step * 1e-9; v += step) {
    out.push(Math.abs(v) < step * 1e-9 ? 0 : Number(v.toPrecision(12)));
  }
  return out;
}

// Labels at the ends of lines, for `items` {y, ...} of a chart between top
// and bottom: each as near its line's end as it can be, none nearer than
// `gap` to the next; gives the ys in the items' order.
export function spreadLabels(ys, gap, top, bottom) {
  const order = ys.map((y, i) => i).sort((a, b) => ys[a] - ys[b] || a - b);
  const out = ys.slice();
  let at = top;
  for (const i of order) {
    out[i] = Math.max(out[i], at);
    at = out[i] + gap;
  }
  // pushed past the bottom: back up from there
  let limit = bottom;
  for (let j = order.length - 1; j >= 0; j--) {
    const i = order[j];
    out[i] = Math.min(out[i], limit);
    limit = out[i] - gap;
  }
  return out;
}
