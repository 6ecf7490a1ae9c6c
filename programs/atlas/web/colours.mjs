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
