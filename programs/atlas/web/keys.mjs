// The view tabs as a tab list: the chosen tab alone in the order of the
// Tab key, the arrow keys (and Home and End) moving between tabs, each tab
// naming the part of the page it shows.
import { $ } from "./dom.mjs";

function tabs() {
  return Array.from(document.querySelectorAll("#tabs [role=tab]"));
}

// Marks the tab of `view` as the chosen one.
export function showTab(view) {
  for (const b of tabs()) {
    const on = b.dataset.view === view;
    b.setAttribute("aria-selected", on ? "true" : "false");
    b.tabIndex = on ? 0 : -1;
  }
}

export function bindTabs(app) {
  const list = $("tabs");
  list.addEventListener("keydown", (e) => {
    const all = tabs();
    const at = all.indexOf(e.target);
    if (at < 0 || e.altKey || e.ctrlKey || e.metaKey) return;
    let to = -1;
    if (e.key === "ArrowRight") to = (at + 1) % all.length;
    else if (e.key === "ArrowLeft") to = (at + all.length - 1) % all.length;
    else if (e.key === "Home") to = 0;
    else if (e.key === "End") to = all.length - 1;
    else return;
    e.preventDefault();
    all[to].focus();
    app.showView(all[to].dataset.view);
  });
}

// Whether a key pressed on `target` is the target's own: a button (or a
// row, a tab, a link) takes Space and Enter, a tab takes the arrows that
// move along the tab list, Home and End. The page's keys act where no
// control takes the key.
export function keyOfControl(target, key) {
  if (!target || target === document.body || !target.matches) return false;
  if (key === " " || key === "Enter") {
    return target.matches("button, a[href], [role=tab], [tabindex]:not(input)");
  }
  if (target.getAttribute("role") === "tab") {
    return key === "ArrowLeft" || key === "ArrowRight" || key === "Home" ||
      key === "End";
  }
  return false;
}
