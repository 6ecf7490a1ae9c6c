// Making the page's elements. Every text goes in with textContent.
import { exact2, fmt2 } from "./format.mjs";

export function $(id) {
  return document.getElementById(id);
}

export function el(tag, cls, content) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (content !== undefined) e.textContent = content;
  return e;
}

const SVG = "http://www.w3.org/2000/svg";
export function svg(tag, attrs) {
  const e = document.createElementNS(SVG, tag);
  for (const a in attrs) e.setAttribute(a, attrs[a]);
  return e;
}

// A table's cell of a value: its text, and where that is compact, a
// box with every digit as its title.
export function valueCell(v) {
  const shown = fmt2(v), whole = exact2(v);
  if (shown === whole) return shown;
  const box = el("span", "value", shown);
  box.title = whole;
  return box;
}

// A race's swatch and its name with it (r -1: uninhabited). Their colour
// and the player's mark come from the page's style sheet of races
// (highlight.mjs), by the race's number.
export function raceLabels(races) {
  function swatch(r) {
    const s = el("span", "swatch");
    if (r >= 0) s.dataset.race = String(r);
    else s.classList.add("none");
    return s;
  }
  function raceLabel(r) {
    const span = el("span", "race");
    span.appendChild(swatch(r));
    span.appendChild(document.createTextNode(r >= 0 ? races[r].name :
      "uninhabited"));
    if (r >= 0) span.dataset.race = String(r);
    return span;
  }
  return { swatch, raceLabel };
}
