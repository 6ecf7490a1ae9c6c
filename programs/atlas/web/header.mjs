// The page's title and the facts of the history as anninfo tells them.
import { $, el } from "./dom.mjs";
import { missingText, spanText } from "./layout.mjs";

export function showHeader(app) {
  const { model } = app;
  const { nT, nR, nP, turns, player } = model;
  const S = model.summary;
  const title = model.title || model.game || "Galaxy atlas";
  $("title").textContent = title;
  document.title = title;
  const dl = $("facts");
  const NOT_HELD = "not in this form";
  function fact(term, value, id) {
    const group = el("div");
    const dt = el("dt", null, term);
    const dd = el("dd", null);
    if (typeof value === "string") dd.textContent = value;
    else dd.appendChild(value);
    if (id) dd.id = id;
    group.appendChild(dt);
    group.appendChild(dd);
    dl.appendChild(group);
  }
  const turnsHeld = S.turns || { count: nT, first: turns[0],
    last: turns[nT - 1], missing: [] };
  fact("Game", S.game === null ? NOT_HELD : S.game || model.game || "(no name)",
    "fact-game");
  fact("Player's race", player >= 0 ? app.raceLabel(player) :
    nR > 0 ? playerChoice(app) : S.race === null ? NOT_HELD :
      S.race || model.playerName || "(no name)", "fact-player");
  fact("Turns", turnsHeld.count === 0 ? "none" : turnsHeld.count + " (" +
    turnsHeld.first + " to " + turnsHeld.last + ")", "fact-turns");
  fact("Missing turns", missingText(turnsHeld.missing), "fact-missing");
  fact("Races", S.races ? S.races.length + " (" +
    spanText(S.races_per_turn) + " a turn)" : String(nR), "fact-races");
  fact("Planets", S.planets_per_turn ? spanText(S.planets_per_turn) +
    " a turn" : String(nP), "fact-planets");
  fact("Ship types", S.ship_types === null ? NOT_HELD :
    String(model.ships.length), "fact-ships");
  if (typeof S.decimals === "number") {
    const zeros = S.values_read_as_zero || 0;
    fact("Numbers", "at " + (S.decimals === 2 ? "two" : S.decimals) +
      " decimals" + (zeros === 0 ? "" : "; " + zeros +
      (zeros === 1 ? " value shown as \"-\" was read as 0" :
        " values shown as \"-\" were read as 0")), "fact-numbers");
  }
  fact("Read from", (S.description || model.form) +
    (S.files ? " " + S.files : ""), "fact-form");
  if (S.names_read_as) {
    fact("Names", S.names_read_as.replace(/^names /, ""), "fact-names");
  }
}

// Where the form does not name the player's race: a choice of it, kept in
// the page's link.
function playerChoice(app) {
  const { model, state } = app;
  const sel = el("select");
  sel.id = "me-select";
  sel.setAttribute("aria-label", "The player's race");
  const none = el("option", null, "not in this form: choose");
  none.value = "-1";
  sel.appendChild(none);
  model.races.forEach((race, r) => {
    const o = el("option", null, race.name);
    o.value = String(r);
    sel.appendChild(o);
  });
  sel.onchange = () => {
    state.me = Number(sel.value);
    app.update();
  };
  return sel;
}
