// The Races view: the standings of the turn against another turn, the
// legend that hides and shows races, and a chart per value over the turns.
import { $, el, svg } from "./dom.mjs";
import { exact2, fieldLabel, fmt2, real, real2, relation,
  signed2 } from "./format.mjs";
import { niceTicks, pathOf, spreadLabels } from "./layout.mjs";
import { raceCard } from "./racecard.mjs";
import { SortTable } from "./table.mjs";

export function racesView(app) {
  const { model, state } = app;
  const { nT, nR, races, turns, turnIndex, raceFields, R } = model;
  // The rank chart's stand-in for a field.
  const RANK = -1;
  const rval = model.rval;

  function compareIndex() {
    if (state.compare !== null && turnIndex[state.compare] !== undefined) {
      return turnIndex[state.compare];
    }
    return state.k - 1;
  }
  function valueAndChange(f, money) {
    return (r) => {
      const k = state.k, c = compareIndex();
      const v = rval(k, r, f);
      const span = el("span", null);
      const shown = el("span", "value", money ? fmt2(v) : String(v));
      if (money && shown.textContent !== exact2(v)) shown.title = exact2(v);
      span.appendChild(shown);
      const w = c >= 0 ? rval(c, r, f) : undefined;
      if (typeof v === "number" && typeof w === "number") {
        const d = v - w;
        const dt = el("span", "delta" + (d > 0 ? " up" : d < 0 ? " down" : ""),
          money ? signed2(d) : (d > 0 ? "+" : "") + d);
        span.appendChild(dt);
      }
      return span;
    };
  }
  let standings = null;
  function buildStandings() {
    const cols = [{
      label: "Race", sort: (r) => races[r].name,
      cell: (r) => app.raceLabel(r),
    }];
    for (const f of [R.drive, R.weapons, R.shields, R.cargo, R.population,
      R.industry]) {
      cols.push({ label: fieldLabel(raceFields[f]), num: true,
        sort: (r) => real(rval(state.k, r, f)),
        cell: valueAndChange(f, true) });
    }
    cols.push({ label: "Planets", num: true,
      sort: (r) => rval(state.k, r, R.planets),
      cell: valueAndChange(R.planets, false) });
    cols.push({ label: "Rel", lacking: !model.holds("races", "relation"),
      sort: (r) => relation(rval(state.k, r, R.relation)),
      cell: (r) => relation(rval(state.k, r, R.relation)) });
    cols.push({ label: "Votes", num: true,
      sort: (r) => real(rval(state.k, r, R.votes)),
      cell: valueAndChange(R.votes, true) });
    cols.push({ label: "Full", lacking: !model.holds("races", "full"),
      sort: (r) => rval(state.k, r, R.full),
      cell: (r) => (rval(state.k, r, R.full) ? "yes" : "no") });
    cols.push({ label: "Held", num: true,
      sort: (r) => model.held(state.k, r),
      cell: (r) => String(model.held(state.k, r)) });
    standings = new SortTable($("standings"), cols, (tr, r) => {
      tr.dataset.race = String(r);
      if (state.hidden[r]) tr.classList.add("hidden-race");
      if (r === app.me()) tr.classList.add("player");
      if (r === state.race) tr.classList.add("chosen-race");
      tr.onclick = (e) => {
        if (e.target.closest("th")) return;
        app.choose(r);
      };
    }, { windowed: true, scroller: $("standings-box") });
    const sel = $("compare");
    for (const t of turns) {
      const o = el("option", null, "turn " + t);
      o.value = String(t);
      sel.appendChild(o);
    }
    sel.onchange = () => {
      state.compare = sel.value === "" ? null : Number(sel.value);
      app.update();
    };
    $("scale").onchange = () => {
      state.scale = $("scale").value;
      chartsBuilt = "";
      app.update();
    };
  }
  function drawStandings() {
    const rows = [];
    if (nT > 0) {
      for (let r = 0; r < nR; r++) if (model.raceIn(state.k, r)) rows.push(r);
    }
    standings.render(rows);
    // (set only where it differs: setting a control slows the next change
    // of the page's address)
    const compare = state.compare === null ? "" : String(state.compare);
    if ($("compare").value !== compare) $("compare").value = compare;
    if ($("scale").value !== state.scale) $("scale").value = state.scale;
  }

  // The races hidden, as one text to tell a change by.
  function hiddenKey() {
    return Object.keys(state.hidden).filter((r) => state.hidden[r]).join(",");
  }

  const spans = {};
  for (const r of model.summary.races || []) spans[r.name] = r;
  function buildLegend() {
    const box = $("legend");
    box.textContent = "";
    const all = el("button", "legend-all", "Show all");
    all.type = "button";
    all.onclick = () => { state.hidden = {}; app.update(); };
    const none = el("button", "legend-none", "Hide all");
    none.type = "button";
    none.onclick = () => {
      for (let r = 0; r < nR; r++) state.hidden[r] = true;
      app.update();
    };
    box.appendChild(all);
    box.appendChild(none);
    races.forEach((race, r) => {
      const b = el("button", "legend-entry");
      b.type = "button";
      b.dataset.race = String(r);
      b.appendChild(app.raceLabel(r));
      b.onclick = () => app.toggleRace(r);
      const seen = spans[race.name];
      if (seen) {
        b.title = "in turns " + seen.first + " to " + seen.last + " (" +
          seen.turns + (seen.turns === 1 ? " turn)" : " turns)");
      }
      box.appendChild(b);
    });
  }
  let legendFor = null;
  function drawLegend() {
    const key = hiddenKey();
    if (legendFor === key) return;
    legendFor = key;
    document.querySelectorAll("#legend .legend-entry").forEach((b) => {
      const hidden = !!state.hidden[Number(b.dataset.race)];
      b.setAttribute("aria-pressed", hidden ? "false" : "true");
      b.classList.toggle("off", hidden);
    });
  }

  const CHARTS = [R.drive, R.weapons, R.shields, R.cargo, R.population,
    R.industry, R.planets, R.votes, RANK];
  // Charts of more points than this are drawn when they come near the
  // window, not all when the view opens.
  const EAGER_POINTS = 40000;
  let chartsBuilt = "";
  let cursors = [];
  let chartGeom = null;
  let observer = null;
  const W = 440, H = 210, L = 58, RM = 92, TOP = 22, B = 24;
  // Each race's place by population in each turn (1 the largest), of all
  // races in the turn.
  let ranks = null;
  function rankOf(k, r) {
    if (!ranks) {
      ranks = [];
      for (let j = 0; j < nT; j++) {
        const here = [];
        for (let q = 0; q < nR; q++) if (model.raceIn(j, q)) here.push(q);
        const pop = (q) => {
          const v = real(rval(j, q, R.population));
          return v === v ? v : -Infinity;
        };
        here.sort((x, y) => pop(y) - pop(x) || x - y);
        const place = new Int32Array(nR);
        here.forEach((q, i) => { place[q] = i + 1; });
        ranks.push(place);
      }
    }
    return ranks[k][r];
  }
  function chartTitle(f) {
    return f === RANK ? "Rank by population" : fieldLabel(raceFields[f]);
  }
  function buildCharts() {
    const box = $("charts");
    box.textContent = "";
    cursors = [];
    if (observer) observer.disconnect();
    observer = null;
    if (nT === 0) return;
    // one turn: in the middle of its axis
    const t0 = nT === 1 ? turns[0] - 0.5 : turns[0];
    const t1 = nT === 1 ? turns[0] + 0.5 : turns[nT - 1];
    chartGeom = { L, R: RM, W, t0, t1 };
    const eager = nR * nT <= EAGER_POINTS || !window.IntersectionObserver;
    if (!eager) {
      // one chart a task, so that the page answers between two
      const queue = [];
      const next = () => {
        const fig = queue.shift();
        if (fig && fig.isConnected && !fig.dataset.drawn) fillChart(fig);
        if (queue.length) setTimeout(next, 0);
      };
      observer = new IntersectionObserver((seen) => {
        const idle = queue.length === 0;
        for (const e of seen) {
          if (!e.isIntersecting || e.target.dataset.drawn) continue;
          observer.unobserve(e.target);
          queue.push(e.target);
        }
        if (idle && queue.length) setTimeout(next, 0);
      }, { rootMargin: "300px 0px" });
    }
    for (const f of CHARTS) {
      const fig = el("figure", "chart");
      fig.dataset.field = chartTitle(f);
      fig.__field = f;
      const s = svg("svg", { viewBox: "0 0 " + W + " " + H, role: "img" });
      fig.appendChild(s);
      box.appendChild(fig);
      if (eager) fillChart(fig);
      else observer.observe(fig);
    }
  }
  // Draws a chart's lines (of the races shown, scaled to them), axes,
  // gridlines, names at the lines' ends, cursor and readout in its figure.
  function fillChart(fig) {
    fig.dataset.drawn = "1";
    const f = fig.__field;
    const s = fig.firstChild;
    const { t0, t1 } = chartGeom;
    const X = (t) => L + (t - t0) / (t1 - t0) * (W - L - RM);
    const me = app.me();
    const shown = [];
    for (let r = 0; r < nR; r++) if (!state.hidden[r]) shown.push(r);
    const rank = f === RANK;
    const series = new Array(nR).fill(null);
    const totals = new Float64Array(nT);
    if (state.scale === "share" && !rank) {
      for (let r = 0; r < nR; r++) {
        for (let k = 0; k < nT; k++) {
          const v = rval(k, r, f);
          if (v === undefined) continue;
          const x = f === R.planets ? v : real(v);
          if (isFinite(x) && x > 0) totals[k] += x;
        }
      }
    }
    for (const r of shown) {
      const pts = [];
      for (let k = 0; k < nT; k++) {
        const v = rval(k, r, rank ? R.population : f);
        if (v === undefined) continue;
        let x = rank ? rankOf(k, r) : f === R.planets ? v : real(v);
        if (state.scale === "share" && !rank) {
          x = totals[k] > 0 && x > 0 ? x / totals[k] * 100 : 0;
        }
        pts.push([turns[k], x]);
      }
      series[r] = pts;
    }
    const log = state.scale === "log" && !rank;
    // the range of the races shown
    let lo = Infinity, hi = -Infinity;
    for (const r of shown) {
      for (const pt of series[r]) {
        const v = pt[1];
        if (!isFinite(v) || (log && v <= 0)) continue;
        lo = Math.min(lo, v);
        hi = Math.max(hi, v);
      }
    }
    if (!(lo <= hi)) { lo = 0; hi = 1; }
    if (rank) { lo = 1; hi = Math.max(hi, 2); }
    if (!log && !rank) lo = Math.min(0, lo);
    if (log) { lo = Math.log10(lo); hi = Math.log10(hi); }
    if (hi - lo < 1e-9) hi = lo + 1;
    const Y = (v) => {
      if (log) {
        if (!(v > 0)) return NaN;
        v = Math.log10(v);
      }
      const at = (v - lo) / (hi - lo);
      return TOP + (rank ? at : 1 - at) * (H - TOP - B);
    };
    const title = svg("text", { x: L, y: 15, class: "title" });
    title.textContent = fig.dataset.field + (rank ? "" :
      state.scale === "share" ? " (% of all races)" : log ?
        " (log scale)" : "");
    s.setAttribute("aria-label", title.textContent + " of the races, turn by turn");
    s.appendChild(title);
    s.appendChild(svg("rect", { x: L, y: TOP, width: W - L - RM,
      height: H - TOP - B, class: "frame" }));
    // ticks and gridlines
    const unit = state.scale === "share" && !rank ? "%" : "";
    const whole = rank || (f === R.planets && !log &&
      state.scale !== "share");
    const yTicks = log ? niceTicks(Math.ceil(lo - 1e-9),
      Math.floor(hi + 1e-9), 4, true).map((e) => Math.pow(10, e)) :
      niceTicks(lo, hi, 4, whole);
    for (const v of yTicks) {
      const y = Y(v);
      if (!(y >= TOP - 0.5 && y <= H - B + 0.5)) continue;
      s.appendChild(svg("line", { x1: L, x2: W - RM, y1: y.toFixed(1),
        y2: y.toFixed(1), class: "grid" }));
      const t = svg("text", { x: L - 4, y: (y + 3.5).toFixed(1),
        class: "axis", "text-anchor": "end" });
      t.textContent = (whole ? String(Math.round(v)) : real2(v)) + unit;
      s.appendChild(t);
    }
    const xTicks = nT === 1 ? [turns[0]] :
      niceTicks(turns[0], turns[nT - 1], 6, true);
    for (const tt of xTicks) {
      const x = X(tt);
      s.appendChild(svg("line", { x1: x.toFixed(1), x2: x.toFixed(1),
        y1: TOP, y2: H - B, class: "grid" }));
      const t = svg("text", { x: x.toFixed(1), y: H - 8, class: "axis",
        "text-anchor": "middle" });
      t.textContent = String(tt);
      s.appendChild(t);
    }
    // grey lines under those in colour, the player's on top
    const order = shown.slice().sort((a, c) =>
      (a === me) - (c === me) || app.inColour(a) - app.inColour(c) ||
      a - c);
    const ends = [];
    for (const r2 of order) {
      const coloured = app.inColour(r2);
      const path = svg("path", { d: pathOf(series[r2], X, Y, turnIndex),
        stroke: app.colourOf(r2), class: "line" + (r2 === me ?
          " player" : coloured ? "" : " grey") });
      path.dataset.race = String(r2);
      const tip = svg("title", {});
      tip.textContent = races[r2].name;
      path.appendChild(tip);
      s.appendChild(path);
      const pts = series[r2];
      const last = pts.length ? pts[pts.length - 1] : null;
      if (coloured && last && isFinite(Y(last[1]))) {
        ends.push({ r: r2, x: X(last[0]), y: Y(last[1]) });
      }
    }
    // the names at the lines' ends, kept apart, right of the plot
    const at = spreadLabels(ends.map((e) => e.y), 10, TOP + 4, H - B);
    ends.forEach((e, i) => {
      const t = svg("text", { x: (W - RM + 4).toFixed(1),
        y: (at[i] + 3.5).toFixed(1), class: "end-label",
        fill: app.colourOf(e.r) });
      t.dataset.race = String(e.r);
      const name = races[e.r].name;
      t.textContent = name.length > 15 ? name.slice(0, 14) + "\u2026" : name;
      s.appendChild(t);
    });
    const cur = svg("line", { y1: TOP, y2: H - B, class: "cursor" });
    s.appendChild(cur);
    cursors.push(cur);
    moveCursor(cur);
    const readout = svg("text", { x: W - RM, y: 15, class: "readout",
      "text-anchor": "end" });
    s.appendChild(readout);
    chartPointer(s, series, X, Y, readout, f);
  }
  // Pointing at a chart names the race whose line is nearest and its value
  // in that turn; a click goes to the turn.
  function chartPointer(s, series, X, Y, readout, f) {
    function at(e) {
      const m = s.getScreenCTM();
      if (!m) return null;
      let pt = s.createSVGPoint();
      pt.x = e.clientX;
      pt.y = e.clientY;
      pt = pt.matrixTransform(m.inverse());
      let k = 0;
      for (let i = 1; i < nT; i++) {
        if (Math.abs(X(turns[i]) - pt.x) < Math.abs(X(turns[k]) - pt.x)) k = i;
      }
      let best = -1, bestD = Infinity, value = null;
      series.forEach((pts, r) => {
        if (!pts) return;
        for (const q of pts) {
          if (q[0] !== turns[k]) continue;
          const d = Math.abs(Y(q[1]) - pt.y);
          if (d < bestD) { best = r; bestD = d; value = q[1]; }
        }
      });
      return { k, race: best, value };
    }
    s.addEventListener("pointermove", (e) => {
      const a = at(e);
      if (!a || a.race < 0) { readout.textContent = ""; return; }
      const v = f === RANK ? "#" + a.value : state.scale === "share" ?
        real2(a.value) + "%" : f === R.planets ? String(a.value) :
          real2(a.value);
      readout.textContent = races[a.race].name + ": " + v + " (turn " +
        turns[a.k] + ")";
      app.light(a.race);
    });
    s.addEventListener("pointerleave", () => {
      readout.textContent = "";
      app.light(-1);
    });
    s.addEventListener("click", (e) => {
      const a = at(e);
      if (a) app.setTurn(a.k);
    });
  }
  function moveCursor(c) {
    const g = chartGeom;
    const x = g.L + (turns[state.k] - g.t0) / (g.t1 - g.t0) * (g.W - g.L - g.R);
    c.setAttribute("x1", x.toFixed(1));
    c.setAttribute("x2", x.toFixed(1));
  }
  // The charts are made again when the scale or the races' looks (hidden,
  // in colour, the player's) change: hidden races get no lines, and the
  // axes fit the races shown.
  function drawCharts() {
    const key = state.scale + "/" + app.looksKey();
    if (chartsBuilt !== key) {
      buildCharts();
      chartsBuilt = key;
    }
    if (!chartGeom) return;
    for (const c of cursors) moveCursor(c);
  }

  function build() {
    buildStandings();
    buildLegend();
  }
  const card = raceCard(app);
  function draw() {
    card.draw();
    drawStandings();
    drawLegend();
    drawCharts();
  }
  // The charts are made again at the next draw.
  function reset() {
    chartsBuilt = "";
  }

  return { build, draw, reset };
}
