// The colours of the page beside the races' own (which come with the data).

export const MAP_BACKGROUND = "#0d1321";
export const FADED = "#3a4050";           // a hidden race's planets
export const UNINHABITED = "#8a93a6";     // an uninhabited planet's ring
export const PLAYER_RING = "#ffffff";
export const CHANGED_RING = "#ffd23f";    // a planet that changed owner
export const PINNED_RING = "#ff4f79";
export const MAP_TEXT = "#c9d1e0";
export const NO_OWNER = "#dde1e8";        // no owner in a band of owners
export const FALLBACK = "#777777";

const hexRe = /^#[0-9a-f]{6}$/;

// A colour of the data as the page uses it: "#rrggbb", or grey for
// anything else.
export function safeColour(c) {
  return typeof c === "string" && hexRe.test(c) ? c : FALLBACK;
}

// The relative luminance of "#rrggbb" (0 black to 1 white).
export function luminance(c) {
  const n = parseInt(c.slice(1), 16);
  const lin = (v) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : Math.pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin((n >> 16) & 255) + 0.7152 * lin((n >> 8) & 255) +
    0.0722 * lin(n & 255);
}

// The contrast ratio of two colours, 1 (none) to 21.
export function contrast(a, b) {
  const x = luminance(a), y = luminance(b);
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}

// A race shown but not in colour (beyond the palette's count), and the
// outline of a disc on the map.
export const GREY = "#7c8496";
export const OUTLINE = MAP_BACKGROUND;
export const LIT_RING = "#4de8ff";    // the planets of the race lit

// The colours of nR races: the races of `first` (in that order: the
// player's, the chosen ones, then the leading ones), as many as the
// palette holds, each its own colour; null for the rest (drawn grey).
// Race r keeps its own colour, palette[r % count] (as annchart gives it),
// where no race before it in `first` took that colour; otherwise it takes
// the first colour left, so that no two races in colour look alike.
export function assignColours(first, palette, nR) {
  const out = new Array(nR).fill(null);
  const n = palette.length;
  if (n === 0) return out;
  const taken = new Uint8Array(n);
  const picked = [];
  for (const r of first) {
    if (picked.length >= n) break;
    if (!(r >= 0 && r < nR) || out[r] !== null) continue;
    out[r] = "";
    picked.push(r);
  }
  const later = [];
  for (const r of picked) {
    if (!taken[r % n]) {
      taken[r % n] = 1;
      out[r] = palette[r % n];
    } else {
      later.push(r);
    }
  }
  let free = 0;
  for (const r of later) {
    while (taken[free]) free += 1;
    taken[free] = 1;
    out[r] = palette[free];
  }
  return out;
}
