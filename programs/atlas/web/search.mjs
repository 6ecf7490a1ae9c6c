// The search box of every view: a race or a planet by name or number; a
// race found is chosen and lit in every view, a planet found pinned. Beside
// it the races chosen, and one button that shows only the player's race
// and the chosen ones, the rest grey.
import { planetLabel } from "./decode.mjs";
import { $, el } from "./dom.mjs";

// What `query` names: {race} or {planet} (indices), or null. A race's name
// whole, a planet's number ("12" or "#12"), a planet as the page labels it
// ("Home #12"), a planet's name whole; then the first race, and else the
// first planet, whose name begins with it, then holds it; case-blind.
export function findTarget(query, raceNames, planetNames, planetIds,
  planetLabels) {
  const q = query.trim().toLowerCase();
  if (!q) return null;
  const lower = (list) => list.map((n) => String(n).toLowerCase());
  const races = lower(raceNames);
  let i = races.indexOf(q);
  if (i >= 0) return { race: i };
  const number = /^#?([0-9]+)$/.exec(q);
  if (number) {
    i = planetIds.indexOf(Number(number[1]));
    if (i >= 0) return { planet: i };
  }
  i = lower(planetLabels).indexOf(q);
  if (i >= 0) return { planet: i };
  const planets = lower(planetNames);
  i = planets.indexOf(q);
  if (i >= 0) return { planet: i };
  for (const test of [(n) => n.startsWith(q), (n) => n.includes(q)]) {
    i = races.findIndex(test);
    if (i >= 0) return { race: i };
    i = planets.findIndex(test);
    if (i >= 0) return { planet: i };
  }
  return null;
}

export function searchBox(app) {
  const { model, state } = app;
  const { nR, nP, races, places } = model;
  const input = $("find");
  const note = $("find-note");
  let names = null, labels = null;
  function planetNames() {
    if (!names) {
      names = [];
      labels = [];
      const k = model.nT - 1;
      for (let p = 0; p < nP; p++) {
        names.push(model.lastName(p));
        labels.push(k >= 0 ? planetLabel(model, k, p) : "");
      }
    }
    return names;
  }
  // The list the box offers, made when it is first used.
  let offered = false;
  function offer() {
    if (offered) return;
    offered = true;
    planetNames();
    const list = $("find-list");
    const frag = document.createDocumentFragment();
    for (const r of races) frag.appendChild(el("option", null, r.name));
    for (const l of labels) if (l) frag.appendChild(el("option", null, l));
    list.appendChild(frag);
  }
  function find() {
    const q = input.value;
    const t = findTarget(q, races.map((r) => r.name), planetNames(),
      places.map((p) => p.id), labels);
    if (!q.trim()) {
      note.textContent = "";
      return;
    }
    if (!t) {
      note.textContent = "no race or planet named \u201c" + q.trim() +
        "\u201d";
      return;
    }
    note.textContent = "";
    // the text stays, chosen, so that the next search replaces it
    input.select();
    if (t.race !== undefined) {
      choose(t.race);
    } else {
      app.pin(t.planet);
    }
  }
  // Race r chosen: lit in every view, among the rivals shown.
  function choose(r) {
    if (state.chosen.indexOf(r) < 0) state.chosen.push(r);
    state.race = r;
    app.update();
  }
  function unchoose(r) {
    state.chosen = state.chosen.filter((x) => x !== r);
    if (state.race === r) state.race = -1;
    app.update();
  }
  // Only the player's race and the chosen ones, or (pressed again) all.
  function focus() {
    const keep = new Set(state.chosen);
    if (state.me >= 0) keep.add(state.me);
    if (keep.size === 0) {
      note.textContent = "choose a race first (find one, or click its row " +
        "in the standings)";
      return;
    }
    const focused = isFocused(keep);
    state.hidden = {};
    if (!focused) {
      for (let r = 0; r < nR; r++) if (!keep.has(r)) state.hidden[r] = true;
    }
    app.update();
  }
  function isFocused(keep) {
    for (let r = 0; r < nR; r++) {
      if (!!state.hidden[r] === keep.has(r)) return false;
    }
    return true;
  }
  let shownChosen = "";
  function draw() {
    const key = state.chosen.join() + "/" + state.race;
    const keep = new Set(state.chosen);
    if (state.me >= 0) keep.add(state.me);
    const on = keep.size > 0 && isFocused(keep);
    $("focus").setAttribute("aria-pressed", on ? "true" : "false");
    if (key === shownChosen) return;
    shownChosen = key;
    const box = $("chosen");
    box.textContent = "";
    for (const r of state.chosen) {
      const chip = el("span", "chosen" + (r === state.race ? " current" : ""));
      chip.dataset.race = String(r);
      const name = el("button", "chosen-name");
      name.type = "button";
      name.appendChild(app.raceLabel(r));
      name.title = "Light " + races[r].name + " in every view";
      name.onclick = () => {
        state.race = state.race === r ? -1 : r;
        app.update();
      };
      const x = el("button", "chosen-drop", "\u00d7");
      x.type = "button";
      x.setAttribute("aria-label", "Drop " + races[r].name);
      x.onclick = () => unchoose(r);
      chip.appendChild(name);
      chip.appendChild(x);
      box.appendChild(chip);
    }
  }
  function bind() {
    input.addEventListener("focus", offer);
    input.addEventListener("change", find);
    input.addEventListener("keydown", (e) => {
      if (e.key === "Enter") find();
    });
    $("focus").onclick = focus;
  }
  return { bind, draw, choose };
}
