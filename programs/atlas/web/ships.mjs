// The Ship types view: every ship type of the history.
import { $ } from "./dom.mjs";
import { fieldLabel, fmt2, real } from "./format.mjs";
import { SortTable } from "./table.mjs";

export function showShips(app) {
  const { model } = app;
  const { races, shipFields, S } = model;
  const num = (f) => ({ label: fieldLabel(shipFields[f]), num: true,
    sort: (s) => real(s[f]), cell: (s) => fmt2(s[f]) });
  const cols = [
    { label: "Owner",
      sort: (s) => (races[s[S.owner]] ? races[s[S.owner]].name : ""),
      cell: (s) => app.raceLabel(s[S.owner]) },
    { label: "Name", sort: (s) => model.text(s[S.name]),
      cell: (s) => model.text(s[S.name]) },
    num(S.drive),
    { label: "Attacks", num: true, sort: (s) => s[S.attacks],
      cell: (s) => String(s[S.attacks]) },
    num(S.weapons), num(S.shields), num(S.cargo),
  ];
  const t = new SortTable($("ships"), cols, null);
  t.render(model.ships);
  const summary = model.summary;
  if (summary.ship_types === null) {
    $("ships-note").textContent = "A " + (summary.description || "history of " +
      "this form") + " holds no ship types.";
    $("ships").hidden = true;
  }
}
