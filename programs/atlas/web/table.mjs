// A table whose columns sort on a click (or Enter) on their heads. A long
// one makes only the rows in sight and some around them: spacers above
// and below stand for the rest, and scrolling brings them in.
import { el } from "./dom.mjs";
import { windowRange } from "./layout.mjs";

// Rows made beyond those in sight, above and below.
const TABLE_OVER = 20;

// columns: {label, num, lacking, sort(row) -> value, cell(row) -> text or
// node}; a column the form lacks is left out. onRow(tr, row) marks a row.
// `scroller`, where given, is the element whose scrolling (besides the
// window's) brings rows into sight; without `windowed` every row is made.
export class SortTable {
  constructor(table, columns, onRow, { windowed = false, scroller = null } = {}) {
    columns = columns.filter((c) => !c.lacking);
    this.table = table;
    this.columns = columns;
    this.sortCol = -1;
    this.desc = false;
    this.onRow = onRow;
    this.rows = [];
    this.list = [];
    this.windowed = windowed;
    this.scroller = scroller;
    this.rowHeight = 0;
    this.trs = [];     // the rows made, in order
    this.first = 0;    // the index in `list` of the first of them
    const tr = el("tr");
    columns.forEach((c, i) => {
      const th = el("th", c.num ? "num" : null, c.label);
      th.tabIndex = 0;
      th.setAttribute("aria-sort", "none");
      th.onclick = () => this.sortBy(i);
      th.onkeydown = (e) => {
        if (e.key === "Enter") this.sortBy(i);
      };
      tr.appendChild(th);
    });
    table.tHead.textContent = "";
    table.tHead.appendChild(tr);
    table.tBodies[0].textContent = "";
    // In the body only where rows are left out above or below.
    const spacer = () => {
      const s = el("tr", "spacer");
      s.setAttribute("aria-hidden", "true");
      const td = el("td");
      td.colSpan = columns.length;
      s.appendChild(td);
      return s;
    };
    this.above = spacer();
    this.below = spacer();
    if (windowed) {
      let queued = false;
      const later = () => {
        if (queued) return;
        queued = true;
        requestAnimationFrame(() => {
          queued = false;
          this.paint();
        });
      };
      window.addEventListener("scroll", later, { passive: true });
      window.addEventListener("resize", later, { passive: true });
      if (scroller) scroller.addEventListener("scroll", later, { passive: true });
    }
  }

  sortBy(i) {
    if (this.sortCol === i) this.desc = !this.desc;
    else { this.sortCol = i; this.desc = !!this.columns[i].num; }
    const ths = this.table.tHead.rows[0].cells;
    for (let j = 0; j < ths.length; j++) {
      ths[j].setAttribute("aria-sort", j !== i ? "none" :
        this.desc ? "descending" : "ascending");
    }
    this.render(this.rows);
  }

  // Shows `rows` (sorted as the table is).
  render(rows) {
    this.rows = rows;
    const list = rows.slice();
    const c = this.columns[this.sortCol];
    if (c) {
      const keys = new Map();
      for (const r of list) keys.set(r, c.sort(r));
      const dir = this.desc ? -1 : 1;
      list.sort((a, b) => {
        const x = keys.get(a), y = keys.get(b);
        const ax = x === undefined || x !== x, by = y === undefined || y !== y;
        if (ax || by) return ax === by ? 0 : ax ? 1 : -1;
        if (typeof x === "string" || typeof y === "string") {
          return dir * String(x).localeCompare(String(y));
        }
        return dir * (x < y ? -1 : x > y ? 1 : 0);
      });
    }
    this.list = list;
    this.paint(true);
  }

  // The rows of the list in sight, made or brought up to date; `all`
  // where the rows themselves changed, not only what is in sight.
  paint(all) {
    const list = this.list, n = list.length;
    let a = 0, b = n;
    if (this.windowed) {
      if (!this.table.offsetParent) return;  // not shown
      const body = this.table.tBodies[0].getBoundingClientRect();
      let top = 0, bottom = window.innerHeight;
      if (this.scroller) {
        const box = this.scroller.getBoundingClientRect();
        top = Math.max(top, box.top);
        bottom = Math.min(bottom, box.bottom);
      }
      // the body's top is the top spacer's: the first row made sits below it
      const start = body.top;
      [a, b] = windowRange(n, this.rowHeight, start, top, bottom, TABLE_OVER);
      if (!all && a === this.first && b - a === this.trs.length) {
        this.spacers(a, b, n);
        return;
      }
    }
    const cols = this.columns, onRow = this.onRow;
    const body = this.table.tBodies[0];
    // The rows already there are kept and only the cells whose text
    // changed are set again: a step redraws little.
    for (let i = a; i < b; i++) {
      const r = list[i];
      let tr = this.trs[i - a];
      const fresh = !tr;
      if (fresh) {
        tr = el("tr");
        this.trs.push(tr);
      }
      cols.forEach((col, ci) => {
        const v = col.cell(r);
        const node = v !== null && typeof v === "object";
        const text = node ? v.textContent : v === undefined ? "" : String(v);
        let td = fresh ? null : tr.cells[ci];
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
      if (fresh) body.insertBefore(tr, this.below.parentNode ? this.below : null);
    }
    while (this.trs.length > b - a) this.trs.pop().remove();
    this.first = a;
    if (!this.windowed) return;
    if (!this.rowHeight && this.trs.length) {
      // The first rows made tell the height of every row; those in sight
      // may be others.
      this.rowHeight = this.trs[0].getBoundingClientRect().height;
      if (this.rowHeight) {
        this.paint(false);
        return;
      }
    }
    this.spacers(a, b, n);
  }

  // The spacers for the rows before a and from b of n.
  spacers(a, b, n) {
    const body = this.table.tBodies[0];
    const h = this.rowHeight;
    this.above.firstChild.style.height = (a * h) + "px";
    this.below.firstChild.style.height = ((n - b) * h) + "px";
    if (a > 0 && !this.above.parentNode) body.insertBefore(this.above, body.firstChild);
    if (a === 0) this.above.remove();
    if (b < n && !this.below.parentNode) body.appendChild(this.below);
    if (b === n) this.below.remove();
  }
}
