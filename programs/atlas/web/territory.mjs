// Territory: the region nearer to a race's planets than to any other
// race's, clipped to a distance, on a coarse grid over the map, so that
// empires and their borders show and a turn's change of border is cheap
// to find.

// The owner of each cell of a w × h grid (row by row; -1 for none): the
// owner of the seed nearest the cell's centre, where that seed is within
// `clip` cells. Seeds are in cell units: seed i at (xs[i], ys[i]), owned by
// owners[i]. The nearest seed is carried from cell to cell in two sweeps
// (a cell takes its neighbours' nearest where that is nearer to it), which
// finds it for all cells but about one in a hundred on the borders of
// regions, and
// costs the same for ten seeds as for ten thousand.
export function territoryCells(xs, ys, owners, w, h, clip) {
  const n = w * h;
  const best = new Int32Array(n).fill(-1);
  const d2 = new Float64Array(n).fill(Infinity);
  const dist = (c, s) => {
    const dx = (c % w) + 0.5 - xs[s], dy = Math.floor(c / w) + 0.5 - ys[s];
    return dx * dx + dy * dy;
  };
  for (let s = 0; s < owners.length; s++) {
    const cx = Math.floor(xs[s]), cy = Math.floor(ys[s]);
    if (!(cx >= 0 && cy >= 0 && cx < w && cy < h)) continue;
    const c = cy * w + cx;
    const d = dist(c, s);
    if (d < d2[c]) { d2[c] = d; best[c] = s; }
  }
  const take = (c, from) => {
    const s = best[from];
    if (s < 0) return;
    const d = dist(c, s);
    if (d < d2[c]) { d2[c] = d; best[c] = s; }
  };
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const c = y * w + x;
      if (x > 0) take(c, c - 1);
      if (y > 0) {
        take(c, c - w);
        if (x > 0) take(c, c - w - 1);
        if (x < w - 1) take(c, c - w + 1);
      }
    }
    for (let x = w - 2; x >= 0; x--) take(y * w + x, y * w + x + 1);
  }
  for (let y = h - 1; y >= 0; y--) {
    for (let x = w - 1; x >= 0; x--) {
      const c = y * w + x;
      if (x < w - 1) take(c, c + 1);
      if (y < h - 1) {
        take(c, c + w);
        if (x < w - 1) take(c, c + w + 1);
        if (x > 0) take(c, c + w - 1);
      }
    }
    for (let x = 1; x < w; x++) take(y * w + x, y * w + x - 1);
  }
  const out = new Int16Array(n);
  const clip2 = clip * clip;
  for (let c = 0; c < n; c++) {
    out[c] = best[c] >= 0 && d2[c] <= clip2 ? owners[best[c]] : -1;
  }
  return out;
}

// The grid over `bounds` (a box of the world) with `cells` cells along its
// longer side and a margin of `clip` world units all round: its origin,
// its cell's size and its width and height in cells.
export function territoryGrid(bounds, cells, clip) {
  const x0 = bounds.x0 - clip, y0 = bounds.y0 - clip;
  const span = Math.max(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0, 1e-9) +
    2 * clip;
  const cell = span / cells;
  return { x0, y0, cell,
    w: Math.max(1, Math.ceil((bounds.x1 - bounds.x0 + 2 * clip) / cell)),
    h: Math.max(1, Math.ceil((bounds.y1 - bounds.y0 + 2 * clip) / cell)) };
}

// Cells along the longer side of the map's grid, turns whose cells are
// kept, and how opaque a region's shade and its border are (of 255).
const CELLS = 160;
const KEPT = 64;
const SHADE = 60, BORDER = 150, GAINED = 115;

// The shading of the map: for turn k, each owner's region in its colour
// (app.colourOf), none for hidden races, the ground an owner took since
// turn `since` shaded stronger; cells are made once for a turn and kept for
// the last turns asked, the picture once for a turn, a turn compared with
// and colouring.
export function territoryLand(app, bounds, spacing) {
  const { model, state } = app;
  const { nP, nR, places } = model;
  const span = Math.max(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0, 1);
  const clip = Math.max(2.5 * spacing, span / 40);
  const grid = territoryGrid(bounds, CELLS, clip);
  const kept = new Map();
  const xs = new Float64Array(nP), ys = new Float64Array(nP);
  const owners = new Int32Array(nP);
  function cells(k) {
    let c = kept.get(k);
    if (c) {
      kept.delete(k);
      kept.set(k, c);
      return c;
    }
    let n = 0;
    for (let p = 0; p < nP; p++) {
      if (!model.present(k, p)) continue;
      const o = model.owner(k, p);
      if (!(o >= 0 && o < nR)) continue;
      xs[n] = (places[p].rx - grid.x0) / grid.cell;
      ys[n] = (places[p].ry - grid.y0) / grid.cell;
      owners[n] = o;
      n += 1;
    }
    c = territoryCells(xs.subarray(0, n), ys.subarray(0, n),
      owners.subarray(0, n), grid.w, grid.h, clip / grid.cell);
    kept.set(k, c);
    if (kept.size > KEPT) kept.delete(kept.keys().next().value);
    return c;
  }
  let off = null, octx = null, image = null, shown = "";
  function paint(k, since) {
    const before = since >= 0 && since !== k ? cells(since) : null;
    const c = cells(k);
    const rgb = new Int32Array(nR).fill(-1);
    for (let r = 0; r < nR; r++) {
      if (!state.hidden[r]) rgb[r] = parseInt(app.colourOf(r).slice(1), 16);
    }
    const px = image.data;
    const { w, h } = grid;
    for (let i = 0; i < w * h; i++) {
      const o = c[i];
      const v = o >= 0 ? rgb[o] : -1;
      const at = i * 4;
      if (v < 0) {
        px[at + 3] = 0;
        continue;
      }
      // a border where the colour changes (none between two grey races)
      const x = i % w;
      const look = (j) => (c[j] >= 0 ? rgb[c[j]] : -1);
      const edge = (x + 1 < w && look(i + 1) !== v) ||
        (x > 0 && look(i - 1) !== v) || (i + w < w * h && look(i + w) !== v) ||
        (i >= w && look(i - w) !== v);
      px[at] = v >> 16;
      px[at + 1] = (v >> 8) & 255;
      px[at + 2] = v & 255;
      px[at + 3] = edge ? BORDER : before && before[i] !== o ? GAINED : SHADE;
    }
    octx.putImageData(image, 0, 0);
  }
  // Draws turn k's regions (against turn index `since`, -1 for none) with
  // the grid's corner at (x, y) of the canvas and cells of `cellPx` pixels.
  function draw(ctx, k, since, x, y, cellPx) {
    if (!off) {
      off = document.createElement("canvas");
      off.width = grid.w;
      off.height = grid.h;
      octx = off.getContext("2d");
      image = octx.createImageData(grid.w, grid.h);
    }
    const key = k + "/" + since + "/" + app.looksKey();
    if (key !== shown) {
      paint(k, since);
      shown = key;
    }
    ctx.save();
    ctx.imageSmoothingEnabled = true;
    ctx.drawImage(off, x, y, grid.w * cellPx, grid.h * cellPx);
    ctx.restore();
  }
  return { grid, cells, draw };
}
