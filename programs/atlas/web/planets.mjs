// The Planets view: every planet of the turn, by owner or name, sorted by
// any column.
import { $, el, valueCell } from "./dom.mjs";
import { fieldLabel, fmt2, real } from "./format.mjs";
import { SortTable } from "./table.mjs";

export function planetsView(app) {
  const { model, state } = app;
  const { nT, nP, places, races, turns, planetFields, P } = model;
  const pval = model.pval;
  let table = null;

  function build() {
    const num = (f) => ({ label: fieldLabel(planetFields[f]), num: true,
      lacking: !model.holds("planets", planetFields[f]),
      sort: (p) => real(pval(state.k, p, f)),
      cell: (p) => valueCell(pval(state.k, p, f)) });
    const cols = [
      { label: "Name", sort: (p) => model.planetName(state.k, p),
        cell: (p) => model.planetName(state.k, p) },
      { label: "Number", num: true, lacking: !model.holds("planets", "id"),
        sort: (p) => places[p].id,
        cell: (p) => (places[p].id >= 0 ? String(places[p].id) : "") },
      { label: "X", num: true, sort: (p) => places[p].rx,
        cell: (p) => fmt2(places[p].x) },
      { label: "Y", num: true, sort: (p) => places[p].ry,
        cell: (p) => fmt2(places[p].y) },
      { label: "Owner", sort: (p) => {
        const o = pval(state.k, p, P.owner);
        return o >= 0 ? races[o].name : "";
      }, cell: (p) => app.raceLabel(pval(state.k, p, P.owner)) },
      num(P.size), num(P.population), num(P.industry), num(P.resources),
      { label: "Producing", lacking: !model.holds("planets", "producing"),
        sort: (p) => model.text(pval(state.k, p, P.producing)),
        cell: (p) => model.text(pval(state.k, p, P.producing)) },
      num(P.capital), num(P.materials), num(P.colonists),
    ];
    table = new SortTable($("planets"), cols, (tr, p) => {
      tr.dataset.planet = String(p);
      if (p === state.pin) tr.classList.add("current");
      tr.onclick = () => app.pin(p);
      // pinned from the keyboard too: Tab to the row, Enter or Space
      tr.tabIndex = 0;
      tr.onkeydown = (e) => {
        if (e.key !== "Enter" && e.key !== " ") return;
        e.preventDefault();
        app.pin(p);
      };
    }, { windowed: true });
    const sel = $("owner-filter");
    races.forEach((race, r) => {
      const o = el("option", null, race.name);
      o.value = String(r);
      sel.appendChild(o);
    });
    sel.onchange = () => app.update();
    $("planet-find").oninput = () => app.update();
  }
  function draw() {
    const f = $("owner-filter").value;
    const want = f === "" ? null : Number(f);
    const find = $("planet-find").value.trim().toLowerCase();
    const rows = [];
    const k = state.k;
    for (let p = 0; nT > 0 && p < nP; p++) {
      if (!model.present(k, p)) continue;
      if (want !== null && model.owner(k, p) !== want) continue;
      if (find && model.planetName(k, p).toLowerCase().indexOf(find) < 0) {
        continue;
      }
      rows.push(p);
    }
    table.render(rows);
    $("planet-count").textContent = nT === 0 ? "no turns" :
      rows.length + " planets in turn " + turns[state.k];
  }

  return { build, draw };
}
