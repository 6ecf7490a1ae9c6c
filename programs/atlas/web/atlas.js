// The atlas page: decodes the history embedded as JSON and shows it turn
// by turn. Every text from the history is put in with textContent (or drawn
// on the canvas), never parsed as markup; nothing is fetched.
"use strict";
(function () {
  var errors = 0;
  window.addEventListener("error", function () {
    errors += 1;
    document.body.dataset.errors = String(errors);
  });

  // ---- numbers -------------------------------------------------------

  // Values of 13 digits and more before the point, or too small to show
  // at two decimals, are shown with three significant digits and a power
  // of ten ("1.5e300"); the data keeps every digit.
  var BIG = 1e12;
  function sci(x) {
    var parts = x.toExponential(2).split("e");
    return parts[0].replace(/\.?0+$/, "") + "e" + parts[1].replace(/^\+/, "");
  }
  // A real (not hundredths) at two decimals, or compact.
  function real2(x) {
    if (!isFinite(x)) return String(x);
    var a = Math.abs(x);
    return a >= BIG || (a > 0 && a < 0.005) ? sci(x) : x.toFixed(2);
  }
  // A text of the data that is a decimal too long to show whole.
  function compactText(v) {
    var m = /^(-?)([0-9]+)\.[0-9]*$/.exec(v);
    if (!m || m[2].length <= 12) return v;
    var x = parseFloat(v);
    if (isFinite(x)) return sci(x);
    // beyond a double: the leading digits and the power of ten
    var d = m[2].replace(/^0+/, "");
    return m[1] + (d.charAt(0) + "." + d.slice(1, 3)).replace(/\.?0+$/, "") +
      "e" + (d.length - 1);
  }
  // A value of the data: whole hundredths, or the text itself.
  function fmt2(v) {
    if (typeof v === "string") return compactText(v);
    if (typeof v === "number" && Math.abs(v) / 100 >= BIG) return sci(v / 100);
    return exact2(v);
  }
  // ... and with every digit.
  function exact2(v) {
    if (typeof v === "string") return v;
    if (v === undefined || v === null || v !== v) return "";
    var neg = v < 0;
    var a = neg ? -v : v;
    var whole = Math.floor(a / 100);
    var frac = a - whole * 100;
    return (neg ? "-" : "") + whole + "." + (frac < 10 ? "0" : "") + frac;
  }
  // A table's cell of a value: its text, and where that is compact, a
  // box with every digit as its title.
  function valueCell(v) {
    var shown = fmt2(v), whole = exact2(v);
    if (shown === whole) return shown;
    var box = el("span", "value", shown);
    box.title = whole;
    return box;
  }
  // The value as a real, for drawing and sorting.
  function real(v) {
    if (typeof v === "string") {
      var x = parseFloat(v);
      return x === x ? x : v.charAt(0) === "-" ? -Infinity : Infinity;
    }
    return v / 100;
  }
  function signed2(v) {
    var text = fmt2(v);
    return v > 0 ? "+" + text : text;
  }
  var RELATIONS = ["P", "W", "-"];
  function relation(code) {
    return RELATIONS[code] || "?";
  }

  // ---- the data ------------------------------------------------------

  var D = JSON.parse(document.getElementById("atlas-data").textContent);
  var names = D.names;
  var colourRe = /^#[0-9a-f]{6}$/;
  var races = D.races.map(function (r, i) {
    return {
      index: i,
      name: names[r[0]],
      colour: colourRe.test(r[1]) ? r[1] : "#777777",
    };
  });
  var nR = races.length;

  // The fields of the rows, found by the names of their columns in the
  // lists the data gives: a place's, a planet row's (in the order of its
  // mask's bits), a race row's and a ship type's.
  function fieldOf(list, name) {
    var i = list.indexOf(name);
    if (i < 0) throw new Error("the atlas data has no field " + name);
    return i;
  }
  function fieldLabel(column) {
    return column.charAt(0).toUpperCase() + column.slice(1);
  }
  var placeFields = D.place_fields;
  var L_ID = fieldOf(placeFields, "id"), L_X = fieldOf(placeFields, "x"),
    L_Y = fieldOf(placeFields, "y");
  var planetFields = D.planet_fields;
  var PF = planetFields.length;
  var P_NAME = fieldOf(planetFields, "name"),
    P_SIZE = fieldOf(planetFields, "size"),
    P_POP = fieldOf(planetFields, "population"),
    P_IND = fieldOf(planetFields, "industry"),
    P_RES = fieldOf(planetFields, "resources"),
    P_PROD = fieldOf(planetFields, "producing"),
    P_CAP = fieldOf(planetFields, "capital"),
    P_MAT = fieldOf(planetFields, "materials"),
    P_COL = fieldOf(planetFields, "colonists"),
    P_OWNER = fieldOf(planetFields, "owner");
  var raceFields = D.race_fields;
  var RF = raceFields.length;
  var R_NAME = fieldOf(raceFields, "name"),
    R_DRIVE = fieldOf(raceFields, "drive"),
    R_WEAPONS = fieldOf(raceFields, "weapons"),
    R_SHIELDS = fieldOf(raceFields, "shields"),
    R_CARGO = fieldOf(raceFields, "cargo"),
    R_POP = fieldOf(raceFields, "population"),
    R_IND = fieldOf(raceFields, "industry"),
    R_PLANETS = fieldOf(raceFields, "planets"),
    R_REL = fieldOf(raceFields, "relation"),
    R_VOTES = fieldOf(raceFields, "votes"),
    R_FULL = fieldOf(raceFields, "full");
  // The tech levels, whose whole steps are events.
  var TECH = [R_DRIVE, R_WEAPONS, R_SHIELDS, R_CARGO];
  var shipFields = D.ship_fields;
  var S_OWNER = fieldOf(shipFields, "owner"),
    S_NAME = fieldOf(shipFields, "name"),
    S_DRIVE = fieldOf(shipFields, "drive"),
    S_ATTACKS = fieldOf(shipFields, "attacks"),
    S_WEAPONS = fieldOf(shipFields, "weapons"),
    S_SHIELDS = fieldOf(shipFields, "shields"),
    S_CARGO = fieldOf(shipFields, "cargo");

  var places = D.places.map(function (p) {
    return { id: p[L_ID], x: p[L_X], y: p[L_Y], rx: real(p[L_X]),
      ry: real(p[L_Y]) };
  });
  var nP = places.length;
  var player = D.player && nR > 0 && races[0].name === D.player ? 0 : -1;
  // The columns the form does not hold: their values are defaults, never
  // shown.
  var lacking = D.lacking || {};
  function holds(table, column) {
    return (lacking[table] || []).indexOf(column) < 0;
  }

  // The turns present, ascending.
  var turnSet = {};
  D.blocks.forEach(function (b) { turnSet[b[0]] = true; });
  var turns = Object.keys(turnSet).map(Number).sort(function (a, b) {
    return a - b;
  });
  var nT = turns.length;
  var turnIndex = {};
  turns.forEach(function (t, k) { turnIndex[t] = k; });

  // Per turn: planet values (NaN where absent), race values, and the texts
  // that are no whole hundredths.
  var T = turns.map(function () {
    var pv = new Float64Array(nP * PF);
    pv.fill(NaN);
    var rv = new Float64Array(nR * RF);
    rv.fill(NaN);
    return {
      pv: pv, rv: rv, pstr: null, rstr: null,
      present: new Uint8Array(nP), race: new Uint8Array(nR),
      held: new Int32Array(nR), changed: new Uint8Array(nP), events: [],
    };
  });

  (function decode() {
    var cur = new Float64Array(nP * PF);
    var curStr = {};
    var strings = 0;  // texts in curStr
    D.blocks.forEach(function (b) {
      var t = T[turnIndex[b[0]]];
      var rows = b[1];
      var i = 0;
      while (i < rows.length) {
        var p = rows[i], mask = rows[i + 1];
        i += 2;
        var base = p * PF;
        for (var f = 0; f < PF; f++) {
          if (mask & (1 << f)) {
            var v = rows[i++];
            if (typeof v === "string") {
              cur[base + f] = NaN;
              curStr[base + f] = v;
              strings += 1;
            } else {
              cur[base + f] = v;
            }
          }
        }
        var pv = t.pv;
        for (f = 0; f < PF; f++) pv[base + f] = cur[base + f];
        if (strings > 0) {
          for (f = 0; f < PF; f++) {
            if (cur[base + f] !== cur[base + f]) {
              t.pstr = t.pstr || {};
              t.pstr[base + f] = curStr[base + f];
            }
          }
        }
        t.present[p] = 1;
      }
      var rr = b[2];
      for (i = 0; i + RF <= rr.length; i += RF) {
        var r = rr[i + R_NAME];
        t.race[r] = 1;
        for (f = 0; f < RF; f++) {
          var x = rr[i + f];
          if (typeof x === "string") {
            t.rv[r * RF + f] = NaN;
            t.rstr = t.rstr || {};
            t.rstr[r * RF + f] = x;
          } else {
            t.rv[r * RF + f] = x;
          }
        }
      }
    });
    T.forEach(function (t) {
      for (var p = 0; p < nP; p++) {
        if (!t.present[p]) continue;
        var o = t.pv[p * PF + P_OWNER];
        if (o >= 0) t.held[o] += 1;
      }
    });
  })();

  // A planet's value in turn k: a number of hundredths, a text, or
  // undefined where the planet is not in that turn.
  function pval(k, p, f) {
    var t = T[k];
    if (!t.present[p]) return undefined;
    var v = t.pv[p * PF + f];
    return v === v ? v : t.pstr[p * PF + f];
  }
  function rval(k, r, f) {
    var t = T[k];
    if (!t.race[r]) return undefined;
    var v = t.rv[r * RF + f];
    return v === v ? v : t.rstr[r * RF + f];
  }
  function text(n) {
    return n >= 0 && n < names.length ? names[n] : "";
  }
  function planetName(k, p) {
    var n = pval(k, p, P_NAME);
    return n === undefined ? lastName(p) : text(n);
  }
  function lastName(p) {
    for (var k = nT - 1; k >= 0; k--) {
      if (T[k].present[p]) return text(T[k].pv[p * PF + P_NAME]);
    }
    return "";
  }
  function planetLabel(k, p) {
    var name = planetName(k, p);
    var id = places[p].id;
    return (name || "(no name)") + (id >= 0 ? " #" + id : "");
  }

  // ---- events --------------------------------------------------------

  var EVENT_KINDS = [
    { key: "owner", label: "owner changes" },
    { key: "appear", label: "races appearing" },
    { key: "vanish", label: "races vanishing" },
    { key: "tech", label: "tech levels" },
  ];
  var events = [];
  (function derive() {
    var lastOwner = new Float64Array(nP).fill(NaN);
    var nTech = TECH.length;
    var lastTech = new Float64Array(nR * nTech).fill(NaN);
    for (var k = 0; k < nT; k++) {
      var t = T[k];
      for (var p = 0; p < nP; p++) {
        if (!t.present[p]) continue;
        var o = t.pv[p * PF + P_OWNER];
        var before = lastOwner[p];
        if (before === before && before !== o) {
          t.changed[p] = 1;
          t.events.push({ kind: "owner", k: k, planet: p, from: before, to: o });
        }
        lastOwner[p] = o;
      }
      if (k > 0) {
        var prev = T[k - 1];
        for (var r = 0; r < nR; r++) {
          if (t.race[r] && !prev.race[r]) {
            t.events.push({ kind: "appear", k: k, race: r });
          } else if (!t.race[r] && prev.race[r]) {
            t.events.push({ kind: "vanish", k: k, race: r });
          }
        }
      }
      for (r = 0; r < nR; r++) {
        if (!t.race[r]) continue;
        for (var j = 0; j < nTech; j++) {
          var v = real(rval(k, r, TECH[j]));
          var was = lastTech[r * nTech + j];
          if (was === was && isFinite(v) && isFinite(was) &&
              Math.floor(v) > Math.floor(was)) {
            t.events.push({ kind: "tech", k: k, race: r, field: TECH[j],
              level: Math.floor(v) });
          }
          lastTech[r * nTech + j] = v;
        }
      }
      Array.prototype.push.apply(events, t.events);
    }
  })();

  // ---- elements ------------------------------------------------------

  function $(id) { return document.getElementById(id); }
  function el(tag, cls, content) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (content !== undefined) e.textContent = content;
    return e;
  }
  var SVG = "http://www.w3.org/2000/svg";
  function svg(tag, attrs) {
    var e = document.createElementNS(SVG, tag);
    for (var a in attrs) e.setAttribute(a, attrs[a]);
    return e;
  }
  function swatch(r) {
    var s = el("span", "swatch");
    if (r >= 0) s.style.background = races[r].colour;
    else s.classList.add("none");
    return s;
  }
  function raceLabel(r) {
    var span = el("span", "race");
    span.appendChild(swatch(r));
    span.appendChild(document.createTextNode(r >= 0 ? races[r].name :
      "uninhabited"));
    if (r >= 0 && r === player) span.classList.add("player");
    return span;
  }

  // ---- state and the fragment ----------------------------------------

  var VIEWS = ["map", "races", "planets", "events", "ships"];
  var state = {
    k: nT - 1, view: "map", pin: -1, hidden: {}, scale: "linear",
    compare: null, mapAt: null,
  };

  function readHash() {
    var h = location.hash.replace(/^#/, "");
    var s = {};
    h.split("&").forEach(function (part) {
      var eq = part.indexOf("=");
      if (eq > 0) s[part.slice(0, eq)] = decodeURIComponent(part.slice(eq + 1));
    });
    if (s.turn !== undefined && nT > 0) state.k = nearestTurn(Number(s.turn));
    if (VIEWS.indexOf(s.view) >= 0) state.view = s.view;
    if (s.pin !== undefined) {
      var p = Number(s.pin);
      state.pin = p >= 0 && p < nP && p === Math.floor(p) ? p : -1;
    }
    if (s.hide !== undefined) {
      state.hidden = {};
      s.hide.split(",").forEach(function (x) {
        var r = Number(x);
        if (x !== "" && r >= 0 && r < nR) state.hidden[r] = true;
      });
    }
    if (s.scale === "log" || s.scale === "share" || s.scale === "linear") {
      state.scale = s.scale;
    }
    if (s.cmp !== undefined) {
      state.compare = turnIndex[Number(s.cmp)] !== undefined ? Number(s.cmp) :
        null;
    }
    // the map's zoom (against "Fit all") and centre
    var z = Number(s.zoom), x = Number(s.x), y = Number(s.y);
    state.mapAt = s.zoom !== undefined && z > 0 && isFinite(z) && isFinite(x) &&
      isFinite(y) && s.x !== "" && s.y !== "" ? { zoom: z, x: x, y: y } : null;
  }
  function nearestTurn(t) {
    if (!(t === t)) return nT - 1;
    var best = 0;
    for (var k = 0; k < nT; k++) {
      if (Math.abs(turns[k] - t) < Math.abs(turns[best] - t)) best = k;
    }
    return best;
  }
  function round(v, places) {
    return String(Number(v.toFixed(places)));
  }
  var lastHash = "";
  function writeHash() {
    var parts = [];
    if (nT > 0) parts.push("turn=" + turns[state.k]);
    parts.push("view=" + state.view);
    if (state.pin >= 0) parts.push("pin=" + state.pin);
    var hidden = Object.keys(state.hidden).filter(function (r) {
      return state.hidden[r];
    });
    if (hidden.length) parts.push("hide=" + hidden.join(","));
    if (state.scale !== "linear") parts.push("scale=" + state.scale);
    if (state.compare !== null) parts.push("cmp=" + state.compare);
    if (state.mapAt) {
      parts.push("zoom=" + round(state.mapAt.zoom, 3) + "&x=" +
        round(state.mapAt.x, 2) + "&y=" + round(state.mapAt.y, 2));
    }
    var h = "#" + parts.join("&");
    if (h === lastHash) return;
    lastHash = h;
    try {
      history.replaceState(null, "", h);
    } catch (e) {
      location.hash = h;
    }
  }

  // ---- header --------------------------------------------------------

  // The runs of missing turns between the turns present, as [first, last].
  function missingTurns() {
    var out = [];
    for (var k = 1; k < nT; k++) {
      if (turns[k] - turns[k - 1] > 1) out.push([turns[k - 1] + 1, turns[k] - 1]);
    }
    return out;
  }
  function gapText(r) {
    return r[0] === r[1] ? "turn " + r[0] + " is missing" :
      "turns " + r[0] + "\u2013" + r[1] + " are missing";
  }
  var missing = missingTurns();
  // The facts of the history as anninfo tells them.
  var S = D.summary || {};
  function spanText(mm) {
    if (!mm) return "";
    return mm.min === mm.max ? String(mm.max) : mm.min + "\u2013" + mm.max;
  }
  function missingText(list) {
    if (!list || !list.length) return "none";
    return list.map(function (r) {
      return r[0] === r[1] ? String(r[0]) : r[0] + "\u2013" + r[1];
    }).join(", ");
  }
  function header() {
    var title = D.title || D.game || "Galaxy atlas";
    $("title").textContent = title;
    document.title = title;
    var dl = $("facts");
    var NOT_HELD = "not in this form";
    function fact(term, value, id) {
      var group = el("div");
      var dt = el("dt", null, term);
      var dd = el("dd", null);
      if (typeof value === "string") dd.textContent = value;
      else dd.appendChild(value);
      if (id) dd.id = id;
      group.appendChild(dt);
      group.appendChild(dd);
      dl.appendChild(group);
    }
    var turnsHeld = S.turns || { count: nT, first: turns[0],
      last: turns[nT - 1], missing: [] };
    fact("Game", S.game === null ? NOT_HELD : S.game || D.game || "(no name)",
      "fact-game");
    fact("Player's race", player >= 0 ? raceLabel(player) :
      S.race === null ? NOT_HELD : S.race || D.player || "(no name)",
      "fact-player");
    fact("Turns", turnsHeld.count === 0 ? "none" : turnsHeld.count + " (" +
      turnsHeld.first + " to " + turnsHeld.last + ")", "fact-turns");
    fact("Missing turns", missingText(turnsHeld.missing), "fact-missing");
    fact("Races", S.races ? S.races.length + " (" +
      spanText(S.races_per_turn) + " a turn)" : String(nR), "fact-races");
    fact("Planets", S.planets_per_turn ? spanText(S.planets_per_turn) +
      " a turn" : String(nP), "fact-planets");
    fact("Ship types", S.ship_types === null ? NOT_HELD :
      String(D.ships.length), "fact-ships");
    if (typeof S.decimals === "number") {
      var zeros = S.values_read_as_zero || 0;
      fact("Numbers", "at " + (S.decimals === 2 ? "two" : S.decimals) +
        " decimals" + (zeros === 0 ? "" : "; " + zeros +
        (zeros === 1 ? " value shown as \"-\" was read as 0" :
          " values shown as \"-\" were read as 0")), "fact-numbers");
    }
    fact("Read from", (S.description || D.form) +
      (S.files ? " " + S.files : ""), "fact-form");
    if (S.names_read_as) {
      fact("Names", S.names_read_as.replace(/^names /, ""), "fact-names");
    }
  }

  // ---- the turn control ----------------------------------------------

  var slider = $("slider");
  function ticks() {
    var box = $("ticks");
    if (nT === 0) return;
    var first = turns[0], last = turns[nT - 1];
    var span = Math.max(1, last - first);
    missing.forEach(function (r) {
      var m = el("span", "missing-turn");
      m.style.left = ((r[0] - first) / span * 100) + "%";
      if (r[1] > r[0]) {
        m.style.width = "calc(" + ((r[1] - r[0]) / span * 100) + "% + 3px)";
      }
      m.title = gapText(r);
      box.appendChild(m);
    });
    slider.max = String(Math.max(0, nT - 1));
  }
  function setTurn(k) {
    if (nT === 0) return;
    k = Math.max(0, Math.min(nT - 1, k));
    if (k === state.k && shown) return;
    state.k = k;
    update();
  }
  var playTimer = null;
  function play(on) {
    if (on === undefined) on = playTimer === null;
    if (playTimer !== null) clearInterval(playTimer);
    playTimer = null;
    if (on) {
      if (state.k >= nT - 1) setTurn(0);
      playTimer = setInterval(function () {
        if (state.k >= nT - 1) play(false);
        else setTurn(state.k + 1);
      }, Number($("speed").value) || 500);
    }
    $("play").textContent = playTimer !== null ? "Pause" : "Play";
    $("play").setAttribute("aria-pressed", playTimer !== null ? "true" :
      "false");
  }
  function controls() {
    $("first").onclick = function () { setTurn(0); };
    $("last").onclick = function () { setTurn(nT - 1); };
    $("prev").onclick = function () { setTurn(state.k - 1); };
    $("next").onclick = function () { setTurn(state.k + 1); };
    $("back10").onclick = function () { setTurn(state.k - 10); };
    $("fwd10").onclick = function () { setTurn(state.k + 10); };
    $("play").onclick = function () { play(); };
    $("speed").onchange = function () {
      if (playTimer !== null) play(true);
    };
    slider.oninput = function () { setTurn(Number(slider.value)); };
    document.addEventListener("keydown", function (e) {
      var tag = e.target && e.target.tagName;
      if (tag === "SELECT" || tag === "TEXTAREA" ||
          (tag === "INPUT" && e.target.type !== "range")) return;
      if (e.altKey || e.ctrlKey || e.metaKey) return;
      var step = { ArrowLeft: -1, ArrowRight: 1, ArrowDown: -10, ArrowUp: 10 };
      if (step[e.key] !== undefined) setTurn(state.k + step[e.key]);
      else if (e.key === "Home") setTurn(0);
      else if (e.key === "End") setTurn(nT - 1);
      else if (e.key === " ") play();
      else if (e.key === "Escape" && state.pin >= 0) pin(-1);
      else if (/^[1-4]$/.test(e.key)) {
        $("speed").selectedIndex = Number(e.key) - 1;
        if (playTimer !== null) play(true);
      }
      else if (state.view === "map" && (e.key === "+" || e.key === "=")) {
        zoomBy(1.5);
      } else if (state.view === "map" && e.key === "-") zoomBy(1 / 1.5);
      else if (state.view === "map" && e.key === "0") {
        fit();
        drawMap();
        writeHash();
      }
      else return;
      e.preventDefault();
    }, true);
    document.querySelectorAll("#tabs button").forEach(function (b) {
      b.onclick = function () { showView(b.dataset.view); };
    });
    window.addEventListener("hashchange", function () {
      if (location.hash === lastHash) return;
      readHash();
      refreshAll();
    });
  }
  function showView(v) {
    state.view = v;
    update();
  }

  // ---- the map -------------------------------------------------------

  var canvas = $("map");
  var ctx = canvas.getContext("2d");
  var view = { cx: 0, cy: 0, scale: 1 };  // world centre, pixels per unit
  var bounds = (function () {
    var b = { x0: Infinity, y0: Infinity, x1: -Infinity, y1: -Infinity };
    places.forEach(function (p) {
      if (!isFinite(p.rx) || !isFinite(p.ry)) return;
      b.x0 = Math.min(b.x0, p.rx); b.x1 = Math.max(b.x1, p.rx);
      b.y0 = Math.min(b.y0, p.ry); b.y1 = Math.max(b.y1, p.ry);
    });
    if (b.x0 > b.x1) b = { x0: 0, y0: 0, x1: 1, y1: 1 };
    return b;
  })();
  var maxSize = 1;
  T.forEach(function (t) {
    for (var p = 0; p < nP; p++) {
      var s = t.pv[p * PF + P_SIZE];
      if (t.present[p] && s > maxSize) maxSize = s;
    }
  });
  var spanWorld = Math.max(bounds.x1 - bounds.x0, bounds.y1 - bounds.y0, 1);
  var cssW = 800, cssH = 600;
  function sizeCanvas() {
    var box = $("mapbox");
    cssW = Math.max(200, box.clientWidth || 800);
    cssH = Math.max(200, Math.min(Math.round(cssW * 0.75),
      Math.round(window.innerHeight * 0.72)));
    var dpr = window.devicePixelRatio || 1;
    canvas.width = Math.round(cssW * dpr);
    canvas.height = Math.round(cssH * dpr);
    canvas.style.width = cssW + "px";
    canvas.style.height = cssH + "px";
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
  }
  function fitScale() {
    var w = Math.max(bounds.x1 - bounds.x0, spanWorld / 50);
    var h = Math.max(bounds.y1 - bounds.y0, spanWorld / 50);
    return Math.min((cssW - 40) / w, (cssH - 40) / h);
  }
  function fit() {
    view.cx = (bounds.x0 + bounds.x1) / 2;
    view.cy = (bounds.y0 + bounds.y1) / 2;
    view.scale = fitScale();
    state.mapAt = null;
  }
  // The map as the fragment has it (after a fit, which it is relative to).
  function placeMap() {
    var at = state.mapAt;
    fit();
    if (!at) return;
    view.scale = Math.max(0.01, Math.min(1e6, fitScale() * at.zoom));
    view.cx = at.x;
    view.cy = at.y;
    state.mapAt = at;
  }
  // After a zoom or a pan: the fragment keeps the map's place.
  var mapHashTimer = null;
  function mapMoved() {
    state.mapAt = { zoom: view.scale / fitScale(), x: view.cx, y: view.cy };
    if (mapHashTimer !== null) clearTimeout(mapHashTimer);
    mapHashTimer = setTimeout(function () {
      mapHashTimer = null;
      writeHash();
    }, 150);
  }
  function sx(x) { return (x - view.cx) * view.scale + cssW / 2; }
  function sy(y) { return (y - view.cy) * view.scale + cssH / 2; }
  function radius(k, p) {
    var s = T[k].pv[p * PF + P_SIZE];
    if (!(s > 0)) s = 0;
    var world = Math.sqrt(s / maxSize) * spanWorld / 60;
    return Math.max(1.5, world * view.scale);
  }
  // Planets of one look are drawn as one path: one fill or stroke per
  // race, not per planet.
  var buckets = [];
  for (var bi = 0; bi <= nR; bi++) buckets.push([]);
  function discs(list, k, extra) {
    ctx.beginPath();
    for (var i = 0; i < list.length; i++) {
      var p = list[i];
      var x = sx(places[p].rx), y = sy(places[p].ry);
      var r = radius(k, p) + extra;
      ctx.moveTo(x + r, y);
      ctx.arc(x, y, r, 0, 2 * Math.PI);
    }
  }
  function drawMap() {
    var k = state.k;
    ctx.fillStyle = "#0d1321";
    ctx.fillRect(0, 0, cssW, cssH);
    var t = nT > 0 ? T[k] : null;
    var none = !t ? "This history holds no turns." :
      t.present.indexOf(1) < 0 ? "Turn " + turns[k] + " holds no planets." : "";
    var note = $("map-note");
    if (note.textContent !== none) note.textContent = none;
    note.hidden = !none;
    if (!t) return;
    var b, p;
    for (b = 0; b <= nR; b++) buckets[b].length = 0;
    var changed = [];
    for (p = 0; p < nP; p++) {
      if (!t.present[p]) continue;
      var x = sx(places[p].rx), y = sy(places[p].ry);
      var r = radius(k, p) + 8;
      if (x < -r || y < -r || x > cssW + r || y > cssH + r) continue;
      var o = t.pv[p * PF + P_OWNER];
      buckets[o >= 0 && o < nR ? o : nR].push(p);
      if (t.changed[p]) changed.push(p);
    }
    if (buckets[nR].length) {
      discs(buckets[nR], k, 0);
      ctx.lineWidth = 1;
      ctx.strokeStyle = "#8a93a6";
      ctx.stroke();
    }
    var faded = [];
    for (b = 0; b < nR; b++) {
      if (b === player || !buckets[b].length) continue;
      if (state.hidden[b]) {
        Array.prototype.push.apply(faded, buckets[b]);
        continue;
      }
      discs(buckets[b], k, 0);
      ctx.fillStyle = races[b].colour;
      ctx.fill();
    }
    if (faded.length) {
      discs(faded, k, 0);
      ctx.fillStyle = "#3a4050";
      ctx.fill();
    }
    if (player >= 0 && buckets[player].length) {
      discs(buckets[player], k, 0);
      ctx.fillStyle = state.hidden[player] ? "#3a4050" : races[player].colour;
      ctx.fill();
      ctx.lineWidth = 2.5;
      ctx.strokeStyle = "#ffffff";
      ctx.stroke();
    }
    if (changed.length) {
      discs(changed, k, 4);
      ctx.lineWidth = 2;
      ctx.strokeStyle = "#ffd23f";
      ctx.setLineDash([3, 2]);
      ctx.stroke();
      ctx.setLineDash([]);
    }
    drawLabels(k);
    if (state.pin >= 0 && state.pin < nP) {
      var q = places[state.pin];
      var px = sx(q.rx), py = sy(q.ry);
      var pr = t.present[state.pin] ? radius(k, state.pin) : 3;
      ctx.beginPath();
      ctx.arc(px, py, pr + 8, 0, 2 * Math.PI);
      ctx.lineWidth = 2;
      ctx.strokeStyle = "#ff4f79";
      ctx.stroke();
    }
  }
  // The planets' names, where fewer than 120 planets are in sight and a
  // name has room: the pinned planet's first, then the player's, then the
  // largest planets'; a name goes right of its disc or else left of it,
  // and is left out where it would touch a name already drawn or cover a
  // planet.
  var labelBoxes = [];
  function drawLabels(k) {
    labelBoxes = [];
    var list = [];
    for (var b = 0; b <= nR; b++) Array.prototype.push.apply(list, buckets[b]);
    if (list.length > 120) return;
    var t = T[k];
    function rank(p) {
      var o = t.pv[p * PF + P_OWNER];
      return p === state.pin ? 2 : o === player && player >= 0 ? 1 : 0;
    }
    list.sort(function (a, c) {
      return rank(c) - rank(a) || radius(k, c) - radius(k, a) || a - c;
    });
    ctx.font = "11px system-ui, sans-serif";
    ctx.fillStyle = "#c9d1e0";
    var H = 13, GAP = 2;
    var discBoxes = list.map(function (p) {
      var r = radius(k, p) + 1;
      return { x: sx(places[p].rx) - r, y: sy(places[p].ry) - r, w: 2 * r,
        h: 2 * r };
    });
    function clear(boxes, x, y, w, gap) {
      for (var i = 0; i < boxes.length; i++) {
        var o = boxes[i];
        if (x < o.x + o.w + gap && o.x < x + w + gap &&
            y < o.y + o.h + gap && o.y < y + H + gap) return false;
      }
      return true;
    }
    function free(x, y, w) {
      return x >= 0 && y >= 0 && x + w <= cssW && y + H <= cssH &&
        clear(labelBoxes, x, y, w, GAP) && clear(discBoxes, x, y, w, 0);
    }
    list.forEach(function (p) {
      var name = planetName(k, p);
      if (!name) return;
      var w = Math.ceil(ctx.measureText(name).width);
      var cx = sx(places[p].rx), cy = sy(places[p].ry);
      // clear of the rings of a pinned planet and of a changed owner
      var r = radius(k, p) + (p === state.pin ? 8 : t.changed[p] ? 4 : 0);
      var y = Math.round(cy - H / 2);
      var x = cx + r + 3;
      if (!free(x, y, w)) {
        x = cx - r - 3 - w;
        if (!free(x, y, w)) return;
      }
      labelBoxes.push({ x: x, y: y, w: w, h: H, planet: p });
      ctx.fillText(name, x, y + 10);
    });
  }
  function planetAt(mx, my) {
    var k = state.k, t = T[k];
    var best = -1, bestD = Infinity;
    if (nT === 0) return -1;
    for (var p = 0; p < nP; p++) {
      if (!t.present[p]) continue;
      var dx = sx(places[p].rx) - mx, dy = sy(places[p].ry) - my;
      var d = Math.sqrt(dx * dx + dy * dy);
      var r = radius(k, p) + 4;
      if (d <= r && d < bestD) { best = p; bestD = d; }
    }
    return best;
  }
  function planetFacts(k, p) {
    var owner = pval(k, p, P_OWNER);
    return [
      ["Planet", planetLabel(k, p)],
      ["Position", fmt2(places[p].x) + ", " + fmt2(places[p].y)],
      ["Owner", owner >= 0 ? races[owner].name : "uninhabited"],
      ["Size", fmt2(pval(k, p, P_SIZE))],
      ["Population", fmt2(pval(k, p, P_POP))],
      ["Industry", fmt2(pval(k, p, P_IND))],
      ["Resources", fmt2(pval(k, p, P_RES))],
      ["Producing", text(pval(k, p, P_PROD))],
      ["Capital", fmt2(pval(k, p, P_CAP))],
      ["Materials", fmt2(pval(k, p, P_MAT))],
      ["Colonists", fmt2(pval(k, p, P_COL))],
    ].filter(function (f) {
      return holds("planets", f[0].toLowerCase());
    });
  }
  var hovered = -1;
  function showHover(p) {
    hovered = p;
    var box = $("hover");
    box.textContent = "";
    if (p < 0 && state.pin >= 0 && state.pin < nP && nT > 0 &&
        T[state.k].present[state.pin]) {
      p = state.pin;  // the pinned planet's values in this turn
    }
    if (p < 0) {
      box.appendChild(el("p", "hint",
        "Point at a planet for its values; click it to pin it."));
      return;
    }
    var dl = el("dl", "planet-facts");
    planetFacts(state.k, p).forEach(function (f) {
      dl.appendChild(el("dt", null, f[0]));
      dl.appendChild(el("dd", null, f[1]));
    });
    box.appendChild(dl);
  }
  function mapEvents() {
    var drag = null;
    // One pointer drags (or, unmoved, pins); two pinch to zoom.
    var pointers = {};
    var pinch = null;
    function pinchOf() {
      var ids = Object.keys(pointers);
      var a = pointers[ids[0]], b = pointers[ids[1]];
      var rect = canvas.getBoundingClientRect();
      return { d: Math.max(1, Math.hypot(a.x - b.x, a.y - b.y)),
        mx: (a.x + b.x) / 2 - rect.left, my: (a.y + b.y) / 2 - rect.top };
    }
    canvas.addEventListener("pointerdown", function (e) {
      pointers[e.pointerId] = { x: e.clientX, y: e.clientY };
      if (Object.keys(pointers).length === 2) {
        drag = null;
        pinch = pinchOf();
        return;
      }
      drag = { x: e.clientX, y: e.clientY, cx: view.cx, cy: view.cy,
        moved: false };
    });
    window.addEventListener("pointermove", function (e) {
      if (pointers[e.pointerId]) {
        pointers[e.pointerId] = { x: e.clientX, y: e.clientY };
      }
      if (pinch && Object.keys(pointers).length === 2) {
        var now = pinchOf();
        zoomBy(now.d / pinch.d, now.mx, now.my);
        pinch = now;
        return;
      }
      if (drag) {
        var dx = e.clientX - drag.x, dy = e.clientY - drag.y;
        if (Math.abs(dx) + Math.abs(dy) > 3) drag.moved = true;
        if (drag.moved) {
          view.cx = drag.cx - dx / view.scale;
          view.cy = drag.cy - dy / view.scale;
          drawMap();
          mapMoved();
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
      var moved = drag.moved;
      drag = null;
      if (moved || e.target !== canvas) return;
      var rect = canvas.getBoundingClientRect();
      var p = planetAt(e.clientX - rect.left, e.clientY - rect.top);
      if (p >= 0) pin(p);
    }
    window.addEventListener("pointerup", pointerEnd);
    window.addEventListener("pointercancel", pointerEnd);
    canvas.addEventListener("mousemove", function (e) {
      if (drag && drag.moved) return;
      var rect = canvas.getBoundingClientRect();
      var p = planetAt(e.clientX - rect.left, e.clientY - rect.top);
      canvas.style.cursor = p >= 0 ? "pointer" : "grab";
      showHover(p);
      var tip = $("tip");
      if (p >= 0) {
        tip.textContent = planetLabel(state.k, p);
        tip.style.left = (e.clientX - rect.left + 14) + "px";
        tip.style.top = (e.clientY - rect.top + 10) + "px";
        tip.hidden = false;
      } else {
        tip.hidden = true;
      }
    });
    canvas.addEventListener("mouseleave", function () {
      $("tip").hidden = true;
      showHover(-1);
    });
    canvas.addEventListener("wheel", function (e) {
      e.preventDefault();
      var rect = canvas.getBoundingClientRect();
      zoomBy(Math.exp(-e.deltaY * 0.0015), e.clientX - rect.left,
        e.clientY - rect.top);
    }, { passive: false });
    $("fit").onclick = function () { fit(); drawMap(); writeHash(); };
    $("zoom-in").onclick = function () { zoomBy(1.5); };
    $("zoom-out").onclick = function () { zoomBy(1 / 1.5); };
    $("unpin").onclick = function () { pin(-1); };
    window.addEventListener("resize", function () {
      sizeCanvas();
      placeMap();
      drawMap();
    });
  }
  // Zooms about a point of the canvas (its centre by default).
  function zoomBy(factor, mx, my) {
    if (mx === undefined) { mx = cssW / 2; my = cssH / 2; }
    var wx = (mx - cssW / 2) / view.scale + view.cx;
    var wy = (my - cssH / 2) / view.scale + view.cy;
    view.scale = Math.max(0.01, Math.min(1e6, view.scale * factor));
    view.cx = wx - (mx - cssW / 2) / view.scale;
    view.cy = wy - (my - cssH / 2) / view.scale;
    drawMap();
    mapMoved();
  }
  // The races of the turn with the planets each holds, largest first; a
  // click hides a race on the map and in the charts, or shows it again.
  function drawMapRaces() {
    var box = $("map-races");
    box.textContent = "";
    if (nT === 0) return;
    var t = T[state.k];
    var list = [];
    for (var r = 0; r < nR; r++) {
      if (t.race[r] || t.held[r] > 0) list.push(r);
    }
    list.sort(function (a, b) {
      return (b === player) - (a === player) || t.held[b] - t.held[a] || a - b;
    });
    var frag = document.createDocumentFragment();
    [["Show all", function () { state.hidden = {}; }],
      ["Hide all", function () {
        for (var h = 0; h < nR; h++) state.hidden[h] = true;
      }]].forEach(function (a, i) {
      var all = el("button", "map-race " + (i ? "map-none" : "map-all"), a[0]);
      all.type = "button";
      all.onclick = function () { a[1](); update(); };
      frag.appendChild(all);
    });
    list.forEach(function (r) {
      var b = el("button", "map-race" + (state.hidden[r] ? " off" : ""));
      b.type = "button";
      b.dataset.race = String(r);
      b.setAttribute("aria-pressed", state.hidden[r] ? "false" : "true");
      b.appendChild(raceLabel(r));
      b.appendChild(el("span", "held", String(t.held[r])));
      b.onclick = function () { toggleRace(r); };
      frag.appendChild(b);
    });
    box.appendChild(frag);
  }
  function toggleRace(r) {
    if (state.hidden[r]) delete state.hidden[r];
    else state.hidden[r] = true;
    update();
  }
  function mapLegend() {
    var box = $("maplegend");
    var items = [["filled", "inhabited (owner's colour)"],
      ["hollow", "uninhabited"], ["changed", "changed owner this turn"],
      ["pinned", "pinned"]];
    if (player >= 0) items.unshift(["mine", "the player's race"]);
    items.forEach(function (it) {
      var s = el("span", "key " + it[0]);
      box.appendChild(s);
      box.appendChild(document.createTextNode(it[1] + " "));
    });
  }

  // ---- the pinned planet ---------------------------------------------

  function pin(p) {
    state.pin = p;
    if (p >= 0) state.view = "map";
    update();
  }
  // The pinned planet's panel is made when the pin changes; a step only
  // moves its marks.
  var pinnedBuilt = -1, pinRows = {}, pinCursor = null, pinCurrent = null;
  function drawPinned() {
    var box = $("pinned");
    var p = state.pin;
    if (p < 0 || p >= nP) {
      box.hidden = true;
      pinnedBuilt = -1;
      return;
    }
    box.hidden = false;
    if (pinnedBuilt !== p) buildPinned(p);
    if (pinCurrent) pinCurrent.classList.remove("current");
    pinCurrent = pinRows[state.k] || null;
    if (pinCurrent) {
      pinCurrent.classList.add("current");
      // keep the turn's row in sight in its own scroll box
      var scroller = $("pin-history");
      var top = pinCurrent.offsetTop, h = scroller.clientHeight;
      if (h > 0 && scroller.scrollHeight > h &&
          (top < scroller.scrollTop + 20 || top > scroller.scrollTop + h - 30)) {
        scroller.scrollTop = Math.max(0, top - h / 2);
      }
    }
    if (pinCursor && nT > 0) {
      var g = pinCursor.geom;
      var cx = g.L + (turns[state.k] - g.t0) / (g.t1 - g.t0) * (g.W - g.L - g.R);
      pinCursor.setAttribute("x1", cx.toFixed(1));
      pinCursor.setAttribute("x2", cx.toFixed(1));
    }
  }
  function buildPinned(p) {
    pinnedBuilt = p;
    pinRows = {};
    pinCurrent = null;
    $("pin-title").textContent = lastName(p) +
      (places[p].id >= 0 ? " #" + places[p].id : "") + " at " +
      fmt2(places[p].x) + ", " + fmt2(places[p].y);
    var table = $("pin-table");
    var head = table.tHead;
    head.textContent = "";
    var hr = el("tr");
    ["Turn", "Owner", "Population", "Industry"].forEach(function (h) {
      hr.appendChild(el("th", null, h));
    });
    head.appendChild(hr);
    var body = table.tBodies[0];
    body.textContent = "";
    var frag = document.createDocumentFragment();
    var pops = [], inds = [], owners = [];
    for (var k = 0; k < nT; k++) {
      if (!T[k].present[p]) continue;
      var tr = el("tr");
      pinRows[k] = tr;
      tr.dataset.turn = String(turns[k]);
      tr.appendChild(el("td", "num", String(turns[k])));
      var td = el("td");
      td.appendChild(raceLabel(pval(k, p, P_OWNER)));
      if (T[k].changed[p]) td.classList.add("changed");
      tr.appendChild(td);
      [P_POP, P_IND].forEach(function (f) {
        var cell = el("td", "num");
        var v = valueCell(pval(k, p, f));
        if (typeof v === "string") cell.textContent = v;
        else cell.appendChild(v);
        tr.appendChild(cell);
      });
      (function (kk) { tr.onclick = function () { setTurn(kk); }; })(k);
      frag.appendChild(tr);
      pops.push([turns[k], real(pval(k, p, P_POP))]);
      inds.push([turns[k], real(pval(k, p, P_IND))]);
      owners.push([turns[k], pval(k, p, P_OWNER)]);
    }
    body.appendChild(frag);
    var chart = $("pin-chart");
    chart.textContent = "";
    chart.appendChild(smallChart([["Population", "#4cc9f0", pops, ""],
      ["Industry", "#f72585", inds, "5 3"]], owners));
  }
  // Population and industry over the turns, with the owner of each turn
  // as a band of colours below. The second line is dashed over the first,
  // so that where the two are equal both still show; the key above draws
  // each line as it is drawn.
  function smallChart(series, owners) {
    var W = 300, H = 120, L = 8, R = 8, TOP = 16, B = 26;
    var s = svg("svg", { viewBox: "0 0 " + W + " " + H, class: "pin-chart",
      role: "img" });
    var max = 0;
    series.forEach(function (se) {
      se[2].forEach(function (pt) { if (isFinite(pt[1])) max = Math.max(max, pt[1]); });
    });
    if (nT === 0) return s;
    var t0 = turns[0], t1 = Math.max(turns[nT - 1], t0 + 1);
    series.forEach(function (se, i) {
      var d = pathOf(se[2], function (t) {
        return L + (t - t0) / (t1 - t0) * (W - L - R);
      }, function (v) {
        return H - B - (max > 0 ? v / max : 0) * (H - TOP - B);
      });
      var look = { stroke: se[1], fill: "none", "stroke-width": 2 };
      if (se[3]) look["stroke-dasharray"] = se[3];
      var line = svg("path", look);
      line.setAttribute("d", d);
      line.setAttribute("class", "series");
      line.dataset.series = se[0];
      s.appendChild(line);
      var key = svg("g", { class: "key" });
      key.dataset.series = se[0];
      var sample = svg("line", look);
      sample.setAttribute("x1", L + i * 110);
      sample.setAttribute("x2", L + i * 110 + 18);
      sample.setAttribute("y1", 7);
      sample.setAttribute("y2", 7);
      key.appendChild(sample);
      var label = svg("text", { x: L + i * 110 + 22, y: 11, fill: se[1],
        class: "label" });
      label.textContent = se[0];
      key.appendChild(label);
      s.appendChild(key);
    });
    var top = svg("text", { x: W - R, y: 11, class: "label",
      "text-anchor": "end" });
    top.textContent = "top " + real2(max);
    s.appendChild(top);
    var step = (W - L - R) / Math.max(1, t1 - t0);
    owners.forEach(function (o) {
      var x = L + (o[0] - t0) / (t1 - t0) * (W - L - R) - step / 2;
      var band = svg("rect", { x: Math.max(0, x).toFixed(1), y: H - B + 6,
        width: Math.max(1, step).toFixed(1), height: 8,
        fill: o[1] >= 0 ? races[o[1]].colour : "#dde1e8",
        class: "owner-band" });
      var tip = svg("title", {});
      tip.textContent = "turn " + o[0] + ": " + (o[1] >= 0 ?
        races[o[1]].name : "uninhabited");
      band.appendChild(tip);
      s.appendChild(band);
    });
    var cur = svg("line", { x1: 0, x2: 0, y1: TOP, y2: H - B + 14,
      class: "cursor" });
    cur.geom = { L: L, R: R, W: W, t0: t0, t1: t1 };
    pinCursor = cur;
    s.appendChild(cur);
    return s;
  }
  // An SVG path through the points, broken where a turn is missing or a
  // value is not drawable.
  function pathOf(points, X, Y) {
    var d = "";
    var prevT = null;
    points.forEach(function (pt) {
      var y = Y(pt[1]);
      if (!isFinite(y)) { prevT = null; return; }
      var joined = prevT !== null && turnIndex[pt[0]] === turnIndex[prevT] + 1;
      d += (joined ? "L" : "M") + X(pt[0]).toFixed(1) + " " + y.toFixed(1);
      prevT = pt[0];
    });
    return d || "M0 0";
  }

  // ---- sortable tables -----------------------------------------------

  // columns: {label, num, sort(row) -> value, cell(row) -> text or node}
  function SortTable(table, columns, onRow) {
    columns = columns.filter(function (c) { return !c.lacking; });
    this.table = table;
    this.columns = columns;
    this.sortCol = -1;
    this.desc = false;
    this.onRow = onRow;
    this.limit = Infinity;
    var self = this;
    var tr = el("tr");
    columns.forEach(function (c, i) {
      var th = el("th", c.num ? "num" : null, c.label);
      th.tabIndex = 0;
      th.setAttribute("aria-sort", "none");
      th.onclick = function () { self.sortBy(i); };
      th.onkeydown = function (e) {
        if (e.key === "Enter") self.sortBy(i);
      };
      tr.appendChild(th);
    });
    table.tHead.textContent = "";
    table.tHead.appendChild(tr);
  }
  SortTable.prototype.sortBy = function (i) {
    if (this.sortCol === i) this.desc = !this.desc;
    else { this.sortCol = i; this.desc = !!this.columns[i].num; }
    var ths = this.table.tHead.rows[0].cells;
    for (var j = 0; j < ths.length; j++) {
      ths[j].setAttribute("aria-sort", j !== i ? "none" :
        this.desc ? "descending" : "ascending");
    }
    this.render(this.rows);
  };
  SortTable.prototype.render = function (rows) {
    this.rows = rows;
    var list = rows.slice();
    var c = this.columns[this.sortCol];
    if (c) {
      var keys = new Map();
      list.forEach(function (r) { keys.set(r, c.sort(r)); });
      var dir = this.desc ? -1 : 1;
      list.sort(function (a, b) {
        var x = keys.get(a), y = keys.get(b);
        var ax = x === undefined || x !== x, by = y === undefined || y !== y;
        if (ax || by) return ax === by ? 0 : ax ? 1 : -1;
        if (typeof x === "string" || typeof y === "string") {
          return dir * String(x).localeCompare(String(y));
        }
        return dir * (x < y ? -1 : x > y ? 1 : 0);
      });
    }
    var body = this.table.tBodies[0];
    var cols = this.columns, onRow = this.onRow;
    var self = this;
    var more = list.length - this.limit;
    if (more > 0) list = list.slice(0, this.limit);
    // The rows already there are kept and only the cells whose text
    // changed are set again: a step redraws little.
    var stale = body.querySelector("tr.more-rows");
    if (stale) stale.remove();
    var old = body.rows;
    var frag = document.createDocumentFragment();
    list.forEach(function (r, i) {
      var tr = i < old.length ? old[i] : null;
      var fresh = !tr;
      if (fresh) tr = el("tr");
      cols.forEach(function (col, c) {
        var v = col.cell(r);
        var node = v !== null && typeof v === "object";
        var text = node ? v.textContent : v === undefined ? "" : String(v);
        var td = fresh ? null : tr.cells[c];
        if (!td) {
          td = el("td", col.num ? "num" : null);
          tr.appendChild(td);
        } else if (td.__text === text && td.__node === node) {
          return;
        }
        td.__text = text;
        td.__node = node;
        if (node) {
          td.textContent = "";
          td.appendChild(v);
        } else {
          td.textContent = text;
        }
      });
      tr.className = "";
      if (onRow) onRow(tr, r);
      if (fresh) frag.appendChild(tr);
    });
    while (body.rows.length > list.length) body.deleteRow(body.rows.length - 1);
    body.appendChild(frag);
    if (more > 0) {
      // A long table shows its first rows: a step stays quick.
      var tr = el("tr", "more-rows");
      var td = el("td");
      td.colSpan = cols.length;
      var b = el("button", "show-all", "Show all " + (list.length + more) +
        " rows (" + more + " more)");
      b.type = "button";
      b.onclick = function (e) {
        e.stopPropagation();
        self.limit = Infinity;
        self.render(self.rows);
      };
      td.appendChild(b);
      tr.appendChild(td);
      body.appendChild(tr);
    }
  };

  // ---- races: standings and charts -----------------------------------

  function compareIndex() {
    if (state.compare !== null && turnIndex[state.compare] !== undefined) {
      return turnIndex[state.compare];
    }
    return state.k - 1;
  }
  function valueAndChange(f, money) {
    return function (r) {
      var k = state.k, c = compareIndex();
      var v = rval(k, r, f);
      var span = el("span", null);
      var shown = el("span", "value", money ? fmt2(v) : String(v));
      if (money && shown.textContent !== exact2(v)) shown.title = exact2(v);
      span.appendChild(shown);
      var w = c >= 0 ? rval(c, r, f) : undefined;
      if (typeof v === "number" && typeof w === "number") {
        var d = v - w;
        var dt = el("span", "delta" + (d > 0 ? " up" : d < 0 ? " down" : ""),
          money ? signed2(d) : (d > 0 ? "+" : "") + d);
        span.appendChild(dt);
      }
      return span;
    };
  }
  var standings = null;
  function buildStandings() {
    var cols = [{
      label: "Race", sort: function (r) { return races[r].name; },
      cell: function (r) { return raceLabel(r); },
    }];
    var reals = [R_DRIVE, R_WEAPONS, R_SHIELDS, R_CARGO, R_POP, R_IND];
    reals.forEach(function (f) {
      cols.push({ label: fieldLabel(raceFields[f]), num: true,
        sort: function (r) { return real(rval(state.k, r, f)); },
        cell: valueAndChange(f, true) });
    });
    cols.push({ label: "Planets", num: true,
      sort: function (r) { return rval(state.k, r, R_PLANETS); },
      cell: valueAndChange(R_PLANETS, false) });
    cols.push({ label: "Rel", lacking: !holds("races", "relation"),
      sort: function (r) {
      return relation(rval(state.k, r, R_REL));
    }, cell: function (r) { return relation(rval(state.k, r, R_REL)); } });
    cols.push({ label: "Votes", num: true,
      sort: function (r) { return real(rval(state.k, r, R_VOTES)); },
      cell: valueAndChange(R_VOTES, true) });
    cols.push({ label: "Full", lacking: !holds("races", "full"),
      sort: function (r) {
      return rval(state.k, r, R_FULL);
    }, cell: function (r) { return rval(state.k, r, R_FULL) ? "yes" : "no"; } });
    cols.push({ label: "Held", num: true,
      sort: function (r) { return T[state.k].held[r]; },
      cell: function (r) { return String(T[state.k].held[r]); } });
    standings = new SortTable($("standings"), cols, function (tr, r) {
      tr.dataset.race = String(r);
      if (state.hidden[r]) tr.classList.add("hidden-race");
      if (r === player) tr.classList.add("player");
    });
    var sel = $("compare");
    turns.forEach(function (t) {
      var o = el("option", null, "turn " + t);
      o.value = String(t);
      sel.appendChild(o);
    });
    sel.onchange = function () {
      state.compare = sel.value === "" ? null : Number(sel.value);
      update();
    };
    $("scale").onchange = function () {
      state.scale = $("scale").value;
      chartsBuilt = "";
      update();
    };
  }
  function drawStandings() {
    var rows = [];
    for (var r = 0; r < nR; r++) if (T[state.k] && T[state.k].race[r]) rows.push(r);
    standings.render(rows);
    $("compare").value = state.compare === null ? "" : String(state.compare);
    $("scale").value = state.scale;
  }

  var spans = {};
  (S.races || []).forEach(function (r) { spans[r.name] = r; });
  function buildLegend() {
    var box = $("legend");
    box.textContent = "";
    var all = el("button", "legend-all", "Show all");
    all.type = "button";
    all.onclick = function () { state.hidden = {}; update(); };
    var none = el("button", "legend-none", "Hide all");
    none.type = "button";
    none.onclick = function () {
      for (var r = 0; r < nR; r++) state.hidden[r] = true;
      update();
    };
    box.appendChild(all);
    box.appendChild(none);
    races.forEach(function (race, r) {
      var b = el("button", "legend-entry");
      b.type = "button";
      b.dataset.race = String(r);
      b.appendChild(raceLabel(r));
      b.onclick = function () { toggleRace(r); };
      var seen = spans[race.name];
      if (seen) {
        b.title = "in turns " + seen.first + " to " + seen.last + " (" +
          seen.turns + (seen.turns === 1 ? " turn)" : " turns)");
      }
      box.appendChild(b);
    });
  }
  function drawLegend() {
    document.querySelectorAll("#legend .legend-entry").forEach(function (b) {
      var hidden = !!state.hidden[Number(b.dataset.race)];
      b.setAttribute("aria-pressed", hidden ? "false" : "true");
      b.classList.toggle("off", hidden);
    });
  }

  var CHARTS = [R_DRIVE, R_WEAPONS, R_SHIELDS, R_CARGO, R_POP, R_IND,
    R_PLANETS, R_VOTES];
  var chartsBuilt = "";
  var cursors = [];
  var chartGeom = null;
  function buildCharts() {
    var box = $("charts");
    box.textContent = "";
    cursors = [];
    if (nT === 0) return;
    var W = 420, H = 200, L = 62, R = 10, TOP = 22, B = 22;
    var t0 = turns[0], t1 = Math.max(turns[nT - 1], t0 + 1);
    chartGeom = { L: L, R: R, W: W, t0: t0, t1: t1 };
    function X(t) { return L + (t - t0) / (t1 - t0) * (W - L - R); }
    CHARTS.forEach(function (f) {
      var series = [];
      var totals = new Float64Array(nT);
      for (var r = 0; r < nR; r++) {
        var pts = [];
        for (var k = 0; k < nT; k++) {
          var v = rval(k, r, f);
          if (v === undefined) continue;
          var x = f === R_PLANETS ? v : real(v);
          pts.push([turns[k], x]);
          if (isFinite(x) && x > 0) totals[k] += x;
        }
        series.push(pts);
      }
      if (state.scale === "share") {
        series = series.map(function (pts) {
          return pts.map(function (pt) {
            var tot = totals[turnIndex[pt[0]]];
            return [pt[0], tot > 0 && pt[1] > 0 ? pt[1] / tot * 100 : 0];
          });
        });
      }
      var lo = Infinity, hi = -Infinity;
      series.forEach(function (pts) {
        pts.forEach(function (pt) {
          var v = pt[1];
          if (!isFinite(v) || (state.scale === "log" && v <= 0)) return;
          lo = Math.min(lo, v);
          hi = Math.max(hi, v);
        });
      });
      if (!(lo <= hi)) { lo = 0; hi = 1; }
      var log = state.scale === "log";
      if (!log) lo = Math.min(0, lo);
      if (log) { lo = Math.log10(lo); hi = Math.log10(hi); }
      if (hi - lo < 1e-9) hi = lo + 1;
      function Y(v) {
        if (log) {
          if (!(v > 0)) return NaN;
          v = Math.log10(v);
        }
        return TOP + (1 - (v - lo) / (hi - lo)) * (H - TOP - B);
      }
      var fig = el("figure", "chart");
      fig.dataset.field = fieldLabel(raceFields[f]);
      var s = svg("svg", { viewBox: "0 0 " + W + " " + H, role: "img" });
      var title = svg("text", { x: L, y: 15, class: "title" });
      title.textContent = fig.dataset.field + (state.scale === "share" ?
        " (% of all races)" : log ? " (log scale)" : "");
      s.appendChild(title);
      s.appendChild(svg("rect", { x: L, y: TOP, width: W - L - R,
        height: H - TOP - B, class: "frame" }));
      function yLabel(v, y) {
        var t = svg("text", { x: L - 4, y: y + 4, class: "axis",
          "text-anchor": "end" });
        t.textContent = v;
        s.appendChild(t);
      }
      var top = log ? Math.pow(10, hi) : hi, bottom = log ? Math.pow(10, lo) : lo;
      var unit = state.scale === "share" ? "%" : "";
      yLabel((f === R_PLANETS && !log && state.scale !== "share" ?
        String(Math.round(top)) : real2(top)) + unit, TOP);
      yLabel((f === R_PLANETS && !log && state.scale !== "share" ?
        String(Math.round(bottom)) : real2(bottom)) + unit, H - B);
      [[t0, "start"], [turns[nT - 1], "end"]].forEach(function (a) {
        var t = svg("text", { x: X(a[0]), y: H - 6, class: "axis",
          "text-anchor": a[1] });
        t.textContent = "turn " + a[0];
        s.appendChild(t);
      });
      var order = [];
      for (r = 0; r < nR; r++) if (r !== player) order.push(r);
      if (player >= 0) order.push(player);
      order.forEach(function (r2) {
        var path = svg("path", { d: pathOf(series[r2], X, Y),
          stroke: races[r2].colour, class: "line" + (r2 === player ?
            " player" : "") });
        path.dataset.race = String(r2);
        var tip = svg("title", {});
        tip.textContent = races[r2].name;
        path.appendChild(tip);
        s.appendChild(path);
      });
      var cur = svg("line", { y1: TOP, y2: H - B, class: "cursor" });
      s.appendChild(cur);
      cursors.push(cur);
      var readout = svg("text", { x: W - R, y: 15, class: "readout",
        "text-anchor": "end" });
      s.appendChild(readout);
      chartPointer(s, series, X, Y, readout, f);
      fig.appendChild(s);
      box.appendChild(fig);
    });
  }
  // Pointing at a chart names the race whose line is nearest and its value
  // in that turn; a click goes to the turn.
  function chartPointer(s, series, X, Y, readout, f) {
    function at(e) {
      var m = s.getScreenCTM();
      if (!m) return null;
      var pt = s.createSVGPoint();
      pt.x = e.clientX;
      pt.y = e.clientY;
      pt = pt.matrixTransform(m.inverse());
      var k = 0;
      for (var i = 1; i < nT; i++) {
        if (Math.abs(X(turns[i]) - pt.x) < Math.abs(X(turns[k]) - pt.x)) k = i;
      }
      var best = -1, bestD = Infinity, value = null;
      series.forEach(function (pts, r) {
        if (state.hidden[r]) return;
        for (var j = 0; j < pts.length; j++) {
          if (pts[j][0] !== turns[k]) continue;
          var d = Math.abs(Y(pts[j][1]) - pt.y);
          if (d < bestD) { best = r; bestD = d; value = pts[j][1]; }
        }
      });
      return { k: k, race: best, value: value };
    }
    s.addEventListener("pointermove", function (e) {
      var a = at(e);
      if (!a || a.race < 0) { readout.textContent = ""; return; }
      var v = state.scale === "share" ? real2(a.value) + "%" :
        f === R_PLANETS ? String(a.value) : real2(a.value);
      readout.textContent = races[a.race].name + ": " + v + " (turn " +
        turns[a.k] + ")";
    });
    s.addEventListener("pointerleave", function () {
      readout.textContent = "";
    });
    s.addEventListener("click", function (e) {
      var a = at(e);
      if (a) setTurn(a.k);
    });
  }
  function drawCharts() {
    var key = state.scale;
    if (chartsBuilt !== key) {
      buildCharts();
      chartsBuilt = key;
    }
    document.querySelectorAll("#charts path.line").forEach(function (p) {
      p.style.display = state.hidden[Number(p.dataset.race)] ? "none" : "";
    });
    if (!chartGeom) return;
    var g = chartGeom;
    var x = g.L + (turns[state.k] - g.t0) / (g.t1 - g.t0) * (g.W - g.L - g.R);
    cursors.forEach(function (c) {
      c.setAttribute("x1", x.toFixed(1));
      c.setAttribute("x2", x.toFixed(1));
    });
  }

  // ---- planets table -------------------------------------------------

  var planetTable = null;
  function buildPlanets() {
    function num(f) {
      return { label: fieldLabel(planetFields[f]), num: true,
        lacking: !holds("planets", planetFields[f]),
      sort: function (p) { return real(pval(state.k, p, f)); },
      cell: function (p) { return valueCell(pval(state.k, p, f)); } };
    }
    var cols = [
      { label: "Name", sort: function (p) { return planetName(state.k, p); },
        cell: function (p) { return planetName(state.k, p); } },
      { label: "Number", num: true, lacking: !holds("planets", "id"),
        sort: function (p) { return places[p].id; },
        cell: function (p) { return places[p].id >= 0 ? String(places[p].id) : ""; } },
      { label: "X", num: true, sort: function (p) { return places[p].rx; },
        cell: function (p) { return fmt2(places[p].x); } },
      { label: "Y", num: true, sort: function (p) { return places[p].ry; },
        cell: function (p) { return fmt2(places[p].y); } },
      { label: "Owner", sort: function (p) {
        var o = pval(state.k, p, P_OWNER);
        return o >= 0 ? races[o].name : "";
      }, cell: function (p) { return raceLabel(pval(state.k, p, P_OWNER)); } },
      num(P_SIZE), num(P_POP), num(P_IND), num(P_RES),
      { label: "Producing", lacking: !holds("planets", "producing"),
        sort: function (p) {
        return text(pval(state.k, p, P_PROD));
      }, cell: function (p) { return text(pval(state.k, p, P_PROD)); } },
      num(P_CAP), num(P_MAT), num(P_COL),
    ];
    planetTable = new SortTable($("planets"), cols, function (tr, p) {
      tr.dataset.planet = String(p);
      if (p === state.pin) tr.classList.add("current");
      tr.onclick = function () { pin(p); };
    });
    planetTable.limit = 300;
    var sel = $("owner-filter");
    races.forEach(function (race, r) {
      var o = el("option", null, race.name);
      o.value = String(r);
      sel.appendChild(o);
    });
    sel.onchange = function () { update(); };
    $("planet-find").oninput = function () { update(); };
  }
  function drawPlanets() {
    var f = $("owner-filter").value;
    var want = f === "" ? null : Number(f);
    var find = $("planet-find").value.trim().toLowerCase();
    var rows = [];
    var t = T[state.k];
    for (var p = 0; p < nP; p++) {
      if (!t || !t.present[p]) continue;
      if (want !== null && t.pv[p * PF + P_OWNER] !== want) continue;
      if (find && planetName(state.k, p).toLowerCase().indexOf(find) < 0) {
        continue;
      }
      rows.push(p);
    }
    planetTable.render(rows);
    $("planet-count").textContent = nT === 0 ? "no turns" :
      rows.length + " planets in turn " +
      turns[state.k];
  }

  // ---- events --------------------------------------------------------

  var eventFilter = { owner: true, appear: true, vanish: true, tech: true };
  function eventText(e) {
    var li = el("li", "event " + e.kind);
    li.dataset.turn = String(turns[e.k]);
    li.dataset.kind = e.kind;
    var b = el("button", "go");
    b.type = "button";
    b.appendChild(el("span", "when", "turn " + turns[e.k]));
    b.appendChild(document.createTextNode(" "));
    if (e.kind === "owner") {
      li.dataset.planet = String(e.planet);
      b.appendChild(el("span", "what", planetLabel(e.k, e.planet) + ": "));
      b.appendChild(raceLabel(e.from));
      b.appendChild(document.createTextNode(" \u2192 "));
      b.appendChild(raceLabel(e.to));
    } else if (e.kind === "tech") {
      b.appendChild(raceLabel(e.race));
      b.appendChild(el("span", "what", " " + fieldLabel(raceFields[e.field]) +
        " reached " + e.level));
    } else {
      b.appendChild(raceLabel(e.race));
      b.appendChild(el("span", "what", e.kind === "appear" ? " appears" :
        " vanishes"));
    }
    b.onclick = function () {
      state.k = e.k;
      if (e.kind === "owner") state.pin = e.planet;
      state.view = "map";
      update();
    };
    li.appendChild(b);
    return li;
  }
  var eventsBuilt = "";
  function buildEventKinds() {
    var box = $("event-kinds");
    var sel = $("event-race");
    races.forEach(function (race, r) {
      var o = el("option", null, race.name);
      o.value = String(r);
      sel.appendChild(o);
    });
    sel.onchange = function () { update(); };
    EVENT_KINDS.forEach(function (kind) {
      var label = el("label");
      var box2 = el("input");
      box2.type = "checkbox";
      box2.checked = true;
      box2.value = kind.key;
      box2.onchange = function () {
        eventFilter[kind.key] = box2.checked;
        update();
      };
      label.appendChild(box2);
      var count = events.filter(function (e) { return e.kind === kind.key; })
        .length;
      label.appendChild(document.createTextNode(" " + kind.label + " (" +
        count + ")"));
      box.appendChild(label);
    });
  }
  // The list is made in slices, the first at once and the rest after,
  // so that a long game's thousands of events hold nothing up.
  var eventsJob = null;
  function involves(e, r) {
    return e.kind === "owner" ? e.from === r || e.to === r : e.race === r;
  }
  function drawEvents() {
    var raceSel = $("event-race").value;
    var race = raceSel === "" ? null : Number(raceSel);
    var key = JSON.stringify(eventFilter) + "/" + raceSel;
    var t = String(turns[state.k]);
    if (eventsBuilt !== key) {
      eventsBuilt = key;
      var list = $("events");
      list.textContent = "";
      if (eventsJob !== null) clearTimeout(eventsJob);
      var chosen = events.filter(function (e) {
        return eventFilter[e.kind] && (race === null || involves(e, race));
      });
      $("event-count").textContent = chosen.length + " events";
      var at = 0;
      var slice = function () {
        eventsJob = null;
        var frag = document.createDocumentFragment();
        var now = String(turns[state.k]);
        for (var end = Math.min(chosen.length, at + 250); at < end; at++) {
          var li = eventText(chosen[at]);
          if (li.dataset.turn === now) li.classList.add("current");
          frag.appendChild(li);
        }
        list.appendChild(frag);
        followTurn();
        if (at < chosen.length) eventsJob = setTimeout(slice, 0);
      };
      eventsShown = "";
      slice();
      return;
    }
    document.querySelectorAll("#events li.current").forEach(function (li) {
      li.classList.remove("current");
    });
    document.querySelectorAll('#events li[data-turn="' + t + '"]')
      .forEach(function (li) { li.classList.add("current"); });
    followTurn();
  }
  // The list is scrolled to the chosen turn's events once for each turn
  // (they may come in a later slice).
  var eventsShown = "";
  function followTurn() {
    if (state.view !== "events") return;
    var t = String(turns[state.k]);
    if (eventsShown === t) return;
    var li = document.querySelector("#events li.current");
    if (!li) return;
    eventsShown = t;
    li.scrollIntoView({ block: "center" });
  }
  function drawTurnEvents() {
    var list = $("turn-events");
    list.textContent = "";
    if (nT === 0) return;
    var evs = T[state.k].events;
    var frag = document.createDocumentFragment();
    evs.slice(0, 60).forEach(function (e) { frag.appendChild(eventText(e)); });
    if (evs.length > 60) {
      frag.appendChild(el("li", "more", "and " + (evs.length - 60) +
        " more in Events"));
    }
    if (evs.length === 0) frag.appendChild(el("li", "none", "nothing changed"));
    list.appendChild(frag);
  }

  // ---- ship types ----------------------------------------------------

  function buildShips() {
    function num(f) {
      return { label: fieldLabel(shipFields[f]), num: true,
        sort: function (s) { return real(s[f]); },
        cell: function (s) { return fmt2(s[f]); } };
    }
    var cols = [
      { label: "Owner", sort: function (s) {
        return races[s[S_OWNER]] ? races[s[S_OWNER]].name : "";
      }, cell: function (s) { return raceLabel(s[S_OWNER]); } },
      { label: "Name", sort: function (s) { return text(s[S_NAME]); },
        cell: function (s) { return text(s[S_NAME]); } },
      num(S_DRIVE),
      { label: "Attacks", num: true,
        sort: function (s) { return s[S_ATTACKS]; },
        cell: function (s) { return String(s[S_ATTACKS]); } },
      num(S_WEAPONS), num(S_SHIELDS), num(S_CARGO),
    ];
    var t = new SortTable($("ships"), cols, null);
    t.render(D.ships);
    if (S.ship_types === null) {
      $("ships-note").textContent = "A " + (S.description || "history of " +
        "this form") + " holds no ship types.";
      $("ships").hidden = true;
    }
  }

  // ---- one update for every change -----------------------------------

  var shown = false;
  var shownView = "";
  function update() {
    if (nT > 0) {
      slider.value = String(state.k);
      var out = $("turn");
      out.textContent = String(turns[state.k]);
      var gap = state.k > 0 && turns[state.k] - turns[state.k - 1] > 1;
      if (gap || out.title) {
        out.classList.toggle("after-gap", gap);
        out.title = gap ? gapText([turns[state.k - 1] + 1,
          turns[state.k] - 1]) : "";
      }
    }
    if (state.view !== shownView) {
      shownView = state.view;
      $("no-turns").hidden = nT > 0 || state.view === "map";
      eventsShown = "";
      document.querySelectorAll("#tabs button").forEach(function (b) {
        var on = b.dataset.view === state.view;
        b.setAttribute("aria-selected", on ? "true" : "false");
      });
      VIEWS.forEach(function (v) {
        $("view-" + v).hidden = v !== state.view;
      });
    }
    if (state.view === "map") {
      drawMap();
      drawTurnEvents();
      drawPinned();
      drawMapRaces();
      showHover(hovered);
    } else if (state.view === "races") {
      drawStandings();
      drawLegend();
      drawCharts();
    } else if (state.view === "planets") {
      drawPlanets();
    } else if (state.view === "events") {
      drawEvents();
    }
    writeHash();
    shown = true;
  }

  function refreshAll() {
    pinnedBuilt = -1;
    eventsBuilt = "";
    chartsBuilt = "";
    placeMap();
    update();
  }

  header();
  ticks();
  controls();
  buildStandings();
  buildLegend();
  buildPlanets();
  buildEventKinds();
  buildShips();
  mapLegend();
  readHash();
  $("view-map").hidden = false;
  sizeCanvas();
  placeMap();
  mapEvents();
  update();
  // Where a planet (by default the pinned one) is on the canvas, in CSS
  // pixels from its corner (for the browser tests).
  // The boxes of the names drawn on the map, in the same pixels.
  window.__atlasLabels = function () {
    return labelBoxes.map(function (b) {
      return { x: b.x, y: b.y, w: b.w, h: b.h, planet: b.planet };
    });
  };
  window.__atlasPlanetPoint = function (p) {
    if (p === undefined) p = state.pin;
    if (!(p >= 0 && p < nP)) return null;
    return { x: sx(places[p].rx), y: sy(places[p].ry) };
  };
  document.body.dataset.readyMs = String(Math.round(performance.now()));
  document.body.dataset.ready = "1";
  $("status").textContent = nT + " turns, " + nR + " races, " + nP +
    " planets, " + events.length + " events";
})();
