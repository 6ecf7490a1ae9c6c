// The map: a disc per planet in its owner's colour, sized by the planet in
// pixels of the screen, over each owner's territory, with the player's
// planets ringed, owner changes (since the turn before or one chosen)
// marked, the race lit ringed and the pinned planet circled; pan, zoom,
// hover (values, the distance from the pinned planet) and pin; the races
// of the turn beside it.
import { CHANGED_RING, LIT_RING, MAP_BACKGROUND, MAP_TEXT, OUTLINE,
  PINNED_RING, PLAYER_RING, UNINHABITED } from "./colours.mjs";
import { planetLabel } from "./decode.mjs";
import { $, el } from "./dom.mjs";
import { fmt2, real2 } from "./format.mjs";
import { boundsOf, fitScale, placeLabels } from "./layout.mjs";
import { territoryLand } from "./territory.mjs";

// Names are drawn where at most this many planets are in sight.
const MAX_NAMED = 120;
// Beside the map, buttons for this many races, the largest, until asked
// for all.
const CHIPS = 60;
// A disc's largest radius, in pixels of the screen, and the classes of
// size it is drawn in.
const DISC_MIN = 2.5, DISC_MAX = 9, CLASSES = 4;

export function mapView(app) {
  const { model, state } = app;
  const { nT, nP, nR, places, races, turns, turnIndex, P } = model;
  const canvas = $("map");
  const ctx = canvas.getContext("2d");
  const view = { cx: 0, cy: 0, scale: 1 };  // world centre, pixels per unit
  const bounds = boundsOf(places);
  const maxSize = model.maxSize;
  const spanWorld = Math.max(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0, 1);
  // The world's room per planet, side to side.
  const spacing = Math.sqrt(Math.max(bounds.x1 - bounds.x0, spanWorld / 50) *
    Math.max(bounds.y1 - bounds.y0, spanWorld / 50) / Math.max(1, nP));
  const land = territoryLand(app, bounds, spacing);
  let cssW = 800, cssH = 600;

  function sizeCanvas() {
    const box = $("mapbox");
    cssW = Math.max(200, box.clientWidth || 800);
    cssH = Math.max(200, Math.min(Math.round(cssW * 0.75),
      Math.round(window.innerHeight * 0.72)));
    const dpr = window.devicePixelRatio || 1;
    canvas.width = Math.round(cssW * dpr);
    canvas.height = Math.round(cssH * dpr);
    canvas.style.width = cssW + "px";
    canvas.style.height = cssH + "px";
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  }
  function fitNow() {
    return fitScale(bounds, spanWorld, cssW, cssH);
  }
  function fit() {
    view.cx = (bounds.x0 + bounds.x1) / 2;
    view.cy = (bounds.y0 + bounds.y1) / 2;
    view.scale = fitNow();
    state.mapAt = null;
  }
  // The map as the fragment has it (after a fit, which it is relative to).
  function place() {
    const at = state.mapAt;
    fit();
    if (!at) return;
    view.scale = Math.max(0.01, Math.min(1e6, fitNow() * at.zoom));
    view.cx = at.x;
    view.cy = at.y;
    state.mapAt = at;
  }
  // After a zoom or a pan: the fragment keeps the map's place.
  let hashTimer = null;
  function moved() {
    state.mapAt = { zoom: view.scale / fitNow(), x: view.cx, y: view.cy };
    if (hashTimer !== null) clearTimeout(hashTimer);
    hashTimer = setTimeout(() => {
      hashTimer = null;
      app.writeHash();
    }, 150);
  }
  function sx(x) { return (x - view.cx) * view.scale + cssW / 2; }
  function sy(y) { return (y - view.cy) * view.scale + cssH / 2; }
  // A disc's radius in pixels of the screen: at "Fit all" the largest
  // planet's is about a third of the room a planet has, and zooming in
  // grows it far less than the distances, so that zooming separates
  // planets.
  function discScale() {
    const fitted = spacing * fitNow();
    const zoom = Math.max(1, view.scale / fitNow());
    return Math.min(DISC_MAX, Math.max(DISC_MIN, 0.3 * fitted) *
      Math.pow(zoom, 0.25));
  }
  let rMax = DISC_MIN;
  function radius(k, p) {
    let s = model.size(k, p);
    if (!(s > 0)) s = 0;
    return Math.max(1.5, rMax * (0.35 + 0.65 * Math.sqrt(s / maxSize)));
  }
  // A disc's class of size, largest first: the small are drawn over the
  // large.
  function sizeClass(k, p) {
    let s = model.size(k, p);
    if (!(s > 0)) s = 0;
    return Math.min(CLASSES - 1, Math.floor(Math.sqrt(s / maxSize) * CLASSES));
  }
  function discs(list, k, extra) {
    ctx.beginPath();
    for (const p of list) {
      const x = sx(places[p].rx), y = sy(places[p].ry);
      const r = radius(k, p) + extra;
      ctx.moveTo(x + r, y);
      ctx.arc(x, y, r, 0, 2 * Math.PI);
    }
  }
  // The turn owner changes are shown against: the one chosen, or the one
  // before.
  function sinceIndex() {
    const c = state.compare;
    if (c !== null && turnIndex[c] !== undefined) return turnIndex[c];
    return state.k - 1;
  }
  function changedSince(k, c, p) {
    if (c === k - 1 || c < 0) return model.changed(k, p);
    return model.present(c, p) && model.owner(c, p) !== model.owner(k, p);
  }
  // Planets of one look are drawn as one path: one fill or stroke per
  // colour and class of size, not per planet.
  const inSight = [];
  let rings = { changed: [], lit: [] };
  const drawOrder = new Int32Array(nP);
  function draw() {
    const k = state.k;
    ctx.fillStyle = MAP_BACKGROUND;
    ctx.fillRect(0, 0, cssW, cssH);
    const none = nT === 0 ? "This history holds no turns." :
      model.planetCount(k) === 0 ? "Turn " + turns[k] + " holds no planets." :
        "";
    const note = $("map-note");
    if (note.textContent !== none) note.textContent = none;
    note.hidden = !none;
    if (nT === 0) return;
    rMax = discScale();
    if (state.land) {
      land.draw(ctx, k, sinceIndex(), sx(land.grid.x0), sy(land.grid.y0),
        land.grid.cell * view.scale);
    }
    const me = app.me();
    const classes = [];
    for (let c = 0; c < CLASSES; c++) classes.push(new Map());
    const changed = [];
    const lit = [];
    const c0 = sinceIndex();
    inSight.length = 0;
    for (let p = 0; p < nP; p++) {
      if (!model.present(k, p)) continue;
      const x = sx(places[p].rx), y = sy(places[p].ry);
      const r = rMax + 8;
      if (x < -r || y < -r || x > cssW + r || y > cssH + r) continue;
      inSight.push(p);
      const o = model.owner(k, p);
      const owned = o >= 0 && o < nR;
      const look = !owned ? "" : o === me ? "me" : app.colourOf(o);
      const bucket = classes[CLASSES - 1 - sizeClass(k, p)];
      let list = bucket.get(look);
      if (!list) {
        list = [];
        bucket.set(look, list);
      }
      list.push(p);
      if (owned && o === state.lit) lit.push(p);
      if (changedSince(k, c0, p)) changed.push(p);
    }
    let order = 0;
    for (const bucket of classes) {
      // uninhabited rings first, then the races' discs, the player's last
      const looks = Array.from(bucket.keys()).sort((a, b) =>
        (a === "me") - (b === "me") || (a !== "") - (b !== "") ||
        (a < b ? -1 : a > b ? 1 : 0));
      for (const look of looks) {
        const list = bucket.get(look);
        for (const p of list) drawOrder[p] = order++;
        discs(list, k, 0);
        if (look === "") {
          ctx.lineWidth = 1;
          ctx.strokeStyle = UNINHABITED;
          ctx.stroke();
          continue;
        }
        ctx.fillStyle = look === "me" ? app.colourOf(me) : look;
        ctx.fill();
        ctx.lineWidth = 1;
        ctx.strokeStyle = look === "me" ? PLAYER_RING : OUTLINE;
        if (look === "me") ctx.lineWidth = 2;
        ctx.stroke();
      }
    }
    rings = { changed: changed.slice(), lit: lit.slice() };
    if (lit.length) {
      discs(lit, k, 3);
      ctx.lineWidth = 2;
      ctx.strokeStyle = LIT_RING;
      ctx.stroke();
    }
    if (changed.length) {
      discs(changed, k, 4);
      ctx.lineWidth = 2;
      ctx.strokeStyle = CHANGED_RING;
      ctx.setLineDash([3, 2]);
      ctx.stroke();
      ctx.setLineDash([]);
    }
    drawLabels(k);
    if (state.pin >= 0 && state.pin < nP) {
      const q = places[state.pin];
      const px = sx(q.rx), py = sy(q.ry);
      const pr = model.present(k, state.pin) ? radius(k, state.pin) : 3;
      ctx.beginPath();
      ctx.arc(px, py, pr + 8, 0, 2 * Math.PI);
      ctx.lineWidth = 2;
      ctx.strokeStyle = PINNED_RING;
      ctx.stroke();
    }
    const since = $("since-text");
    const text = c0 === k - 1 || c0 < 0 ? "changed owner this turn" :
      "changed owner since turn " + turns[c0];
    if (since && since.textContent !== text) since.textContent = text;
  }
  // How many planets in sight have their centre under another planet's
  // disc drawn over theirs (for the browser tests and the benchmarks).
  function covered() {
    const k = state.k;
    const cell = Math.max(4, 2 * rMax);
    const grid = new Map();
    for (const p of inSight) {
      const key = Math.floor(sx(places[p].rx) / cell) + "," +
        Math.floor(sy(places[p].ry) / cell);
      let list = grid.get(key);
      if (!list) grid.set(key, list = []);
      list.push(p);
    }
    let count = 0;
    for (const p of inSight) {
      const x = sx(places[p].rx), y = sy(places[p].ry);
      const gx = Math.floor(x / cell), gy = Math.floor(y / cell);
      let under = false;
      for (let dx = -1; dx <= 1 && !under; dx++) {
        for (let dy = -1; dy <= 1 && !under; dy++) {
          for (const q of grid.get((gx + dx) + "," + (gy + dy)) || []) {
            if (q === p || drawOrder[q] < drawOrder[p]) continue;
            const r = radius(k, q);
            if (Math.hypot(sx(places[q].rx) - x, sy(places[q].ry) - y) < r) {
              under = true;
              break;
            }
          }
        }
      }
      if (under) count += 1;
    }
    return { covered: count, planets: inSight.length, radius: rMax };
  }
  // The planets' names, where few planets are in sight and a name has
  // room: the pinned planet's first, then the player's, then the largest
  // planets'.
  let labelBoxes = [];
  function drawLabels(k) {
    labelBoxes = [];
    const list = inSight.slice();
    if (list.length > MAX_NAMED) return;
    const me = app.me();
    function rank(p) {
      const o = model.owner(k, p);
      return p === state.pin ? 2 : o === me && me >= 0 ? 1 : 0;
    }
    list.sort((a, c) => rank(c) - rank(a) || radius(k, c) - radius(k, a) ||
      a - c);
    ctx.font = "11px system-ui, sans-serif";
    ctx.fillStyle = MAP_TEXT;
    const items = list.map((p) => ({
      planet: p, x: sx(places[p].rx), y: sy(places[p].ry), r: radius(k, p),
      // clear of the rings of a pinned planet and of a changed owner
      ring: p === state.pin ? 8 : model.changed(k, p) ? 4 : 0,
      name: model.planetName(k, p),
    }));
    labelBoxes = placeLabels(items, cssW, cssH,
      (name) => ctx.measureText(name).width);
    for (const b of labelBoxes) ctx.fillText(b.name, b.x, b.y + 10);
  }
  function planetAt(mx, my) {
    const k = state.k;
    let best = -1, bestD = Infinity;
    if (nT === 0) return -1;
    for (let p = 0; p < nP; p++) {
      if (!model.present(k, p)) continue;
      const dx = sx(places[p].rx) - mx, dy = sy(places[p].ry) - my;
      const d = Math.sqrt(dx * dx + dy * dy);
      const r = radius(k, p) + 4;
      if (d <= r && d < bestD) { best = p; bestD = d; }
    }
    return best;
  }
  function planetFacts(k, p) {
    const pval = model.pval;
    const owner = pval(k, p, P.owner);
    return [
      ["Planet", planetLabel(model, k, p)],
      ["Position", fmt2(places[p].x) + ", " + fmt2(places[p].y)],
      ["Distance", distanceText(p)],
      ["Owner", owner >= 0 ? races[owner].name : "uninhabited"],
      ["Size", fmt2(pval(k, p, P.size))],
      ["Population", fmt2(pval(k, p, P.population))],
      ["Industry", fmt2(pval(k, p, P.industry))],
      ["Resources", fmt2(pval(k, p, P.resources))],
      ["Producing", model.text(pval(k, p, P.producing))],
      ["Capital", fmt2(pval(k, p, P.capital))],
      ["Materials", fmt2(pval(k, p, P.materials))],
      ["Colonists", fmt2(pval(k, p, P.colonists))],
    ].filter((f) => f[0] === "Distance" ? f[1] !== "" :
      model.holds("planets", f[0].toLowerCase()));
  }
  // How far planet p is from the pinned one, as the tip and the values
  // beside the map say it ("" for the pinned planet itself, or no pin).
  function distanceText(p) {
    const q = state.pin;
    if (!(q >= 0 && q < nP) || q === p) return "";
    const d = Math.hypot(places[p].rx - places[q].rx,
      places[p].ry - places[q].ry);
    return real2(d) + " from " + planetLabel(model, state.k, q);
  }
  let hovered = -1;
  function showHover(p) {
    hovered = p;
    const box = $("hover");
    box.textContent = "";
    if (p < 0 && state.pin >= 0 && state.pin < nP && nT > 0 &&
        model.present(state.k, state.pin)) {
      p = state.pin;  // the pinned planet's values in this turn
    }
    if (p < 0) {
      box.appendChild(el("p", "hint",
        "Point at a planet for its values; click it to pin it."));
      return;
    }
    const dl = el("dl", "planet-facts");
    for (const f of planetFacts(state.k, p)) {
      dl.appendChild(el("dt", null, f[0]));
      dl.appendChild(el("dd", null, f[1]));
    }
    box.appendChild(dl);
  }
  function bind() {
    let drag = null;
    // One pointer drags (or, unmoved, pins); two pinch to zoom.
    const pointers = {};
    let pinch = null;
    function pinchOf() {
      const ids = Object.keys(pointers);
      const a = pointers[ids[0]], b = pointers[ids[1]];
      const rect = canvas.getBoundingClientRect();
      return { d: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)),
        mx: (a.x + b.x) / 2 - rect.left, my: (a.y + b.y) / 2 - rect.top };
    }
    canvas.addEventListener("pointerdown", (e) => {
      pointers[e.pointerId] = { x: e.clientX, y: e.clientY };
      if (Object.keys(pointers).length === 2) {
        drag = null;
        pinch = pinchOf();
        return;
      }
      drag = { x: e.clientX, y: e.clientY, cx: view.cx, cy: view.cy,
        moved: false };
    });
    window.addEventListener("pointermove", (e) => {
      if (pointers[e.pointerId]) {
        pointers[e.pointerId] = { x: e.clientX, y: e.clientY };
      }
      if (pinch && Object.keys(pointers).length === 2) {
        const now = pinchOf();
        zoomBy(now.d / pinch.d, now.mx, now.my);
        pinch = now;
        return;
      }
      if (drag) {
        const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
        if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
        if (drag.moved) {
          view.cx = drag.cx - dx / view.scale;
          view.cy = drag.cy - dy / view.scale;
          draw();
          moved();
        }
      }
    });
    function pointerEnd(e) {
      delete pointers[e.pointerId];
      if (pinch) {
        if (Object.keys(pointers).length < 2) pinch = null;
        return;
      }
      if (!drag || e.type !== "pointerup") {
        drag = null;
        return;
      }
      const wasMoved = drag.moved;
      drag = null;
      if (wasMoved || e.target !== canvas) return;
      const rect = canvas.getBoundingClientRect();
      const p = planetAt(e.clientX - rect.left, e.clientY - rect.top);
      if (p >= 0) app.pin(p);
    }
    window.addEventListener("pointerup", pointerEnd);
    window.addEventListener("pointercancel", pointerEnd);
    canvas.addEventListener("mousemove", (e) => {
      if (drag && drag.moved) return;
      const rect = canvas.getBoundingClientRect();
      const p = planetAt(e.clientX - rect.left, e.clientY - rect.top);
      canvas.style.cursor = p >= 0 ? "pointer" : "grab";
      showHover(p);
      // the owner of the planet pointed at is lit in every view
      const o = p >= 0 ? model.owner(state.k, p) : -1;
      app.light(o >= 0 && o < nR ? o : -1);
      const tip = $("tip");
      if (p >= 0) {
        const far = distanceText(p);
        tip.textContent = planetLabel(model, state.k, p) +
          (far ? "\n" + far : "");
        tip.style.left = (e.clientX - rect.left + 14) + "px";
        tip.style.top = (e.clientY - rect.top + 10) + "px";
        tip.hidden = false;
      } else {
        tip.hidden = true;
      }
    });
    canvas.addEventListener("mouseleave", () => {
      $("tip").hidden = true;
      showHover(-1);
      app.light(-1);
    });
    canvas.addEventListener("wheel", (e) => {
      e.preventDefault();
      const rect = canvas.getBoundingClientRect();
      zoomBy(Math.exp(-e.deltaY * 0.0015), e.clientX - rect.left,
        e.clientY - rect.top);
    }, { passive: false });
    $("fit").onclick = fitAll;
    $("zoom-in").onclick = () => zoomBy(1.5);
    $("zoom-out").onclick = () => zoomBy(1 / 1.5);
    $("unpin").onclick = () => app.pin(-1);
    window.addEventListener("resize", () => {
      sizeCanvas();
      place();
      draw();
    });
  }
  function fitAll() {
    fit();
    draw();
    app.writeHash();
  }
  // Zooms about a point of the canvas (its centre by default).
  function zoomBy(factor, mx, my) {
    if (mx === undefined) { mx = cssW / 2; my = cssH / 2; }
    const wx = (mx - cssW / 2) / view.scale + view.cx;
    const wy = (my - cssH / 2) / view.scale + view.cy;
    view.scale = Math.max(0.01, Math.min(1e6, view.scale * factor));
    view.cx = wx - (mx - cssW / 2) / view.scale;
    view.cy = wy - (my - cssH / 2) / view.scale;
    draw();
    moved();
  }
  // The races of the turn with the planets each holds, largest first; a
  // click hides a race on the map and in the charts, or shows it again.
  // The buttons are made once; a step moves, counts and marks them.
  let chips = null;  // race -> {button, held, count, off}
  let allChips = false;
  let more = null;   // the button for the rest
  function makeChips(box) {
    chips = [];
    more = el("button", "map-race map-more", "");
    more.type = "button";
    more.onclick = () => {
      allChips = !allChips;
      drawRaces();
    };
    [["Show all", () => { state.hidden = {}; }],
      ["Hide all", () => {
        for (let h = 0; h < nR; h++) state.hidden[h] = true;
      }]].forEach((a, i) => {
      const all = el("button", "map-race " + (i ? "map-none" : "map-all"), a[0]);
      all.type = "button";
      all.onclick = () => { a[1](); app.update(); };
      box.appendChild(all);
    });
    for (let r = 0; r < nR; r++) {
      const b = el("button", "map-race");
      b.type = "button";
      b.dataset.race = String(r);
      b.appendChild(app.raceLabel(r));
      const held = el("span", "held", "");
      b.appendChild(held);
      b.onclick = () => app.toggleRace(r);
      chips.push({ button: b, held, count: -1, off: null });
    }
  }
  function drawRaces() {
    const box = $("map-races");
    if (nT === 0) return;
    if (!chips) makeChips(box);
    const k = state.k;
    const list = [];
    for (let r = 0; r < nR; r++) {
      if (model.raceIn(k, r) || model.held(k, r) > 0) list.push(r);
    }
    const player = app.me();
    list.sort((a, b) => (b === player) - (a === player) ||
      model.held(k, b) - model.held(k, a) || a - b);
    const rest = list.length - CHIPS;
    if (rest > 0 && !allChips) list.length = CHIPS;
    // After the two buttons for all, the races in their order, and the
    // button for the rest; the other races out of the box.
    let at = box.children[2] || null;
    const wanted = new Uint8Array(nR);
    for (const r of list) {
      wanted[r] = 1;
      const c = chips[r];
      if (c.button !== at) box.insertBefore(c.button, at);
      else at = at.nextSibling;
      const n = model.held(k, r);
      if (c.count !== n) {
        c.count = n;
        c.held.textContent = String(n);
      }
      const off = !!state.hidden[r];
      if (c.off !== off) {
        c.off = off;
        c.button.classList.toggle("off", off);
        c.button.setAttribute("aria-pressed", off ? "false" : "true");
      }
    }
    for (let r = 0; r < nR; r++) {
      if (!wanted[r] && chips[r].button.parentNode) chips[r].button.remove();
    }
    if (rest > 0) {
      more.textContent = allChips ? "fewer races" : rest + " more races";
      more.setAttribute("aria-expanded", allChips ? "true" : "false");
      box.appendChild(more);
    } else {
      more.remove();
    }
  }
  function legend() {
    const box = $("maplegend");
    const items = [["filled", "inhabited (owner's colour)"],
      ["hollow", "uninhabited"], ["changed", "changed owner this turn"],
      ["lit", "the race lit"], ["pinned", "pinned"]];
    items.unshift(["mine", "the player's race"]);
    for (const it of items) {
      const key = el("span", "key-item");
      key.appendChild(el("span", "key " + it[0]));
      const text = el("span", null, it[1]);
      if (it[0] === "changed") text.id = "since-text";
      key.appendChild(text);
      if (it[0] === "mine") key.id = "key-mine";
      box.appendChild(key);
      box.appendChild(document.createTextNode(" "));
    }
  }
  // Where a planet (by default the pinned one) is on the canvas, in CSS
  // pixels from its corner, and the boxes of the names drawn on the map,
  // in the same pixels (for the browser tests).
  function planetPoint(p) {
    if (p === undefined) p = state.pin;
    if (!(p >= 0 && p < nP)) return null;
    return { x: sx(places[p].rx), y: sy(places[p].ry) };
  }
  function labels() {
    return labelBoxes.map((b) => ({ x: b.x, y: b.y, w: b.w, h: b.h,
      planet: b.planet }));
  }

  return { sizeCanvas, place, draw, drawRaces, legend, bind, fitAll, zoomBy,
    showHover, hovered: () => hovered, planetPoint, labels, covered,
    rings: () => rings };
}
