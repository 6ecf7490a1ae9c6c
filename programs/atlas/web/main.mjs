// The atlas page: decodes the history embedded as JSON and shows it turn
// by turn. Every text from the history is put in with textContent (or drawn
// on the canvas), never parsed as markup; nothing is fetched.
import { turnControls } from "./controls.mjs";
import { decodeAtlas } from "./decode.mjs";
import { $, raceLabels } from "./dom.mjs";
import { eventLists } from "./eventlist.mjs";
import { deriveEvents } from "./events.mjs";
import { VIEWS, readFragment, writeFragment } from "./fragment.mjs";
import { bindTabs, showTab } from "./keys.mjs";
import { bindCopyLink, showLinkNotes } from "./link.mjs";
import { bindSaveImages } from "./save_image.mjs";
import { showHeader } from "./header.mjs";
import { raceLooks } from "./highlight.mjs";
import { mapView } from "./map.mjs";
import { pinnedView } from "./pinned.mjs";
import { planetsView } from "./planets.mjs";
import { racesView } from "./races.mjs";
import { searchBox } from "./search.mjs";
import { showShips } from "./ships.mjs";

export function startAtlas() {
  let errors = 0;
  window.addEventListener("error", () => {
    errors += 1;
    document.body.dataset.errors = String(errors);
  });

  // The text of the data is left out of the page once read: the model
  // keeps what it needs.
  const source = $("atlas-data");
  const model = decodeAtlas(JSON.parse(source.textContent));
  source.textContent = "";
  const { nT, nP, nR, turns } = model;
  const turnEvents = deriveEvents(model);
  const events = turnEvents.flat();
  const state = {
    k: nT - 1, view: "map", pin: -1, hidden: {}, scale: "linear",
    compare: null, mapAt: null, me: model.player, chosen: [], race: -1,
    lit: -1, land: true,
  };
  const app = { model, state, events, turnEvents,
    ...raceLabels(model.races) };
  const looks = raceLooks(app);
  app.me = looks.me;
  app.colourOf = looks.colourOf;
  app.inColour = looks.inColour;
  app.looksKey = looks.looksKey;
  app.light = looks.light;

  let lastHash = "";
  app.writeHash = () => {
    const h = writeFragment(state, turns, model.places, model.races,
      model.player);
    if (h === lastHash) return;
    lastHash = h;
    try {
      history.replaceState(null, "", h);
    } catch (e) {
      location.hash = h;
    }
  };
  let shown = false;
  app.setTurn = (k) => {
    if (nT === 0) return;
    k = Math.max(0, Math.min(nT - 1, k));
    if (k === state.k && shown) return;
    state.k = k;
    app.update();
  };
  app.pin = (p) => {
    state.pin = p;
    if (p >= 0) state.view = "map";
    app.update();
  };
  app.toggleRace = (r) => {
    if (state.hidden[r]) delete state.hidden[r];
    else state.hidden[r] = true;
    app.update();
  };
  app.showView = (v) => {
    state.view = v;
    app.update();
  };

  const controls = turnControls(app);
  const map = mapView(app);
  app.map = map;
  const pinned = pinnedView(app);
  const racesPart = racesView(app);
  const planets = planetsView(app);
  const lists = eventLists(app);
  const search = searchBox(app);
  app.choose = search.choose;
  // A race lit or no longer lit: the map draws it; the rest is the style
  // sheet's.
  app.lit = () => {
    if (state.view === "map") map.draw();
  };
  // One update for every change.
  let shownView = "";
  app.update = () => {
    looks.recolour();
    controls.show();
    search.draw();
    // (a control is set only where it differs: setting one makes the
    // browser's next change of address far slower)
    const meSelect = $("me-select");
    if (meSelect && meSelect.value !== String(state.me)) {
      meSelect.value = String(state.me);
    }
    const since = state.compare === null ? "" : String(state.compare);
    if ($("since").value !== since) $("since").value = since;
    if ($("land").checked !== state.land) $("land").checked = state.land;
    if (state.view !== shownView) {
      shownView = state.view;
      $("no-turns").hidden = nT > 0 || state.view === "map";
      lists.shown();
      showTab(state.view);
      for (const v of VIEWS) $("view-" + v).hidden = v !== state.view;
    }
    if (state.view === "map") {
      map.draw();
      lists.drawTurn();
      pinned.draw();
      map.drawRaces();
      map.showHover(map.hovered());
    } else if (state.view === "races") {
      racesPart.draw();
    } else if (state.view === "planets") {
      planets.draw();
    } else if (state.view === "events") {
      lists.draw();
    }
    app.writeHash();
    shown = true;
  };

  showHeader(app);
  controls.ticks();
  controls.bind();
  bindTabs(app);
  bindCopyLink();
  bindSaveImages(app);
  search.bind();
  looks.bind();
  for (const t of turns) {
    const o = document.createElement("option");
    o.textContent = "turn " + t;
    o.value = String(t);
    $("since").appendChild(o);
  }
  $("since").onchange = () => {
    const v = $("since").value;
    state.compare = v === "" ? null : Number(v);
    app.update();
  };
  $("land").onchange = () => {
    state.land = $("land").checked;
    app.update();
  };
  window.addEventListener("hashchange", () => {
    if (location.hash === lastHash) return;
    showLinkNotes(readFragment(location.hash, state, turns, model.places,
      model.races));
    pinned.reset();
    lists.reset();
    racesPart.reset();
    map.place();
    app.update();
  });
  racesPart.build();
  planets.build();
  lists.build();
  showShips(app);
  map.legend();
  showLinkNotes(readFragment(location.hash, state, turns, model.places,
    model.races));
  $("view-map").hidden = false;
  map.sizeCanvas();
  map.place();
  map.bind();
  app.update();
  // For the browser tests: where a planet is on the canvas, the boxes of
  // the names drawn on the map, the planets whose centre another disc
  // covers, and the planets ringed as changed or lit.
  window.__atlasLabels = map.labels;
  window.__atlasPlanetPoint = map.planetPoint;
  // and the owner changes the Events view lists, as its lines name them
  window.__atlasOwnerChanges = () => events.filter((e) => e.kind === "owner")
    .map((e) => turns[e.k] + " #" + model.places[e.planet].id + ": " +
      (e.from >= 0 ? model.races[e.from].name : "uninhabited") + " \u2192 " +
      (e.to >= 0 ? model.races[e.to].name : "uninhabited"));
  window.__atlasCovered = map.covered;
  window.__atlasRings = map.rings;
  document.body.dataset.readyMs = String(Math.round(performance.now()));
  document.body.dataset.ready = "1";
  $("status").textContent = nT + " turns, " + nR + " races, " + nP +
    " planets, " + events.length + " events";
}
