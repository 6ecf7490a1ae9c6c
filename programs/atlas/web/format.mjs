// How the page writes the numbers of the data. A real comes as whole
// hundredths (1250 is 12.50) or, where that is no exact number, as the
// text of the tables itself.

// Values of 13 digits and more before the point, or too small to show
// at two decimals, are shown with three significant digits and a power
// of ten ("1.5e300"); the data keeps every digit.
const BIG = 1e12;

export function sci(x) {
  const parts = x.toExponential(2).split("e");
  return parts[0].replace(/\.?0+$/, "") + "e" + parts[1].replace(/^\+/, "");
}

// A real (not hundredths) at two decimals, or compact.
export function real2(x) {
  if (!isFinite(x)) return String(x);
  const a = Math.abs(x);
  return a >= BIG || (a > 0 && a < 0.005) ? sci(x) : x.toFixed(2);
}

// A text of the data that is a decimal too long to show whole.
export function compactText(v) {
  const m = /^(-?)([0-9]+)\.[0-9]*$/.exec(v);
  if (!m || m[2].length <= 12) return v;
  const x = parseFloat(v);
  if (isFinite(x)) return sci(x);
  // beyond a double: the leading digits and the power of ten
  const d = m[2].replace(/^0+/, "");
  return m[1] + (d.charAt(0) + "." + d.slice(1, 3)).replace(/\.?0+$/, "") +
    "e" + (d.length - 1);
}

// A value of the data: whole hundredths, or the text itself.
export function fmt2(v) {
  if (typeof v === "string") return compactText(v);
  if (typeof v === "number" && Math.abs(v) / 100 >= BIG) return sci(v / 100);
  return exact2(v);
}

// ... and with every digit.
export function exact2(v) {
  if (typeof v === "string") return v;
  if (v === undefined || v === null || v !== v) return "";
  const neg = v < 0;
  const a = neg ? -v : v;
  const whole = Math.floor(a / 100);
  const frac = a - whole * 100;
  return (neg ? "-" : "") + whole + "." + (frac < 10 ? "0" : "") + frac;
}

// The value as a real, for drawing and sorting.
export function real(v) {
  if (typeof v === "string") {
    const x = parseFloat(v);
    return x === x ? x : v.charAt(0) === "-" ? -Infinity : Infinity;
  }
  return v / 100;
}

export function signed2(v) {
  const text = fmt2(v);
  return v > 0 ? "+" + text : text;
}

const RELATIONS = ["P", "W", "-"];
export function relation(code) {
  return RELATIONS[code] || "?";
}

// A column's name as a label: "population" is "Population".
export function fieldLabel(column) {
  return column.charAt(0).toUpperCase() + column.slice(1);
}

// A number rounded to `places` decimals, without trailing zeros.
export function rounded(v, places) {
  return String(Number(v.toFixed(places)));
}

// A number at one decimal, as toFixed(1) writes it (but where it is a
// half of a tenth to the last bit), a good deal faster: the lines of a
// chart are thousands of points.
export function fixed1(v) {
  const n = Math.round(v * 10);
  const a = n < 0 ? -n : n;
  return (v < 0 ? "-" : "") + Math.floor(a / 10) + "." + (a % 10);
}
