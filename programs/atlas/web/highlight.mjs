// Which races stand out: the player's race (the data's, or the one chosen
// in the page), the races in colour (at most the palette's count: the
// player's, the chosen, then the leading ones; the rest grey), and the
// race lit by pointing at it anywhere. The looks of every race's name and
// line in every view come from one style sheet made here, so that a long
// list drawn later looks the same and lighting a race costs no walk over
// the page.
import { FADED, GREY, assignColours } from "./colours.mjs";

// The races by the most planets each held in any turn, most first.
export function leadingRaces(model) {
  const { nT, nR } = model;
  const most = new Float64Array(nR);
  for (let k = 0; k < nT; k++) {
    for (let r = 0; r < nR; r++) {
      const h = model.held(k, r);
      if (h > most[r]) most[r] = h;
    }
  }
  const order = [];
  for (let r = 0; r < nR; r++) order.push(r);
  order.sort((a, b) => most[b] - most[a] || a - b);
  return order;
}

export function raceLooks(app) {
  const { model, state } = app;
  const { nR, palette } = model;
  const leading = leadingRaces(model);
  let colours = new Array(nR).fill(null);
  let key = "", looks = "";
  let hover = -1;  // the race pointed at
  const sheet = document.createElement("style");
  document.head.appendChild(sheet);

  function me() {
    return state.me;
  }
  // After a change of the hidden, chosen or player's races: who is in
  // colour, and the style sheet.
  function recolour() {
    const first = [];
    const shown = [];
    for (let r = 0; r < nR; r++) if (!state.hidden[r]) shown.push(r);
    if (shown.length <= palette.length) {
      first.push(...shown);
    } else {
      if (state.me >= 0 && !state.hidden[state.me]) first.push(state.me);
      for (const r of state.chosen) if (!state.hidden[r]) first.push(r);
      for (const r of leading) if (!state.hidden[r]) first.push(r);
    }
    colours = assignColours(first, palette, nR);
    // lit: the race pointed at, else the one chosen last
    state.lit = hover >= 0 ? hover : state.race;
    looks = colours.join() + "/" + Object.keys(state.hidden).join() + "/" +
      state.me;
    const next = looks + "/" + state.lit;
    if (next === key) return false;
    key = next;
    writeSheet();
    return true;
  }
  function writeSheet() {
    const rules = [];
    colours.forEach((c, r) => {
      if (c) rules.push(`.swatch[data-race="${r}"]{background:${c}}`);
    });
    if (state.me >= 0) {
      rules.push(`.race[data-race="${state.me}"]{font-weight:700}`);
      rules.push(`.swatch[data-race="${state.me}"]{box-shadow:0 0 0 1.5px ` +
        "#fff,0 0 0 2.5px #1b1f27}");
    }
    const lit = state.lit;
    if (lit >= 0) {
      rules.push(`.race[data-race="${lit}"]{background:#ffe48a;` +
        "border-radius:3px}");
      rules.push(`#charts path.line:not([data-race="${lit}"])` +
        "{opacity:0.25}");
      rules.push(`#charts path.line[data-race="${lit}"]{stroke-width:3.6}`);
      rules.push(`#standings tr[data-race="${lit}"]{outline:2px solid ` +
        "#f0b400}");
    }
    sheet.textContent = rules.join("\n");
  }
  // The colour race r is drawn in: its own, grey, or faded where hidden.
  function colourOf(r) {
    if (state.hidden[r]) return FADED;
    return colours[r] || GREY;
  }
  function inColour(r) {
    return !state.hidden[r] && colours[r] !== null;
  }
  let lightTimer = null;
  // Lights race r (-1: none, back to the race chosen) in every view.
  function light(r) {
    if (r === hover) return;
    hover = r;
    if (!recolour()) return;
    if (lightTimer !== null) cancelAnimationFrame(lightTimer);
    lightTimer = requestAnimationFrame(() => {
      lightTimer = null;
      app.lit();
    });
  }
  // Pointing at a race's name lights it, wherever the name is.
  function bind() {
    document.addEventListener("pointerover", (e) => {
      const t = e.target && e.target.closest &&
        e.target.closest(".race[data-race], [data-race].legend-entry, " +
          "[data-race].map-race, #standings tr[data-race], .chosen[data-race]");
      if (t) light(Number(t.dataset.race));
    });
    document.addEventListener("pointerout", (e) => {
      const t = e.target && e.target.closest &&
        e.target.closest("[data-race]");
      const to = e.relatedTarget && e.relatedTarget.closest &&
        e.relatedTarget.closest("[data-race]");
      if (t && !to && !(e.target.closest("#charts"))) light(-1);
    });
  }
  // What the colours of the races drawn are, as a text that changes with
  // them.
  function looksKey() {
    return looks;
  }
  return { me, recolour, colourOf, inColour, looksKey, light, bind };
}
