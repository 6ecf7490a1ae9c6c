// The pinned planet's panel: its values turn by turn, a chart of its
// population and industry, and its owners as a band of colours. It is
// made when the pin changes; a step only moves its marks.
import { NO_OWNER } from "./colours.mjs";
import { $, el, svg, valueCell } from "./dom.mjs";
import { fmt2, real, real2 } from "./format.mjs";
import { pathOf } from "./layout.mjs";

export function pinnedView(app) {
  const { model, state } = app;
  const { nT, nP, places, races, turns, turnIndex, P } = model;
  let built = -1, rows = {}, cursor = null, current = null;

  function draw() {
    const box = $("pinned");
    const p = state.pin;
    if (p < 0 || p >= nP) {
      box.hidden = true;
      built = -1;
      return;
    }
    box.hidden = false;
    if (built !== p) build(p);
    if (current) current.classList.remove("current");
    current = rows[state.k] || null;
    if (current) {
      current.classList.add("current");
      // keep the turn's row in sight in its own scroll box
      const scroller = $("pin-history");
      const top = current.offsetTop, h = scroller.clientHeight;
      if (h > 0 && scroller.scrollHeight > h &&
          (top < scroller.scrollTop + 20 || top > scroller.scrollTop + h - 30)) {
        scroller.scrollTop = Math.max(0, top - h / 2);
      }
    }
    if (cursor && nT > 0) {
      const g = cursor.geom;
      const cx = g.L + (turns[state.k] - g.t0) / (g.t1 - g.t0) * (g.W - g.L - g.R);
      cursor.setAttribute("x1", cx.toFixed(1));
      cursor.setAttribute("x2", cx.toFixed(1));
    }
  }
  function build(p) {
    built = p;
    rows = {};
    current = null;
    const title = $("pin-title");
    title.textContent = "";
    title.appendChild(el("bdi", null, model.lastName(p) || "(no name)"));
    title.appendChild(document.createTextNode(
      (places[p].id >= 0 ? " #" + places[p].id : "") + " at " +
      fmt2(places[p].x) + ", " + fmt2(places[p].y)));
    const table = $("pin-table");
    const head = table.tHead;
    head.textContent = "";
    const hr = el("tr");
    for (const h of ["Turn", "Owner", "Population", "Industry"]) {
      hr.appendChild(el("th", null, h));
    }
    head.appendChild(hr);
    const body = table.tBodies[0];
    body.textContent = "";
    const frag = document.createDocumentFragment();
    const pops = [], inds = [], owners = [];
    for (const [k, owner, pop, ind] of model.historyOf(p, [P.owner,
      P.population, P.industry])) {
      const tr = el("tr");
      rows[k] = tr;
      tr.dataset.turn = String(turns[k]);
      tr.appendChild(el("td", "num", String(turns[k])));
      const td = el("td");
      td.appendChild(app.raceLabel(owner));
      if (model.changed(k, p)) td.classList.add("changed");
      tr.appendChild(td);
      for (const v of [pop, ind]) {
        const cell = el("td", "num");
        const shown = valueCell(v);
        if (typeof shown === "string") cell.textContent = shown;
        else cell.appendChild(shown);
        tr.appendChild(cell);
      }
      tr.onclick = () => app.setTurn(k);
      frag.appendChild(tr);
      pops.push([turns[k], real(pop)]);
      inds.push([turns[k], real(ind)]);
      owners.push([turns[k], owner]);
    }
    body.appendChild(frag);
    const chart = $("pin-chart");
    chart.textContent = "";
    chart.appendChild(smallChart([["Population", "#4cc9f0", pops, ""],
      ["Industry", "#f72585", inds, "5 3"]], owners));
  }
  // Population and industry over the turns, with the owner of each turn
  // as a band of colours below. The second line is dashed over the first,
  // so that where the two are equal both still show; the key above draws
  // each line as it is drawn.
  function smallChart(series, owners) {
    const W = 300, H = 120, L = 8, R = 8, TOP = 16, B = 26;
    const s = svg("svg", { viewBox: "0 0 " + W + " " + H, class: "pin-chart",
      role: "img", "aria-label": series.map((se) => se[0]).join(" and ") +
        " of the planet, turn by turn, with its owners" });
    let max = 0;
    for (const se of series) {
      for (const pt of se[2]) if (isFinite(pt[1])) max = Math.max(max, pt[1]);
    }
    if (nT === 0) return s;
    const t0 = turns[0], t1 = Math.max(turns[nT - 1], t0 + 1);
    series.forEach((se, i) => {
      const d = pathOf(se[2], (t) => L + (t - t0) / (t1 - t0) * (W - L - R),
        (v) => H - B - (max > 0 ? v / max : 0) * (H - TOP - B), turnIndex);
      const look = { stroke: se[1], fill: "none", "stroke-width": 2 };
      if (se[3]) look["stroke-dasharray"] = se[3];
      const line = svg("path", look);
      line.setAttribute("d", d);
      line.setAttribute("class", "series");
      line.dataset.series = se[0];
      s.appendChild(line);
      const key = svg("g", { class: "key" });
      key.dataset.series = se[0];
      const sample = svg("line", look);
      sample.setAttribute("x1", L + i * 110);
      sample.setAttribute("x2", L + i * 110 + 18);
      sample.setAttribute("y1", 7);
      sample.setAttribute("y2", 7);
      key.appendChild(sample);
      const label = svg("text", { x: L + i * 110 + 22, y: 11, fill: se[1],
        class: "label" });
      label.textContent = se[0];
      key.appendChild(label);
      s.appendChild(key);
    });
    const top = svg("text", { x: W - R, y: 11, class: "label",
      "text-anchor": "end" });
    top.textContent = "top " + real2(max);
    s.appendChild(top);
    const step = (W - L - R) / Math.max(1, t1 - t0);
    for (const o of owners) {
      const x = L + (o[0] - t0) / (t1 - t0) * (W - L - R) - step / 2;
      const band = svg("rect", { x: Math.max(0, x).toFixed(1), y: H - B + 6,
        width: Math.max(1, step).toFixed(1), height: 8,
        fill: o[1] >= 0 ? races[o[1]].colour : NO_OWNER,
        class: "owner-band" });
      const tip = svg("title", {});
      tip.textContent = "turn " + o[0] + ": " + (o[1] >= 0 ?
        races[o[1]].name : "uninhabited");
      band.appendChild(tip);
      s.appendChild(band);
    }
    const cur = svg("line", { x1: 0, x2: 0, y1: TOP, y2: H - B + 14,
      class: "cursor" });
    cur.geom = { L, R, W, t0, t1 };
    cursor = cur;
    s.appendChild(cur);
    return s;
  }
  // The panel is made again at the next draw.
  function reset() {
    built = -1;
  }

  return { draw, reset };
}
