// The map as a PNG and each chart as an SVG file, made in the page from
// what it shows: nothing is fetched or sent.
import { $, el } from "./dom.mjs";

function download(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement("a");
  a.href = url;
  a.download = name;
  a.hidden = true;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

// A name for a file from a label: "industry" from "Industry (log scale)".
export function fileWord(label) {
  const word = String(label).toLowerCase().replace(/\(.*\)/g, "")
    .replace(/[^a-z0-9]+/g, "-").replace(/^-+|-+$/g, "");
  return word || "chart";
}

// The style the charts take from the page, for a file of their own.
const CHART_STYLE = "text{font-family:system-ui,sans-serif}" +
  ".title{font-size:13px;font-weight:600;fill:#1b1f27}" +
  ".axis{font-size:10px;fill:#5b6475}.readout{font-size:11px;fill:#1b1f27}" +
  ".frame{fill:none;stroke:#d5d9e0}.line{fill:none;stroke-width:1.4}" +
  ".line.player{stroke-width:3.2}.cursor{stroke:#ff4f79;stroke-width:1.5}";

// The text of an SVG file of the chart `svg`: a copy with a white ground
// and the chart's style in it.
export function chartFile(svgNode) {
  const copy = svgNode.cloneNode(true);
  copy.setAttribute("xmlns", "http://www.w3.org/2000/svg");
  const ns = "http://www.w3.org/2000/svg";
  const style = document.createElementNS(ns, "style");
  style.textContent = CHART_STYLE;
  const ground = document.createElementNS(ns, "rect");
  ground.setAttribute("width", "100%");
  ground.setAttribute("height", "100%");
  ground.setAttribute("fill", "#fff");
  copy.insertBefore(ground, copy.firstChild);
  copy.insertBefore(style, copy.firstChild);
  return '<?xml version="1.0" encoding="UTF-8"?>\n' +
    new XMLSerializer().serializeToString(copy) + "\n";
}

export function bindSaveImages(app) {
  const { model, state } = app;
  const turnWord = () => (model.nT > 0 ? "-turn-" + model.turns[state.k] : "");
  const mapButton = $("save-map");
  if (mapButton) {
    mapButton.onclick = () => {
      $("map").toBlob((blob) => {
        if (blob) download(blob, "map" + turnWord() + ".png");
      }, "image/png");
    };
  }
  // Each chart gets its button as it is drawn.
  const charts = $("charts");
  if (!charts) return;
  const addButtons = () => {
    for (const fig of charts.querySelectorAll("figure.chart")) {
      if (fig.querySelector("button.save-chart")) continue;
      const label = fig.dataset.field || "chart";
      const b = el("button", "save-chart", "Save SVG");
      b.type = "button";
      b.setAttribute("aria-label", "Save the chart of " + label + " as SVG");
      b.onclick = () => {
        const s = fig.querySelector("svg");
        if (!s) return;
        download(new Blob([chartFile(s)], { type: "image/svg+xml" }),
          fileWord(label) + turnWord() + ".svg");
      };
      fig.appendChild(b);
    }
  };
  new MutationObserver(addButtons).observe(charts, { childList: true });
  addButtons();
}
