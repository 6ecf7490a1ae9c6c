// A table whose columns sort on a click (or Enter) on their heads.
import { el } from "./dom.mjs";

// columns: {label, num, lacking, sort(row) -> value, cell(row) -> text or
// node}; a column the form lacks is left out. onRow(tr, row) marks a row.
export class SortTable {
  constructor(table, columns, onRow) {
    columns = columns.filter((c) => !c.lacking);
    this.table = table;
    this.columns = columns;
    this.sortCol = -1;
    this.desc = false;
    this.onRow = onRow;
    this.limit = Infinity;
    this.rows = [];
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

  render(rows) {
    this.rows = rows;
    let list = rows.slice();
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
    const body = this.table.tBodies[0];
    const cols = this.columns, onRow = this.onRow;
    const more = list.length - this.limit;
    if (more > 0) list = list.slice(0, this.limit);
    // The rows already there are kept and only the cells whose text
    // changed are set again: a step redraws little.
    const stale = body.querySelector("tr.more-rows");
    if (stale) stale.remove();
    const old = body.rows;
    const frag = document.createDocumentFragment();
    list.forEach((r, i) => {
      let tr = i < old.length ? old[i] : null;
      const fresh = !tr;
      if (fresh) tr = el("tr");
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
      if (fresh) frag.appendChild(tr);
    });
    while (body.rows.length > list.length) body.deleteRow(body.rows.length - 1);
    body.appendChild(frag);
    if (more > 0) {
      // A long table shows its first rows: a step stays quick.
      const tr = el("tr", "more-rows");
      const td = el("td");
      td.colSpan = cols.length;
      const b = el("button", "show-all", "Show all " + (list.length + more) +
        " rows (" + more + " more)");
      b.type = "button";
      b.onclick = (e) => {
        e.stopPropagation();
        this.limit = Infinity;
        this.render(this.rows);
      };
      td.appendChild(b);
      tr.appendChild(td);
      body.appendChild(tr);
    }
  }
}
