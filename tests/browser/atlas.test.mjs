// The atlas page in a real browser: Debian's chromium driven by
// puppeteer-core, and the main checks again in Debian's firefox-esr where
// it is installed. Run by CTest (through run_atlas_test.sh) as
//   node atlas.test.mjs BIN_DIR FIXTURE_PROGRAM
// (exit 0 passed, 1 failed, 77 skipped because chromium is not installed),
// or as a measurement of one page:
//   node atlas.test.mjs --measure PAGE [--screenshot PNG]
// which prints the time to the first map and the longest task and frame
// while stepping through 50 turns with the keyboard in each view.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { browserOrSkip, checks, findProgram, launchChromium } from "./harness.mjs";

const { chromium, puppeteer } = await browserOrSkip();

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "atlas-test-"));
process.on("exit", () => fs.rmSync(scratch, { recursive: true, force: true }));

function launch() {
  return launchChromium(puppeteer, chromium, scratch);
}

// A page of the browser with everything it does recorded.
async function open(browser, file, fragment = "") {
  const page = await browser.newPage();
  const log = { requests: [], errors: [], dialogs: [] };
  page.on("request", (r) => log.requests.push(r.url()));
  page.on("console", (m) => {
    if (m.type() === "error") log.errors.push(m.text());
  });
  page.on("pageerror", (e) => log.errors.push(String(e)));
  page.on("dialog", async (d) => {
    log.dialogs.push(d.message());
    await d.dismiss();
  });
  const url = pathToFileURL(file).href + fragment;
  await page.goto(url, { waitUntil: "load" });
  await page.waitForSelector("body[data-ready]", { timeout: 20000 });
  page.log = log;
  page.url0 = url;
  return page;
}

// ---- measuring one page --------------------------------------------

async function measure(file, screenshot) {
  const browser = await launch();
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.__long = [];
      window.__frames = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__long.push(e.duration);
      }).observe({ type: "longtask", buffered: true });
      // frames of over 50 ms, the script's and the layout's time together
      try {
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) window.__frames.push(e.duration);
        }).observe({ type: "long-animation-frame", buffered: true });
      } catch (e) { /* a browser without them */ }
    });
    const started = Date.now();
    await page.goto(pathToFileURL(file).href + "#turn=0", { waitUntil: "load" });
    await page.waitForSelector("body[data-ready]", { timeout: 60000 });
    const wall = Date.now() - started;
    const ready = await page.evaluate(() => Number(document.body.dataset.readyMs));
    // 50 steps with the keyboard in every view (the map first).
    const steps = 50;
    let longest = 0;
    let stepWall = 0;
    let turn = "";
    const lines = [];
    for (const view of ["map", "races", "planets", "events"]) {
      await page.click(`#tabs button[data-view=${view}]`);
      await page.keyboard.press("Home");
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 50))));
      await page.evaluate(() => { window.__long = []; window.__frames = []; });
      const t0 = Date.now();
      for (let i = 0; i < steps; i++) await page.keyboard.press("ArrowRight");
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
      const wallHere = Date.now() - t0;
      const longHere = await page.evaluate(() => Math.max(0, ...window.__long));
      const frameHere = await page.evaluate(() => Math.max(0, ...window.__frames));
      turn = await page.$eval("#turn", (e) => e.textContent);
      if (view === "map") stepWall = wallHere;
      longest = Math.max(longest, longHere, frameHere);
      lines.push(`${view} ${wallHere} ms, longest task ${longHere.toFixed(0)} ms, ` +
        `longest frame ${frameHere.toFixed(0)} ms`);
    }
    if (screenshot) await page.screenshot({ path: screenshot });
    console.log(`first map: ${ready} ms after navigation start ` +
      `(${wall} ms to ready seen by the driver)`);
    console.log(`50 steps in each view, now at turn ${turn}: ` + lines.join("; ") +
      ` (tasks over 50 ms reported; ${stepWall} ms on the map)`);
    return { ready, longest };
  } finally {
    await browser.close();
  }
}

const argv = process.argv.slice(2);
if (argv[0] === "--measure") {
  const shotAt = argv.indexOf("--screenshot");
  const r = await measure(argv[1], shotAt > 0 ? argv[shotAt + 1] : null);
  const ok = r.ready <= 2000 && r.longest <= 50;
  console.log(ok ? "within the targets (first map in 2 s, no task or frame over 50 ms)" : "TARGET MISSED");
  process.exit(ok ? 0 : 1);
}
if (argv[0] === "--screenshot") {
  // --screenshot PAGE PNG [FRAGMENT]: a picture for the documentation.
  const browser = await launch();
  const page = await open(browser, argv[1], argv[3] || "");
  await page.screenshot({ path: argv[2] });
  await browser.close();
  process.exit(0);
}

// ---- the tests -----------------------------------------------------

const [binDir, fixtureProgram] = argv;
const { check, finish } = checks();
function run(program, args) {
  const file = path.isAbsolute(program) ? program : path.join(binDir, program);
  const r = spawnSync(file, args, { encoding: "latin1" });
  if (r.status !== 0) {
    throw new Error(`${program} ${args.join(" ")}: exit ${r.status}\n${r.stdout}${r.stderr}`);
  }
  return r;
}

// A dBase table as rows of trimmed texts by upper-case field name.
function readDbf(file) {
  const b = fs.readFileSync(file);
  const count = b.readUInt32LE(4), headerSize = b.readUInt16LE(8),
    recordSize = b.readUInt16LE(10);
  const fields = [];
  let offset = 1;
  for (let p = 32; p + 32 <= headerSize && b[p] !== 0x0d; p += 32) {
    const name = b.toString("latin1", p, p + 11).replace(/\0.*$/s, "").toUpperCase();
    fields.push({ name, offset, size: b[p + 16] });
    offset += b[p + 16];
  }
  const rows = [];
  for (let i = 0; i < count; i++) {
    const at = headerSize + i * recordSize;
    if (b[at] === 0x2a) continue;
    const row = {};
    for (const f of fields) {
      row[f.name] = b.toString("latin1", at + f.offset, at + f.offset + f.size).trim();
    }
    rows.push(row);
  }
  return rows;
}

// The texts of a table's body, a list per row; a cell with a value and
// its change gives the value.
function tableTexts(page, selector) {
  return page.$$eval(selector + " tbody tr", (trs) => trs.map((tr) =>
    Array.from(tr.cells).map((td) => {
      const v = td.querySelector(".value");
      return (v ? v.textContent : td.textContent).trim();
    })));
}
// The races' names by their place in the page's data (the Owner filter
// of the Planets view lists them so).
function raceNames(page) {
  return page.$$eval("#owner-filter option", (os) => os
    .filter((o) => o.value !== "" && Number(o.value) >= 0)
    .sort((a, b) => Number(a.value) - Number(b.value)).map((o) => o.textContent));
}

async function state(page) {
  return page.evaluate(() => ({
    turn: document.getElementById("turn").textContent,
    hash: location.hash,
    view: Array.from(document.querySelectorAll("#tabs button"))
      .filter((b) => b.getAttribute("aria-selected") === "true")
      .map((b) => b.dataset.view)[0],
  }));
}
// The data of an atlas page, as its file holds it (the page lets go of
// the text once read).
function pageData(file) {
  const page = fs.readFileSync(file, "utf8");
  const open = '<script type="application/json" id="atlas-data">';
  const from = page.indexOf(open) + open.length;
  return JSON.parse(page.slice(from, page.indexOf("</script>", from)));
}
// A copy of an atlas page whose data lists the fields of every kind of
// row in the reverse order with a field of no known name second, the rows
// rewritten to match (a planet row's mask bits too): a page that finds
// its fields by name, and the length of a row from its list, shows it as
// the original.
function reorderedFields(file, copy) {
  const page = fs.readFileSync(file, "utf8");
  const open = '<script type="application/json" id="atlas-data">';
  const from = page.indexOf(open) + open.length;
  const to = page.indexOf("</script>", from);
  const d = JSON.parse(page.slice(from, to));
  // new position -> old position, -1 for the new field
  const orders = {};
  for (const key of ["place_fields", "planet_fields", "race_fields", "ship_fields"]) {
    const order = d[key].map((_, i) => i).reverse();
    order.splice(1, 0, -1);
    orders[key] = order;
    d[key] = order.map((i) => i < 0 ? "spare" : d[key][i]);
  }
  const remap = (order, row) => order.map((i) => i < 0 ? 7 : row[i]);
  d.places = d.places.map((row) => remap(orders.place_fields, row));
  d.ships = d.ships.map((row) => remap(orders.ship_fields, row));
  const rf = orders.race_fields.length - 1, pf = orders.planet_fields.length - 1;
  for (const block of d.blocks) {
    const races = [];
    for (let i = 0; i + rf <= block[2].length; i += rf) {
      races.push(...remap(orders.race_fields, block[2].slice(i, i + rf)));
    }
    block[2] = races;
    const rows = [];
    const old = block[1];
    for (let i = 0; i < old.length;) {
      const place = old[i], mask = old[i + 1];
      i += 2;
      const values = [];
      for (let f = 0; f < pf; f++) if (mask & (1 << f)) values[f] = old[i++];
      let moved = 0;
      const out = [];
      orders.planet_fields.forEach((f, j) => {
        if (f < 0 || mask & (1 << f)) {
          moved |= 1 << j;
          out.push(f < 0 ? 7 : values[f]);
        }
      });
      rows.push(place, moved, ...out);
    }
    block[1] = rows;
  }
  const json = JSON.stringify(d).replace(/</g, "\\u003c");
  fs.writeFileSync(copy, page.slice(0, from) + json + page.slice(to));
}
function uninhabited(owner) {
  return owner === "" || owner === "Uninhabited" ? "uninhabited" : owner;
}

const work = path.join(scratch, "work");
fs.mkdirSync(path.join(work, "game"), { recursive: true });
fs.mkdirSync(path.join(work, "tables"));
run("gengame", ["--turns", "12", "--first-turn", "3", "--races", "8",
  "--planets", "40", "--ship-types", "6", path.join(work, "game")]);
run("comm2tbl", [path.join(work, "game", "gcomm.his"), path.join(work, "tables") + "/"]);
const sample = path.join(work, "sample.html");
run("annatlas", ["-o", sample, path.join(work, "game", "gcomm.his")]);
run(path.resolve(fixtureProgram), [work]);
const owners = path.join(work, "owners.html");
run("annatlas", ["-o", owners, path.join(work, "owners.his")]);
const gaps = path.join(work, "gaps.html");
run("annatlas", ["-o", gaps, path.join(work, "gaps.his")]);
const hostile = path.join(work, "hostile.html");
run("annatlas", ["-o", hostile, path.join(work, "hostile.his")]);
const edges = path.join(work, "edges.html");
run("annatlas", ["-o", edges, path.join(work, "edges.his")]);
const empty = path.join(work, "empty.html");
run("annatlas", ["-o", empty, path.join(work, "empty.his")]);

fs.mkdirSync(path.join(work, "view"));
fs.mkdirSync(path.join(work, "view-tables"));
run("tbl2view", [path.join(work, "tables") + "/", path.join(work, "view", "gv.his")]);
run("view2tbl", [path.join(work, "view", "gv.his"), path.join(work, "view-tables") + "/"]);
const galaxyView = path.join(work, "gv.html");
run("annatlas", ["-o", galaxyView, path.join(work, "view", "gv.his")]);

fs.mkdirSync(path.join(work, "large"));
run("gengame", ["--turns", "100", "--races", "12", "--planets", "320",
  "--ship-types", "2", path.join(work, "large") + "/"]);
const large = path.join(work, "large.html");
run("annatlas", ["-o", large, path.join(work, "large", "gcomm.his")]);
// 30 races: more than the colours the page gives at a time
fs.mkdirSync(path.join(work, "many"));
run("gengame", ["--turns", "3", "--races", "30", "--planets", "90",
  "--ship-types", "0", path.join(work, "many") + "/"]);
const many = path.join(work, "many.html");
run("annatlas", ["-o", many, path.join(work, "many", "gcomm.his")]);
// one turn
fs.mkdirSync(path.join(work, "one"));
run("gengame", ["--turns", "1", "--races", "4", "--planets", "12",
  path.join(work, "one") + "/"]);
const oneTurn = path.join(work, "one.html");
run("annatlas", ["-o", oneTurn, path.join(work, "one", "gcomm.his")]);
// the tables, which do not name the player's race
const fromTables = path.join(work, "tables.html");
run("annatlas", ["-o", fromTables, path.join(work, "tables") + "/"]);

// 70 races: more than the buttons beside the map shown at first
fs.mkdirSync(path.join(work, "crowd"));
run("gengame", ["--turns", "3", "--races", "70", "--planets", "150",
  "--ship-types", "1", path.join(work, "crowd") + "/"]);
const crowded = path.join(work, "crowd.html");
run("annatlas", ["-o", crowded, path.join(work, "crowd", "gcomm.his")]);

const planetsDbf = readDbf(path.join(work, "tables", "planets.dbf"));
const racesDbf = readDbf(path.join(work, "tables", "races.dbf"));
const shipsDbf = readDbf(path.join(work, "tables", "shiptypes.dbf"));

const browser = await launch();
try {
  // The values of a turn are those of the tables.
  {
    const page = await open(browser, sample, "#turn=8&view=planets");
    const shown = await tableTexts(page, "#planets");
    const want = planetsDbf.filter((r) => r.TURN === "8").map((r) => [
      r.NAME, r.ID, r.X, r.Y, uninhabited(r.OWNER), r.SIZE, r.POPULATION,
      r.INDUSTRY, r.RESOURCES, r.PRODUCING, r.CAPITAL, r.MATERIALS,
      r.COLONISTS]);
    const key = (row) => row[1];
    const byId = new Map(shown.map((row) => [key(row), row]));
    check(shown.length === want.length && want.length > 0,
      "planets of turn 8: as many rows as the planet table", [shown.length, want.length]);
    const bad = want.filter((row) => JSON.stringify(byId.get(key(row))) !==
      JSON.stringify(row));
    check(bad.length === 0, "planets of turn 8: every value as the table has it",
      bad.slice(0, 2).map((row) => [row, byId.get(key(row))]));

    await page.evaluate(() => { location.hash = "#turn=11&view=races"; });
    await page.waitForFunction(() => document.getElementById("turn").textContent === "11");
    const standings = await tableTexts(page, "#standings");
    const races = racesDbf.filter((r) => r.TURN === "11").map((r) => [
      r.NAME, r.DRIVE, r.WEAPONS, r.SHIELDS, r.CARGO, r.POPULATION,
      r.INDUSTRY, r.PLANETS, r.RELATIONS, r.VOTES, r.FULL === "T" ? "yes" : "no"]);
    const byName = new Map(standings.map((row) => [row[0], row.slice(0, 11)]));
    const badRaces = races.filter((row) => JSON.stringify(byName.get(row[0])) !==
      JSON.stringify(row));
    check(standings.length === races.length && races.length > 0 && badRaces.length === 0,
      "standings of turn 11: every race field as the race table has it",
      badRaces.slice(0, 2).map((row) => [row, byName.get(row[0])]));

    // Held: the planets the map gives each race in that turn.
    const held = new Map();
    for (const r of planetsDbf.filter((r) => r.TURN === "11" && uninhabited(r.OWNER) !== "uninhabited")) {
      held.set(r.OWNER, (held.get(r.OWNER) || 0) + 1);
    }
    check(standings.every((row) => row[11] === String(held.get(row[0]) || 0)),
      "standings: planets held counted from the planet table",
      standings.map((row) => [row[0], row[11], held.get(row[0])]));

    await page.click("#tabs button[data-view=ships]");
    const ships = await tableTexts(page, "#ships");
    const wantShips = shipsDbf.map((r) => [r.OWNER, r.NAME, r.DRIVE, r.ATTACKS,
      r.WEAPONS, r.SHIELDS, r.CARGO]);
    check(JSON.stringify(ships) === JSON.stringify(wantShips),
      "ship types as the ship type table has them", [ships, wantShips]);

    // The header tells what anninfo tells of the same file.
    const info = JSON.parse(spawnSync(path.join(binDir, "anninfo"),
      ["--json", path.join(work, "game", "gcomm.his")], { encoding: "utf8" }).stdout);
    const facts = await page.$$eval("#facts dd", (dds) =>
      Object.fromEntries(dds.map((d) => [d.id, d.textContent])));
    const span = (mm) => mm.min === mm.max ? String(mm.max) : mm.min + "\u2013" + mm.max;
    const wantFacts = {
      "fact-game": info.game,
      "fact-player": info.race,
      "fact-turns": `${info.turns.count} (${info.turns.first} to ${info.turns.last})`,
      "fact-missing": "none",
      "fact-races": `${info.races.length} (${span(info.races_per_turn)} a turn)`,
      "fact-planets": `${span(info.planets_per_turn)} a turn`,
      "fact-ships": String(info.ship_types),
      "fact-form": info.description + " gcomm.his",
      "fact-names": info.names_read_as.replace(/^names /, ""),
    };
    check(JSON.stringify(facts) === JSON.stringify(wantFacts) &&
      facts["fact-game"] === "Andromeda" && facts["fact-races"] === "8 (6\u20138 a turn)",
    "header: the facts anninfo gives of the file", [facts, wantFacts]);
    check(page.log.errors.length === 0, "sample game: no console error", page.log.errors);
    check(page.log.requests.every((u) => u === page.url0 || u === page.url0.split("#")[0]),
      "sample game: no request but the page itself", page.log.requests);
    await page.close();
  }

  // The page takes the fields of its rows from the names the data gives:
  // with every list of fields in another order and one field more, and
  // the rows to match, every view is the same to the last attribute and
  // pixel.
  for (const [file, fragment] of [[sample, "#turn=8&pin=3"], [edges, "#turn=1&pin=2"]]) {
    const copy = file.replace(/\.html$/, "-reordered.html");
    reorderedFields(file, copy);
    const differ = [];
    for (const view of ["map", "races", "planets", "events", "ships"]) {
      const seen = [];
      for (const f of [file, copy]) {
        const page = await open(browser, f, fragment + "&view=" + view).catch((e) => e);
        if (page instanceof Error) {
          seen.push("", [String(page)]);
          continue;
        }
        seen.push(await page.evaluate(() => ["header", "nav", "main"].map((sel) =>
          document.querySelector(sel).outerHTML).join("") +
          document.getElementById("map").toDataURL()), page.log.errors);
        await page.close();
      }
      if (seen[0] !== seen[2] || seen[1].length + seen[3].length > 0) {
        const at = [...seen[0]].findIndex((c, i) => c !== seen[2][i]);
        differ.push([view, seen[0].slice(at - 80, at + 80), seen[2].slice(at - 80, at + 80),
          seen[1], seen[3]]);
        break;
      }
    }
    const data = fs.readFileSync(copy, "utf8");
    check(differ.length === 0 && data.includes('"planet_fields":["owner","spare","colonists"'),
      `fields by name (${path.basename(file)}): the same page from fields in another order`,
      differ);
  }

  // The fragment sets the view; the keys change it.
  {
    const page = await open(browser, sample, "#turn=5&view=races&hide=Red%20Giants,Blue%20Nomads&scale=log");
    let s = await state(page);
    check(s.turn === "5" && s.view === "races", "fragment: turn 5 and the races view", s);
    const lines = await page.$$eval("#charts path.line", (ps) => ps.map((p) => p.dataset.race));
    check(lines.length === 9 * 6 && !lines.includes("1") && !lines.includes("3"),
      "fragment: races 1 and 3 left out of all 9 charts", lines);
    check(await page.$eval("#scale", (e) => e.value) === "log" &&
      await page.$eval("#charts .title", (e) => e.textContent) === "Drive (log scale)",
      "fragment: log scale");
    const steps = [["ArrowRight", "6"], ["ArrowUp", "14"], ["ArrowLeft", "13"],
      ["ArrowDown", "3"], ["End", "14"], ["Home", "3"], ["ArrowLeft", "3"]];
    const seen = [];
    for (const [key, turn] of steps) {
      await page.keyboard.press(key);
      s = await state(page);
      seen.push([key, s.turn, s.hash]);
    }
    check(steps.every(([, turn], i) => seen[i][1] === turn &&
      seen[i][2].startsWith("#turn=" + turn + "&")),
    "keys: arrows, up, down, Home and End step the turn and the fragment", seen);
    await page.keyboard.press("4");
    const fastest = await page.$eval("#speed", (e) => e.value);
    await page.keyboard.press(" ");
    await page.waitForFunction(() => document.getElementById("turn").textContent !== "3",
      { timeout: 5000 });
    check(fastest === "100", "key 4: the fastest speed", fastest);
    await page.keyboard.press(" ");
    const playing = await page.$eval("#play", (b) => b.getAttribute("aria-pressed"));
    check(playing === "false", "space plays and pauses");
    await page.close();
  }

  // Sorting and the legend.
  {
    const page = await open(browser, sample, "#turn=14&view=races");
    const column = async (i) => (await tableTexts(page, "#standings")).map((r) => r[i]);
    await page.click("#standings th:nth-child(6)");  // Population
    const down = (await column(5)).map(Number);
    await page.click("#standings th:nth-child(6)");
    const up = (await column(5)).map(Number);
    const sorted = (a, dir) => a.every((v, i) => i === 0 || dir * (v - a[i - 1]) >= 0);
    const present = racesDbf.filter((r) => r.TURN === "14").length;
    check(down.length === present && present > 1 && sorted(down, -1) && sorted(up, 1) &&
      JSON.stringify([...down].reverse()) === JSON.stringify(up),
    "sorting: population down, then up", [down, up]);
    await page.click("#standings th:nth-child(1)");
    const names = await column(0);
    check(JSON.stringify(names) === JSON.stringify([...names].sort((a, b) => a.localeCompare(b))),
      "sorting: race names", names);

    const shownLines = () => page.$$eval("#charts path.line", (ps) => ps
      .map((p) => p.dataset.race));
    const before = await shownLines();
    await page.click('#legend .legend-entry[data-race="2"]');
    const after = await shownLines();
    const hash = (await state(page)).hash;
    check(before.length === 72 && after.length === 63 && !after.includes("2") &&
      /hide=Vulcans(&|$)/.test(hash), "legend: a click hides a race in every chart", [before.length, after.length, hash]);
    await page.click("#tabs button[data-view=map]");
    await page.click("#tabs button[data-view=races]");
    check(!(await shownLines()).includes("2"), "legend: a hidden race stays hidden across views");
    await page.click('#legend .legend-entry[data-race="2"]');
    check((await shownLines()).length === 72, "legend: a second click shows it again");

    // The change against a chosen turn, and the charts' cursor at the turn.
    await page.select("#compare", "3");
    const deltas = await page.$$eval("#standings tbody tr", (trs) => trs.map((tr) =>
      [tr.cells[0].textContent.trim(), tr.cells[5].querySelector(".delta")?.textContent]));
    const pop = (turn, name) => Number(racesDbf.find((r) => r.TURN === turn && r.NAME === name)
      ?.POPULATION);
    const wantDeltas = deltas.map(([name]) => {
      const d = pop("14", name) - pop("3", name);
      return [name, Number.isNaN(d) ? undefined : (d > 0 ? "+" : "") + d.toFixed(2)];
    });
    check(JSON.stringify(deltas) === JSON.stringify(wantDeltas) &&
      (await state(page)).hash.includes("cmp=3"),
    "standings: the change against a chosen turn", [deltas, wantDeltas]);
    await page.select("#compare", "");
    const cursor = () => page.$eval("#charts .cursor", (c) => Number(c.getAttribute("x1")));
    const at14 = await cursor();
    await page.keyboard.press("ArrowLeft");
    const at13 = await cursor();
    check(at13 < at14 && at14 > 300, "charts: the cursor follows the turn", [at13, at14]);

    // Pointing at a chart names a race and its value; a click goes to the turn.
    const chart = await page.$eval('#charts figure[data-field="Population"] svg', (svg) => {
      const r = svg.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width, h: r.height };
    });
    // turn 8 of 3..14 on the chart's x axis (viewBox 440 wide, plot 58..348)
    const x8 = chart.x + (58 + (8 - 3) / 11 * 290) / 440 * chart.w;
    await page.mouse.move(x8, chart.y + chart.h / 2);
    const readout = await page.$eval('#charts figure[data-field="Population"] .readout',
      (t) => t.textContent);
    const m = /^(.*): ([0-9.]+) \(turn 8\)$/.exec(readout);
    const real8 = m && racesDbf.find((r) => r.TURN === "8" && r.NAME === m[1]);
    check(m && real8 && real8.POPULATION === m[2],
      "charts: pointing names a race and its value in that turn", readout);
    await page.mouse.click(x8, chart.y + chart.h / 2);
    check((await state(page)).turn === "8", "charts: a click goes to the turn");

    await page.select("#scale", "share");
    const shares = await page.$eval("#charts .title", (e) => e.textContent);
    check(shares === "Drive (% of all races)", "share of all races mode", shares);
    await page.close();
  }

  // A pinned planet's history, and a planet row pinning its planet.
  {
    const page = await open(browser, sample, "#turn=9&view=planets");
    await page.type("#planet-find", "PRIME");
    const found = (await tableTexts(page, "#planets")).map((r) => r[0]);
    const wantFound = planetsDbf.filter((r) => r.TURN === "9" && /prime/i.test(r.NAME))
      .map((r) => r.NAME);
    check(found.length > 0 && JSON.stringify([...found].sort()) ===
      JSON.stringify([...wantFound].sort()) && (await state(page)).turn === "9",
    "planets: the name filter, case-blind", [found, wantFound]);
    await page.$eval("#planet-find", (e) => { e.value = ""; e.dispatchEvent(new Event("input")); });
    const row = await page.$eval("#planets tbody tr:nth-child(3)", (tr) => ({
      planet: tr.dataset.planet, id: tr.cells[1].textContent }));
    await page.click("#planets tbody tr:nth-child(3)");
    const s = await state(page);
    check(s.view === "map" && new RegExp("pin=" + row.id + "(&|$)").test(s.hash),
      "planets: clicking a row pins it on the map", [s, row]);
    const history = await tableTexts(page, "#pin-table");
    const want = planetsDbf.filter((r) => r.ID === row.id).map((r) => [r.TURN,
      uninhabited(r.OWNER), r.POPULATION, r.INDUSTRY]);
    check(JSON.stringify(history) === JSON.stringify(want) && want.length === 12,
      "pinned planet: owner, population and industry of every turn", [history, want]);

    // hovering over the pinned planet's disc shows its values
    const box = await page.$eval("#map", (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top };
    });
    const at = await page.evaluate(() => window.__atlasPlanetPoint &&
      window.__atlasPlanetPoint());
    if (at) {
      await page.mouse.move(box.x + at.x, box.y + at.y);
      const hover = await page.$$eval("#hover dd", (d) => d.map((x) => x.textContent));
      check(hover[0] && hover[0].endsWith("#" + row.id), "map: hover shows the planet", hover);
    }
    await page.close();
  }

  // The events of a game with known owner changes.
  {
    const page = await open(browser, owners, "#view=events");
    const events = await page.$$eval("#events li", (lis) => lis.map((li) =>
      li.textContent.replace(/\s+/g, " ").trim()));
    // tech levels are left out at first; the player's (Alpha's) gains and
    // losses are marked; turn 4 comes after the missing turn 3
    const want = [
      "turn 2 Bravo #2: uninhabited → Beta",
      "turns 3–4 lost Alfa #1: Alpha → Beta",
      "turns 3–4 Gamma appears",
      "turn 5 gained Charlie #3: Beta → Alpha",
      "turn 5 Gamma vanishes",
    ];
    check(JSON.stringify(events) === JSON.stringify(want),
      "events: owner changes, a race appearing and vanishing, gains and losses, the span", events);
    const marks = await page.$$eval("#events li", (lis) => lis.map((li) =>
      (li.classList.contains("gain") ? "gain" : "") + (li.classList.contains("loss") ? "loss" : "")));
    check(JSON.stringify(marks) === JSON.stringify(["", "loss", "", "gain", ""]),
      "events: the player's gain and loss marked", marks);
    await page.click('#event-kinds input[value="tech"]');
    const tech = await page.$$eval("#events li.tech", (lis) => lis.map((li) =>
      li.textContent.replace(/\s+/g, " ").trim()));
    check(JSON.stringify(tech) === JSON.stringify(["turn 2 Alpha Drive reached 2"]),
      "events: tech levels shown when asked for", tech);
    await page.click('#event-kinds input[value="tech"]');
    const missing = await page.$eval("#fact-missing", (e) => e.textContent);
    check(missing === "3", "header: the missing turn", missing);
    const ticks = await page.$$eval(".missing-turn", (t) => t.map((x) => x.title));
    check(ticks.length === 1 && ticks[0] === "turn 3 is missing", "slider: the missing turn is marked", ticks);
    await page.click("#events li:nth-child(2) button");
    const s = await state(page);
    check(s.turn === "4" && s.view === "map" && /pin=1(&|$)/.test(s.hash),
      "events: a click goes to its turn and pins its planet", s);
    await page.keyboard.press("ArrowLeft");
    check((await state(page)).turn === "2", "keys: a missing turn is skipped");
    await page.close();
  }

  // The owner changes of the Events view are the rows of annexport's
  // owner_changes (read with the sqlite3 program, when there is one).
  {
    const sqlite3 = spawnSync("sqlite3", ["-version"], { encoding: "utf8" });
    if (sqlite3.status !== 0) {
      console.log("skip events: owner changes as annexport's owner_changes (no sqlite3)");
    } else {
      const lists = [];
      for (const [page, history] of [[owners, "owners.his"], [large, "large/gcomm.his"]]) {
        const db = path.join(work, history.replace(/\W/g, "_") + ".sqlite");
        run("annexport", ["-q", "-t", "sqlite", "-o", db, path.join(work, history)]);
        const rows = spawnSync("sqlite3", [db, "select turn, id, coalesce(old_owner, " +
          "'uninhabited'), coalesce(new_owner, 'uninhabited') from owner_changes " +
          "order by turn, id"], { encoding: "utf8" }).stdout.split("\n").filter((l) => l)
          .map((l) => l.split("|")).map(([t, id, from, to]) => `${t} #${id}: ${from} → ${to}`);
        const p = await open(browser, page, "#view=events");
        await p.$$eval("#event-kinds input", (boxes) => boxes.forEach((b) => {
          if (b.value !== "owner" && b.checked) b.click();
        }));
        const counted = await p.$$eval("#event-kinds label", (ls) => ls
          .filter((l) => l.querySelector("input").value === "owner")
          .map((l) => Number(/\((\d+)\)/.exec(l.textContent)[1]))[0]);
        // The list makes only the lines in sight: the changes it lists, as
        // the page derives them, and the first lines as shown.
        const shown = await p.evaluate(() => window.__atlasOwnerChanges());
        const lines = await p.$$eval("#events li", (lis) => lis.slice(0, 3).map((li) =>
          li.textContent.replace(/\s+/g, " ").trim()
            .replace(/^turns? (?:\d+\u2013)?(\d+) .*?#(\d+): /, "$1 #$2: ")));
        check(lines.length > 0 && lines.every((l) => shown.includes(l)),
          "events: the lines shown are the changes of " + history, [lines, shown.slice(0, 3)]);
        const sorted = (list) => list.slice().sort((x, y) => parseInt(x) - parseInt(y) ||
          parseInt(x.split("#")[1]) - parseInt(y.split("#")[1]));
        lists.push([history, rows.length, counted, sorted(shown).slice(0, 3), rows.slice(0, 3)]);
        check(rows.length > 0 && counted === rows.length &&
          JSON.stringify(sorted(shown)) === JSON.stringify(rows),
        "events: the owner changes of " + history + " are annexport's owner_changes",
        lists[lists.length - 1]);
        await p.close();
      }
    }
  }

  // Names that are markup render as text and run nothing.
  {
    const names = ["</script><b>x</b>", "<img src=x onerror=alert(1)>",
      "\"'&amp;<script>alert(2)</script>", "<svg onload=alert(3)>"];
    const seen = [];
    for (const view of ["map", "races", "planets", "events", "ships"]) {
      const page = await open(browser, hostile, "#view=" + view + "&turn=4&pin=1");
      const r = await page.evaluate(() => ({
        title: document.title,
        h1: document.getElementById("title").textContent,
        body: document.body.textContent,
        injected: document.querySelectorAll("main b, main img, main svg[onload], header b, main script").length,
      }));
      seen.push([view, r.injected, page.log.dialogs, page.log.errors]);
      check(r.injected === 0 && page.log.dialogs.length === 0 && page.log.errors.length === 0 &&
        page.log.requests.length === 1,
      `hostile names, ${view} view: no element made, no dialog, no error, no request`,
      [r.injected, page.log.dialogs, page.log.errors, page.log.requests]);
      if (view === "map") {
        check(r.title === names[0] && r.h1 === names[0],
          "hostile names: the game's name is the title, as text", [r.title, r.h1]);
      }
      // The legend and the owner filter hold every race from the start; the
      // pinned planet, the planets table and the event list its name.
      const wanted = view === "races" || view === "ships" ? names.slice(0, 3) : names;
      const missingNames = wanted.filter((n) => !r.body.includes(n));
      check(missingNames.length === 0, `hostile names, ${view} view: shown as their characters`,
        missingNames);
      await page.close();
    }
  }
  // A GalaxyView file: what the form does not hold is not shown, not even
  // as the records' defaults.
  {
    const page = await open(browser, galaxyView, "#turn=8&view=planets");
    const heads = (sel) => page.$$eval(sel + " thead th", (ths) => ths.map((t) => t.textContent));
    const planetHeads = await heads("#planets");
    check(JSON.stringify(planetHeads) === JSON.stringify(["Name", "X", "Y", "Owner",
      "Size", "Population", "Industry", "Resources"]),
    "GalaxyView: no planet number, producing or stocks", planetHeads);
    const viewPlanets = readDbf(path.join(work, "view-tables", "planets.dbf"));
    const want = viewPlanets.filter((r) => r.TURN === "8").map((r) => [r.NAME, r.X, r.Y,
      uninhabited(r.OWNER), r.SIZE, r.POPULATION, r.INDUSTRY, r.RESOURCES]);
    const shown = await tableTexts(page, "#planets");
    const order = (rows) => rows.map((r) => JSON.stringify(r)).sort();
    check(want.length > 0 && JSON.stringify(order(shown)) === JSON.stringify(order(want)),
      "GalaxyView: the planets of turn 8 as view2tbl's table has them",
      [shown.slice(0, 2), want.slice(0, 2)]);
    await page.click("#tabs button[data-view=races]");
    const raceHeads = await heads("#standings");
    check(!raceHeads.includes("Rel") && !raceHeads.includes("Full") &&
      raceHeads.includes("Votes"), "GalaxyView: no relation and no full column", raceHeads);
    // the values annexport gives of the same file, at two decimals
    const exported = spawnSync(path.join(binDir, "annexport"), ["-t", "jsonl", "--table",
      "races", path.join(work, "view", "gv.his")], { encoding: "utf8" }).stdout
      .split("\n").filter((l) => l).map((l) => JSON.parse(l)).filter((r) => r.turn === 8);
    const two = (v) => v.toFixed(2);
    const wantRaces = exported.map((r) => [r.name, two(r.drive), two(r.weapons), two(r.shields),
      two(r.cargo), two(r.population), two(r.industry), String(r.planets), two(r.votes)]);
    const shownRaces = (await tableTexts(page, "#standings")).map((r) => r.slice(0, 9));
    check(wantRaces.length > 0 && JSON.stringify(order(shownRaces)) === JSON.stringify(order(wantRaces)) &&
      exported.every((r) => r.relation === null && r.full === null),
    "GalaxyView: the standings of turn 8 hold annexport's values", [shownRaces[0], wantRaces[0]]);
    await page.click("#tabs button[data-view=ships]");
    const note = await page.$eval("#ships-note", (e) => e.textContent);
    const ships = await page.$eval("#ships", (e) => e.hidden);
    check(note === "A GalaxyView history file holds no ship types." && ships,
      "GalaxyView: the ship types are said to be missing", note);
    const facts = await page.$$eval("#facts dd", (dds) =>
      Object.fromEntries(dds.map((d) => [d.id, d.textContent])));
    check(facts["fact-game"] === "not in this form" && facts["fact-ships"] === "not in this form" &&
      facts["fact-form"] === "GalaxyView history file gv.his",
    "GalaxyView: the header says what the form does not hold", facts);
    await page.close();
  }

  // The map's own controls: zoom, fit, the races key, Escape.
  {
    const page = await open(browser, sample, "#turn=6&pin=4");
    const centre = await page.$eval("#map", (c) => ({ x: c.clientWidth / 2, y: c.clientHeight / 2 }));
    const away = async () => {
      const p = await page.evaluate(() => window.__atlasPlanetPoint());
      return Math.hypot(p.x - centre.x, p.y - centre.y);
    };
    const fitted = await away();
    await page.click("#zoom-in");
    const zoomed = await away();
    await page.keyboard.press("-");
    const back = await away();
    await page.click("#zoom-in");
    await page.click("#fit");
    const refit = await away();
    check(fitted > 10 && Math.abs(zoomed / fitted - 1.5) < 0.01 &&
      Math.abs(back - fitted) < 0.5 && Math.abs(refit - fitted) < 0.5 &&
      !(await state(page)).hash.includes("zoom="),
    "map: + and - zoom about the centre, Fit all shows all again", [fitted, zoomed, back, refit]);

    // A zoomed and dragged map is in the fragment and opens so again.
    await page.click("#zoom-in");
    await page.click("#zoom-in");
    const box = await page.$eval("#map", (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    await page.mouse.move(box.x, box.y);
    await page.mouse.down();
    await page.mouse.move(box.x + 40, box.y + 25, { steps: 4 });
    await page.mouse.up();
    const here = await page.evaluate(() => window.__atlasPlanetPoint());
    await page.waitForFunction(() => /zoom=2\.25&x=[-0-9.]+&y=[-0-9.]+/.test(location.hash),
      { timeout: 3000 }).catch(() => {});
    const link = (await state(page)).hash;
    const linked = await open(browser, sample, link);
    const there = await linked.evaluate(() => window.__atlasPlanetPoint());
    check(/zoom=2\.25&/.test(link) && Math.abs(here.x - there.x) < 1 &&
      Math.abs(here.y - there.y) < 1,
    "map: the zoom and the place are in the fragment, and a link opens them", [link, here, there]);
    await linked.close();
    await page.click("#fit");

    const key = await page.$$eval("#map-races .map-race[data-race]", (bs) => bs.map((b) => ({
      race: b.dataset.race, text: b.textContent })));
    const held = new Map();
    for (const r of planetsDbf.filter((r) => r.TURN === "6" && uninhabited(r.OWNER) !== "uninhabited")) {
      held.set(r.OWNER, (held.get(r.OWNER) || 0) + 1);
    }
    const counts = key.map((k) => k.text);
    const wantCounts = [...held.entries()].map(([name, n]) => name + n);
    check(key.length > 1 && key[0].text.startsWith("Terrans") &&
      wantCounts.every((t) => counts.includes(t)),
    "map: the races key gives the planets each race holds, the player's first", [counts, wantCounts]);
    const other = key[1].race;
    const names = await raceNames(page);
    await page.click(`#map-races .map-race[data-race="${other}"]`);
    const s = await state(page);
    const off = await page.$eval(`#map-races .map-race[data-race="${other}"]`,
      (b) => b.getAttribute("aria-pressed"));
    await page.click("#tabs button[data-view=races]");
    const hiddenLines = await page.$$eval("#charts path.line", (ps, o) => ps
      .filter((p) => p.dataset.race === o).length, other);
    const allLines = await page.$$eval("#charts path.line", (ps) => ps.length);
    check(new RegExp("hide=" + encodeURIComponent(names[other]) + "(&|$)").test(s.hash) && off === "false" &&
      hiddenLines === 0 && allLines === 9 * 7,
    "map: a race hidden from the key is hidden in the charts too", [s.hash, off, hiddenLines]);
    await page.click("#tabs button[data-view=map]");
    await page.click("#map-races .map-none");
    const allOff = await page.$$eval("#map-races .map-race[data-race]", (bs) =>
      bs.every((b) => b.getAttribute("aria-pressed") === "false"));
    const hideAll = (await state(page)).hash;
    await page.click("#map-races .map-all");
    const noneOff = await page.$$eval("#map-races .map-race[data-race]", (bs) =>
      bs.every((b) => b.getAttribute("aria-pressed") === "true"));
    check(allOff && noneOff && /show=(&|$)/.test(hideAll) &&
      !(await state(page)).hash.includes("hide="),
    "map: the races key hides all and shows all", [allOff, noneOff, hideAll]);
    await page.keyboard.press("Escape");
    const unpinned = await state(page);
    const pinnedShown = await page.$eval("#pinned", (e) => !e.hidden);
    check(!unpinned.hash.includes("pin=") && !pinnedShown, "keys: Escape unpins", unpinned);
    await page.close();
  }

  // A long game: the planets table and the event list make only the rows
  // in sight and some around them (spacers stand for the rest), sorted
  // over all of them; scrolling brings in the others.
  {
    const page = await open(browser, large, "#turn=50&view=planets");
    const frame = () => page.evaluate(() => new Promise((r) =>
      requestAnimationFrame(() => requestAnimationFrame(r))));
    const made = () => page.$$eval("#planets tbody tr:not(.spacer)", (trs) => trs.length);
    await page.click("#planets th:nth-child(7)");  // Population, largest first
    const sizes = await page.evaluate(() => {
      const body = document.querySelector("#planets tbody");
      return { body: body.getBoundingClientRect().height,
        row: body.querySelector("tr:not(.spacer)").getBoundingClientRect().height };
    });
    const first = await made();
    // Every row met while scrolling down the table, each window sorted.
    const seen = new Map();
    const windows = [];
    for (let y = 0; ; y += 400) {
      await page.evaluate((to) => window.scrollTo(0, to), y);
      await frame();
      const rows = await page.$$eval("#planets tbody tr:not(.spacer)", (trs) =>
        trs.map((tr) => [tr.dataset.planet, Number(tr.cells[6].textContent)]));
      for (const [p, v] of rows) seen.set(p, v);
      windows.push(rows.map((r) => r[1]));
      const end = await page.evaluate(() => window.scrollY + window.innerHeight >=
        document.documentElement.scrollHeight - 1);
      if (end || y > 40000) break;
    }
    const sortedDown = (a) => a.every((v, i) => i === 0 || v <= a[i - 1]);
    const all = Array.from(seen.values());
    const count = await page.$eval("#planet-count", (e) => e.textContent);
    check(first > 20 && first < 320 && Math.abs(sizes.body - 320 * sizes.row) < 1 &&
      seen.size === 320 && windows.every(sortedDown) &&
      windows[0][0] === Math.max(...all) &&
      windows[windows.length - 1].at(-1) === Math.min(...all) &&
      count === "320 planets in turn 50",
    "long table: only the rows in sight are made, sorted over all, every one reached by scrolling",
    [first, sizes, seen.size, windows.length, count]);
    await page.evaluate(() => window.scrollTo(0, 0));
    await page.keyboard.press("ArrowRight");
    await frame();
    const stepped = (await tableTexts(page, "#planets")).filter((r) => r.length > 1)
      .map((r) => Number(r[6]));
    check(stepped.length === first && sortedDown(stepped),
      "long table: a step keeps the rows in sight, sorted", [stepped.length, first]);

    await page.click("#tabs button[data-view=events]");
    const counted = await page.$$eval("#event-kinds label", (ls) => ls
      .filter((l) => l.querySelector("input").checked)
      .map((l) => Number(/\((\d+)\)/.exec(l.textContent)[1])).reduce((a, b) => a + b, 0));
    const list = await page.evaluate(() => {
      const box = document.getElementById("events");
      const lis = box.querySelectorAll("li");
      return { made: lis.length, height: box.getBoundingClientRect().height,
        row: lis[0].getBoundingClientRect().height,
        count: document.getElementById("event-count").textContent };
    });
    const current = await page.$$eval("#events li.current", (lis) => lis.map((li) => li.dataset.turn));
    const inSight = await page.$eval("#events li.current", (li) => {
      const r = li.getBoundingClientRect();
      return r.top >= 0 && r.bottom <= window.innerHeight && window.scrollY > 0;
    });
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await frame();
    const end = await page.evaluate(() => {
      const box = document.getElementById("events");
      const lis = Array.from(box.querySelectorAll("li"));
      const last = lis[lis.length - 1];
      return { turns: lis.map((li) => Number(li.dataset.turn)),
        gap: box.getBoundingClientRect().bottom - last.getBoundingClientRect().bottom };
    });
    check(counted > 400 && list.made < counted && list.count === counted + " events" &&
      Math.abs(list.height - counted * list.row) < 1 && current.length > 0 &&
      current.every((t) => t === "51") && inSight &&
      end.turns.every((t, i) => i === 0 || t >= end.turns[i - 1]) && Math.abs(end.gap) < 1,
    "events: a long list makes the events in sight, the turn's marked and in sight, the last reached",
    [counted, list, current.length, inSight, end.gap]);
    await page.close();
  }

  // Play keeps its speed when a turn is slow: the turn due is shown at the
  // next frame, not one turn after the other.
  {
    const page = await open(browser, large, "#turn=3&view=map");
    const turn = () => page.$eval("#slider", (s) => Number(s.value));
    await page.select("#speed", "100");
    const from = await turn();
    // the time from the press to the frame after a slow turn, and the turn
    // shown then
    const [gone, to] = await page.evaluate(async () => {
      const t0 = performance.now();
      document.getElementById("play").click();
      await new Promise((r) => setTimeout(r, 120));
      const t1 = performance.now();
      while (performance.now() - t1 < 800) { /* a slow turn */ }
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return [performance.now() - t0, Number(document.getElementById("slider").value)];
    });
    await page.click("#play");
    const label = await page.$eval("#play", (b) => [b.textContent, b.getAttribute("aria-pressed")]);
    const due = Math.floor(gone / 100);
    check(to - from >= due - 1 && to - from <= due + 1 &&
      label[0] === "Play" && label[1] === "false",
    "play: after a slow turn it shows the turn due, at 10 turns a second", [from, to, gone, label]);
    await page.close();
  }

  // The race buttons beside the map are kept from turn to turn, their
  // counts as a page opened at the turn has them; of many races, 60 and a
  // button for the rest.
  {
    const page = await open(browser, large, "#turn=40&view=map");
    const chips = (p) => p.$$eval("#map-races .map-race[data-race]", (bs) =>
      bs.map((b) => [b.dataset.race, b.querySelector(".held").textContent]));
    await page.evaluate(() => {
      window.__chips = Array.from(document.querySelectorAll("#map-races .map-race[data-race]"));
    });
    for (let i = 0; i < 5; i++) await page.keyboard.press("ArrowRight");
    const kept = await page.evaluate(() => window.__chips.every((b) => b.isConnected &&
      document.querySelector(`#map-races .map-race[data-race="${b.dataset.race}"]`) === b));
    const stepped = await chips(page);
    const fresh = await open(browser, large, "#turn=45&view=map");
    const opened = await chips(fresh);
    check(kept && stepped.length > 5 && JSON.stringify(stepped) === JSON.stringify(opened),
      "map: the race buttons are kept on a step, in the order and with the counts of the turn",
      [kept, stepped.slice(0, 4), opened.slice(0, 4)]);
    await fresh.close();
    await page.close();

    const crowd = await open(browser, crowded, "#view=map");
    const count = () => crowd.$$eval("#map-races .map-race[data-race]", (bs) => bs.length);
    const more = () => crowd.$eval("#map-races .map-more", (b) =>
      [b.textContent, b.getAttribute("aria-expanded")]);
    const before = [await count(), await more()];
    await crowd.click("#map-races .map-more");
    const after = [await count(), await more()];
    await crowd.click("#map-races .map-more");
    const again = await count();
    check(before[0] === 60 && before[1][0] === "10 more races" && before[1][1] === "false" &&
      after[0] === 70 && after[1][0] === "fewer races" && after[1][1] === "true" && again === 60,
    "map: of 70 races, buttons for 60 and one for the other 10", [before, after, again]);
    await crowd.close();
  }

  // A long run of missing turns: one mark, one range, a quick page.
  {
    const page = await open(browser, gaps, "#turn=2");
    const ready = await page.evaluate(() => Number(document.body.dataset.readyMs));
    const ticks = await page.$$eval(".missing-turn", (t) => t.map((x) => x.title));
    const missing = await page.$eval("#fact-missing", (e) => e.textContent);
    await page.keyboard.press("ArrowRight");
    const after = await page.$eval("#turn", (e) => [e.textContent, e.title]);
    await page.keyboard.press("ArrowLeft");
    const back = await page.$eval("#turn", (e) => [e.textContent, e.title]);
    check(JSON.stringify(ticks) === JSON.stringify(["turns 3\u201329999 are missing"]) &&
      missing === "3\u201329999" && after[0] === "30000" &&
      after[1] === "turns 3\u201329999 are missing" && back[0] === "2" && back[1] === "" &&
      ready < 2000 && page.log.errors.length === 0,
    "missing turns: a long run is one mark and one range, skipped by a step",
    [ticks, missing, after, back, ready, page.log.errors]);
    await page.close();
  }

  // The events of one race.
  {
    const page = await open(browser, owners, "#view=events");
    const gamma = await page.$$eval("#event-race option", (os) =>
      os.filter((o) => o.textContent === "Gamma").map((o) => o.value)[0]);
    await page.select("#event-race", gamma);
    const shown = await page.$$eval("#events li", (lis) => lis.map((li) =>
      li.textContent.replace(/\s+/g, " ").trim()));
    await page.select("#event-race", "");
    const again = await page.$$eval("#events li", (lis) => lis.length);
    check(JSON.stringify(shown) === JSON.stringify(["turns 3–4 Gamma appears",
      "turn 5 Gamma vanishes"]) && again === 5, "events: the events of one race", [shown, again]);
    const beta = await page.$$eval("#event-race option", (os) =>
      os.filter((o) => o.textContent === "Beta").map((o) => o.value)[0]);
    await page.select("#event-race", beta);
    const betas = await page.$$eval("#events li", (lis) => lis.length);
    check(betas === 3, "events: an owner change counts for the race it left and the one it went to", betas);
    await page.close();
  }

  // A phone-width window: nothing wider than the screen, a tap pins.
  {
    const page = await browser.newPage();
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    const widths = [];
    for (const view of ["map", "races", "planets", "events", "ships"]) {
      await page.goto(pathToFileURL(sample).href + "#turn=9&pin=3&view=" + view);
      await page.reload({ waitUntil: "load" });
      await page.waitForSelector("body[data-ready]");
      widths.push(await page.evaluate((v) => [v, document.documentElement.scrollWidth,
        document.documentElement.clientWidth], view));
    }
    check(widths.every(([, sw, cw]) => sw <= cw && cw <= 390),
      "phone width: no view is wider than the window", widths);
    await page.goto(pathToFileURL(sample).href + "#turn=9&view=map");
    await page.reload({ waitUntil: "load" });
    await page.waitForSelector("body[data-ready]");
    const box = await page.$eval("#map", (c) => {
      const r = c.getBoundingClientRect();
      return { x: r.left, y: r.top, w: r.width };
    });
    const at = await page.evaluate(() => window.__atlasPlanetPoint(5));
    await page.touchscreen.tap(box.x + at.x, box.y + at.y);
    const s = await state(page);
    const facts = await page.$$eval("#hover dd", (d) => d.map((x) => x.textContent));
    const id = planetsDbf.find((r) => r.TURN === "9" &&
      facts[0] && facts[0].endsWith("#" + r.ID));
    check(box.w <= 390 && /pin=6(&|$)/.test(s.hash) && id !== undefined && errors.length === 0,
      "phone width: a tap on a planet pins it and shows its values", [box, s, facts, errors]);
    await page.close();
  }

  // Every line of the event lists inside its list and the list inside the
  // window, on a desk and on a phone; the side panel does not scroll
  // sideways.
  for (const [width, height] of [[1280, 800], [390, 844]]) {
    const page = await browser.newPage();
    await page.setViewport({ width, height });
    const outside = [];
    for (const view of ["map", "events"]) {
      await page.goto(pathToFileURL(sample).href + "#turn=14&view=" + view);
      await page.reload({ waitUntil: "load" });
      await page.waitForSelector("body[data-ready]");
      outside.push(...await page.$$eval(`#view-${view} .events .go`, (gos) => gos.map((g) => {
        const r = g.getBoundingClientRect();
        const list = g.closest(".events").getBoundingClientRect();
        const side = g.closest("#side");
        return { text: g.textContent, left: r.left, right: r.right, list: [list.left, list.right],
          window: document.documentElement.clientWidth,
          sideways: side ? side.scrollWidth - side.clientWidth : 0 };
      }).filter((g) => g.right > g.list[1] + 0.5 || g.left < g.list[0] - 0.5 ||
        g.list[1] > g.window || g.sideways > 0)));
    }
    const lines = await page.$$eval("#events .go", (gos) => gos.length);
    check(lines > 20 && outside.length === 0,
      `events at ${width}x${height}: every line inside its list and the window`, outside.slice(0, 3));
    await page.close();
  }

  // The planets' names on the map: none touches another, all inside the
  // map, on a phone as on a desk; zoomed in, more of them have room.
  for (const [width, height] of [[390, 844], [1280, 800]]) {
    const page = await browser.newPage();
    await page.setViewport({ width, height });
    const seen = [];
    for (const turn of [3, 9, 14]) {
      await page.goto(pathToFileURL(sample).href + "#view=map&turn=" + turn);
      await page.reload({ waitUntil: "load" });
      await page.waitForSelector("body[data-ready]");
      const r = await page.evaluate(() => {
        const boxes = window.__atlasLabels ? window.__atlasLabels() : [];
        const c = document.getElementById("map");
        const touching = [];
        boxes.forEach((a, i) => boxes.slice(i + 1).forEach((b) => {
          if (a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h) {
            touching.push([a, b]);
          }
        }));
        const out = boxes.filter((b) => b.x < 0 || b.y < 0 || b.x + b.w > c.clientWidth ||
          b.y + b.h > c.clientHeight);
        // nor covers the centre of a planet
        for (let p = 0; p < 60; p++) {
          const at = window.__atlasPlanetPoint(p);
          const over = at && boxes.find((b) => at.x > b.x && at.x < b.x + b.w &&
            at.y > b.y && at.y < b.y + b.h);
          if (over) out.push([p, over]);
        }
        return { count: boxes.length, touching: touching.slice(0, 2), out: out.slice(0, 2) };
      });
      seen.push([turn, r]);
    }
    check(seen.every(([, r]) => r.count > 3 && r.touching.length === 0 && r.out.length === 0),
      `map names at ${width}x${height}: none touches another or leaves the map`, seen);
    if (width === 390) {
      // zoomed in, names left out for want of room come back
      const named = () => page.evaluate(() => (window.__atlasLabels ? window.__atlasLabels() : [])
        .map((b) => b.planet));
      const before = await named();
      await page.click("#zoom-in");
      await page.click("#zoom-in");
      const inSight = await page.evaluate(() => {
        const c = document.getElementById("map");
        const out = [];
        for (let p = 0; p < 60; p++) {
          const at = window.__atlasPlanetPoint(p);
          if (at && at.x > 0 && at.y > 0 && at.x < c.clientWidth && at.y < c.clientHeight) out.push(p);
        }
        return out;
      });
      const after = await named();
      const back = after.filter((p) => !before.includes(p));
      check(back.length > 0 && after.every((p) => inSight.includes(p)),
        "map names on a phone: zoomed in, names left out have room again", [before, after]);
    }
    await page.close();
  }

  // Values too long to show whole (1.5e300, 2.5e12) are shown compact in
  // every view; the tables stay inside the window; the data keeps them whole.
  {
    const page = await open(browser, edges, "#turn=1&view=races");
    const standings = await page.$$eval("#standings tbody tr", (trs) => trs.map((tr) =>
      Array.from(tr.cells).map((td) => (td.querySelector(".value") || td).textContent.trim())));
    const exact = await page.$$eval("#standings tbody tr:first-child .value[title]",
      (vs) => vs.map((v) => v.title));
    const fits = async (sel) => page.$eval(sel, (t) =>
      t.getBoundingClientRect().right <= document.documentElement.clientWidth &&
      document.documentElement.scrollWidth <= document.documentElement.clientWidth);
    const standingsFit = await fits("#standings");
    const axis = await page.$$eval('#charts figure[data-field="Population"] .axis',
      (ts) => ts.map((t) => t.textContent));
    await page.click("#tabs button[data-view=planets]");
    const planets = await tableTexts(page, "#planets");
    const planetsFit = await fits("#planets");
    const huge = planets.findIndex((r) => r[0] === "Huge");
    const pinned = await open(browser, edges, "#turn=2&view=map&pin=" +
      await page.$eval(`#planets tbody tr:nth-child(${huge + 1})`, (tr) => tr.cells[1].textContent));
    const facts = await pinned.$$eval("#hover dt, #hover dd", (d) => d.map((x) => x.textContent));
    const history = await tableTexts(pinned, "#pin-table");
    const top = await pinned.$eval("#pin-chart .label[text-anchor=end]", (t) => t.textContent);
    const data = fs.readFileSync(edges, "utf8");
    const cases = [
      ["standings: population", standings[0][5], "1.5e300"],
      ["standings: industry", standings[0][6], "2.5e12"],
      ["standings: drive, as ever", standings[0][1], "1.00"],
      ["chart axis: the top", axis.filter((t) => /e300$/.test(t)).pop(), "1.5e300"],
      ["planets: population", planets[huge][6], "1.5e300"],
      ["planets: industry", planets[huge][7], "2.5e12"],
      ["planets: a plain value", planets[huge ? 0 : 1][6], "50.00"],
      ["hover: population", facts[facts.indexOf("Population") + 1], "1.5e300"],
      ["history: turn 1", history[0].join(" "), "1 Alpha 1.5e300 2.5e12"],
      ["pinned chart: the top", top, "top 1.5e300"],
    ];
    const wrong = cases.filter(([, got, want]) => got !== want);
    // pointing at a compact value shows every digit
    if (exact.length !== 2 || !/^15000000000000000000[0-9]{280,}\.[0-9]{2}$/.test(exact[0]) ||
      exact[1] !== "2500000000000.00") wrong.push(["standings: the titles", exact]);
    check(wrong.length === 0 && standingsFit && planetsFit,
      "large values: shown compact, the tables inside the window", [wrong, standingsFit, planetsFit]);
    check(/"15000000000000000000[0-9]{280,}\.00"/.test(data) && data.includes("250000000000000"),
      "large values: the data embedded keeps every digit");
    check(page.log.errors.length === 0 && pinned.log.errors.length === 0,
      "large values: no error", [page.log.errors, pinned.log.errors]);
    await pinned.close();
    await page.close();
  }

  // A history of no turns, and a turn without planets, say so.
  {
    const cases = [
      [empty, "#view=map", "#map-note", "This history holds no turns."],
      [empty, "#view=planets", "#no-turns", "This history holds no turns: there is nothing to show."],
      [empty, "#view=races", "#no-turns", "This history holds no turns: there is nothing to show."],
      [edges, "#view=map&turn=3", "#map-note", "Turn 3 holds no planets."],
      [edges, "#view=map&turn=2", "#map-note", null],
    ];
    const wrong = [];
    for (const [file, fragment, sel, want] of cases) {
      const page = await open(browser, file, fragment);
      const got = await page.evaluate((sel) => {
        const e = document.querySelector(sel);
        const r = e && e.getBoundingClientRect();
        return !e || e.hidden || r.width === 0 ? null : e.textContent;
      }, sel);
      if (got !== want || page.log.errors.length) wrong.push([file, fragment, got, page.log.errors]);
      // stepping on from the empty turn takes the note away
      if (fragment.endsWith("turn=3")) {
        await page.keyboard.press("ArrowLeft");
        const after = await page.evaluate(() => document.getElementById("map-note")?.hidden);
        if (!after) wrong.push([fragment, "the note stays a turn back"]);
      }
      await page.close();
    }
    check(wrong.length === 0, "no turns, no planets: a note says so", wrong);
  }

  // A pinned planet whose population and industry are equal: both lines
  // show (one dashed over the other), and the key draws each as it is.
  {
    const page = await open(browser, edges, "#turn=1&view=map&pin=1");
    const title = await page.$eval("#pin-title", (e) => e.textContent);
    const r = await page.$$eval("#pin-chart path.series", (ps) => ps.map((p) => {
      const key = p.ownerSVGElement.querySelector(`.key[data-series="${p.dataset.series}"]`);
      const sample = key && key.querySelector("line");
      const look = (e) => [getComputedStyle(e).stroke, getComputedStyle(e).strokeDasharray];
      return { series: p.dataset.series, d: p.getAttribute("d"), look: look(p),
        key: key ? [key.textContent, ...look(sample)] : null };
    }));
    check(title.startsWith("Twin") && r.length === 2 && r[0].d === r[1].d &&
      r[0].look.join() !== r[1].look.join() && r[0].look[1] !== r[1].look[1] &&
      r.every((x) => x.key && x.key[0] === x.series && x.key[1] === x.look[0] &&
        x.key[2] === x.look[1]),
    "pinned planet: equal population and industry lines both show, with a key", [title, r]);
    await page.close();
  }

  // Keys belong to the focused control; the page's own keys work where no
  // control takes them.
  {
    const page = await open(browser, sample, "#turn=5&view=map");
    await page.focus("#next");
    await page.keyboard.press("Space");
    let s = await state(page);
    const playing = await page.$eval("#play", (b) => b.textContent);
    check(s.turn === "6" && playing === "Play",
      "keys: Space presses the focused button, not Play", [s, playing]);
    await page.focus("#tab-map");
    await page.keyboard.press("ArrowRight");
    s = await state(page);
    const tabs = await page.$$eval("#tabs [role=tab]", (bs) => bs.map((b) =>
      [b.dataset.view, b.tabIndex, b.getAttribute("aria-selected"),
        b.getAttribute("aria-controls"), document.activeElement === b]));
    check(s.view === "races" && s.turn === "6" &&
      JSON.stringify(tabs.find((t) => t[4])) === JSON.stringify(["races", 0, "true", "view-races", true]) &&
      tabs.filter((t) => t[1] === 0).length === 1,
    "keys: arrows on a tab move between tabs, the chosen one alone in the Tab order", [s, tabs]);
    await page.keyboard.press("End");
    check((await state(page)).view === "ships", "keys: End on a tab goes to the last tab");
    await page.focus("#slider");
    await page.keyboard.press("ArrowLeft");
    s = await state(page);
    check(s.turn === "5", "keys: the page's arrows step the turn on the slider", s);
    const named = await page.evaluate(() => ({
      slider: document.getElementById("slider").getAttribute("aria-valuetext"),
      steps: ["first", "back10", "prev", "next", "fwd10", "last"].map((id) =>
        document.getElementById(id).getAttribute("aria-label")),
    }));
    check(named.slider === "Turn 5" && named.steps.every((n) => n && /turn/.test(n)),
      "keys: the slider reads \"Turn 5\" and every step button has a name", named);
    await page.click("#tab-planets");
    const row = await page.$eval("#planets tbody tr:nth-child(2)", (tr) => tr.cells[1].textContent);
    await page.focus("#planets tbody tr:nth-child(2)");
    await page.keyboard.press("Enter");
    s = await state(page);
    check(s.view === "map" && new RegExp("pin=" + row + "(&|$)").test(s.hash),
      "keys: a planet row is pinned from the keyboard", [s, row]);
    await page.click("#tab-races");
    const charts = await page.$$eval("#charts svg", (ss) => ss.map((x) => x.getAttribute("aria-label")));
    const pinChart = await page.evaluate(() => {
      const c = document.querySelector("#pin-chart svg");
      return c ? c.getAttribute("aria-label") : null;
    });
    check(charts.length > 0 && charts.every((n) => /of the races, turn by turn$/.test(n)) &&
      /of the planet, turn by turn/.test(pinChart || ""),
    "charts: every chart has a name a screen reader speaks", [charts, pinChart]);
    await page.close();
  }

  // Names are isolated from the page's own text.
  {
    const page = await open(browser, owners, "#turn=5&view=map&pin=3");
    const title = await page.evaluate(() => document.querySelector("#pin-title bdi") &&
      document.querySelector("#pin-title bdi").textContent);
    await page.click("#tab-events");
    const r = await page.evaluate(() => ({
      races: [...document.querySelectorAll(".race")].map((e) => getComputedStyle(e).unicodeBidi),
      events: [...document.querySelectorAll("#events li.owner .what")].map((e) =>
        e.firstChild && e.firstChild.tagName),
    }));
    r.title = title;
    check(r.races.length > 0 && r.races.every((b) => b === "isolate") &&
      r.events.length > 0 && r.events.every((t) => t === "BDI") && r.title === "Charlie",
    "names: every race and planet name isolated (unicode-bidi, bdi)", r);
    await page.close();
  }

  // Links use the numbers and names the page shows; what cannot be read is
  // left out with a note, never a blank page.
  {
    const page = await open(browser, sample, "#turn=9&view=map&pin=7");
    const title = await page.$eval("#pin-title", (e) => e.textContent);
    check(/ #7 at /.test(title), "links: pin=7 pins planet #7", title);
    await page.close();
    const bad = await open(browser, sample, "#turn=%&view=races&pin=99999&hide=Krell");
    const r = await bad.evaluate(() => ({
      note: document.getElementById("link-note").hidden ? null :
        document.getElementById("link-note").textContent,
      view: document.querySelector("#tabs [aria-selected=true]").dataset.view,
      rows: document.querySelectorAll("#standings tbody tr").length,
    }));
    const s = await state(bad);
    check(r.note !== null && r.note.includes("\u201cturn=%\u201d cannot be read") &&
      r.note.includes("no planet 99999") && r.view === "races" && r.rows > 0 &&
      /hide=Krell(&|$)/.test(s.hash) && bad.log.errors.length === 0,
    "links: a part that cannot be read is left out with a note, the rest taken", [r, s, bad.log.errors]);
    await bad.click("#copy-link");
    await bad.waitForFunction(() => /^(Link copied|The link could not)/.test(
      document.getElementById("status").textContent), { timeout: 5000 }).catch(() => {});
    const status = await bad.$eval("#status", (e) => e.textContent);
    const href = await bad.evaluate(() => location.href);
    check(status === "Link copied: " + href, "links: Copy link copies the address", [status, href]);
    await bad.close();
  }

  // Dark, print and phone styles, and a line for a browser without script.
  {
    const page = await open(browser, sample, "#turn=9&view=races");
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "dark" }]);
    const dark = await page.evaluate(() => [getComputedStyle(document.body).backgroundColor,
      getComputedStyle(document.getElementById("controls")).backgroundColor]);
    await page.emulateMediaFeatures([{ name: "prefers-color-scheme", value: "light" }]);
    const light = await page.evaluate(() => getComputedStyle(document.body).backgroundColor);
    const lum = (c) => c.match(/\d+/g).slice(0, 3).reduce((a, x) => a + Number(x), 0);
    check(lum(dark[0]) < 150 && lum(dark[1]) < 150 && lum(light) > 600,
      "styles: a dark page where the system asks for one", [dark, light]);
    await page.emulateMediaType("print");
    const printed = await page.evaluate(() => ({
      controls: getComputedStyle(document.getElementById("controls")).display,
      box: getComputedStyle(document.getElementById("standings-box")).maxHeight,
    }));
    await page.emulateMediaType("screen");
    check(printed.controls === "none" && printed.box === "none",
      "styles: printed, no controls and the standings whole", printed);
    await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
    await page.reload({ waitUntil: "load" });
    await page.waitForSelector("body[data-ready]");
    const phone = await page.evaluate(() => {
      const bar = document.getElementById("controls");
      const tops = new Set([...bar.querySelectorAll("button")].map((b) =>
        Math.round(b.getBoundingClientRect().top)));
      const small = [...document.querySelectorAll("#controls button, #tabs button")]
        .map((b) => b.getBoundingClientRect()).filter((r) => r.height < 44 || r.width < 44);
      return { rows: tops.size, small: small.length };
    });
    check(phone.rows === 1 && phone.small === 0,
      "styles: on a phone the control bar is one row of 44-pixel targets", phone);
    await page.close();
    const off = await browser.newPage();
    await off.setJavaScriptEnabled(false);
    await off.goto(pathToFileURL(sample).href, { waitUntil: "load" });
    const line = await off.evaluate(() => {
      const p = document.querySelector("noscript p");
      return p ? [p.textContent, p.getBoundingClientRect().height > 0] : null;
    });
    check(line && /JavaScript/.test(line[0]) && line[1], "styles: a line for a browser without script", line);
    await off.close();
  }

  // The map as a PNG and a chart as an SVG, made in the page.
  {
    const page = await open(browser, sample, "#turn=9&view=map");
    const into = fs.mkdtempSync(path.join(scratch, "saved-"));
    const cdp = await page.target().createCDPSession();
    await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: into });
    const waitFor = async (name) => {
      for (let i = 0; i < 100; i++) {
        const f = path.join(into, name);
        if (fs.existsSync(f) && fs.statSync(f).size > 0) return fs.readFileSync(f);
        await new Promise((r) => setTimeout(r, 50));
      }
      return null;
    };
    await page.click("#save-map");
    const png = await waitFor("map-turn-9.png");
    await page.click("#tab-races");
    await page.click('#charts figure[data-field="Population"] button.save-chart');
    const svgFile = await waitFor("population-turn-9.svg");
    const text = svgFile ? svgFile.toString("utf8") : "";
    check(png && png.subarray(0, 8).equals(Buffer.from([137, 80, 78, 71, 13, 10, 26, 10])) &&
      text.startsWith("<?xml") && text.includes("<svg") && text.includes("path") &&
      page.log.requests.every((u) => u.split("#")[0] === page.url0.split("#")[0] ||
        u === "data:," || u.startsWith("blob:")),
    "save: the map as a PNG and a chart as an SVG, nothing fetched",
    [png && png.length, text.slice(0, 60), fs.readdirSync(into), page.log.requests]);
    await page.close();
  }

  // ---- finding, following and telling races apart ----

  // Colours: the page's palette is the one annchart draws with, each colour
  // at 3:1 or better on the map; of 30 races at most 20 in colour at a
  // time, each its own, the player's and the leading ones; the rest grey.
  {
    const rgb = (c) => { const n = parseInt(c.slice(1), 16); return [n >> 16, (n >> 8) & 255, n & 255]; };
    const lum = (c) => {
      const l = rgb(c).map((v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; });
      return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
    };
    const contrast = (a, b) => (Math.max(lum(a), lum(b)) + 0.05) / (Math.min(lum(a), lum(b)) + 0.05);
    const page = await open(browser, many, "#view=races");
    const d = pageData(many);
    const r = await page.evaluate(() => {
      const swatches = Array.from(document.querySelectorAll("#legend .legend-entry .swatch"))
        .map((s) => [Number(s.dataset.race), getComputedStyle(s).backgroundColor]);
      return { swatches };
    });
    Object.assign(r, { palette: d.palette, races: d.races.length });
    const hex = (css) => "#" + css.match(/\d+/g).slice(0, 3).map((v) => Number(v).toString(16).padStart(2, "0")).join("");
    const shown = r.swatches.map(([race, c]) => [race, hex(c)]);
    const coloured = shown.filter(([, c]) => r.palette.includes(c));
    const greys = shown.filter(([, c]) => c === "#7c8496");
    const distinct = new Set(coloured.map(([, c]) => c));
    check(r.races === 30 && r.palette.length === 20 &&
      r.palette.every((c) => contrast(c, "#0d1321") >= 3) &&
      coloured.length === 20 && distinct.size === 20 && greys.length === 10 &&
      coloured.some(([race]) => race === 0),
    "colours: 20 of 30 races in colour, each its own and at 3:1 on the map, the rest grey",
    [r.palette.map((c) => contrast(c, "#0d1321").toFixed(2)), coloured.length, greys.length]);
    // choosing a grey race gives it a colour
    const grey = greys[0][0];
    await page.type("#find", r.swatches.length ? await page.$eval(
      `#legend .legend-entry[data-race="${grey}"]`, (b) => b.textContent) : "");
    await page.keyboard.press("Enter");
    const after = hex(await page.$eval(`#legend .legend-entry[data-race="${grey}"] .swatch`,
      (s) => getComputedStyle(s).backgroundColor));
    check(r.palette.includes(after), "colours: a race chosen is given a colour", [grey, after]);
    await page.close();

    // the same colours as annchart gives the races listed in that order
    const sp = await open(browser, sample, "#view=races");
    const pageColours = await sp.$$eval("#legend .legend-entry", (bs) => bs.map((b) =>
      [b.textContent, getComputedStyle(b.querySelector(".swatch")).backgroundColor]));
    await sp.close();
    const order = pageColours.map(([n]) => n);
    const listings = order.map((n) => run("annals", ["/Fgch", "/I" + path.join(work, "game") + "/", n, "3", "14"]).stdout).join("");
    const listingFile = path.join(work, "listings.txt");
    fs.writeFileSync(listingFile, listings, "latin1");
    const chart = path.join(work, "chart.svg");
    run("annchart", ["-o", chart, listingFile]);
    const strokes = [...new Set([...fs.readFileSync(chart, "utf8").matchAll(/class="line" fill="none" stroke="(#[0-9a-f]{6})"/g)].map((m) => m[1]))];
    const atlasStrokes = order.map((n) => hex(pageColours.find(([m]) => m === n)[1]));
    check(strokes.length === order.length && JSON.stringify(strokes) === JSON.stringify(atlasStrokes),
      "colours: each race's colour is annchart's for the same order", [strokes, atlasStrokes]);
  }

  // Lighting a race: pointing at its name lights it in every view at once.
  {
    const page = await open(browser, owners, "#turn=5&view=map");
    const beta = await page.$eval('#map-races .map-race[data-race="1"]', (b) => b.textContent);
    const look = () => page.evaluate(() => {
      const style = (sel, p) => { const e = document.querySelector(sel); return e ? getComputedStyle(e)[p] : null; };
      return {
        label: style('#turn-events .race[data-race="1"]', "backgroundColor"),
        other: style('#turn-events .race[data-race="0"]', "backgroundColor"),
        line: style('#charts path.line[data-race="0"]', "opacity"),
        own: style('#charts path.line[data-race="1"]', "strokeWidth"),
        row: style('#standings tr[data-race="1"]', "outlineStyle"),
        rings: window.__atlasRings().lit,
      };
    });
    await page.hover('#map-races .map-race[data-race="1"] .race');
    const onMap = await look();
    await page.mouse.move(1, 1);
    const offMap = await look();
    await page.click("#tabs button[data-view=races]");
    await page.hover('#legend .legend-entry[data-race="1"]');
    const onRaces = await look();
    await page.mouse.move(1, 1);
    const offRaces = await look();
    check(beta.startsWith("Beta") && onMap.label === "rgb(255, 228, 138)" &&
      onMap.other !== onMap.label && JSON.stringify(onMap.rings) === "[0,1]" &&
      offMap.label !== onMap.label && offMap.rings.length === 0 &&
      onRaces.line === "0.25" && onRaces.own === "3.6px" && onRaces.row === "solid" &&
      offRaces.line === "1" && offRaces.row === "none",
    "lighting: a race pointed at is lit in the events, on the map, in the charts and the standings",
    [onMap, offMap, onRaces, offRaces]);
    await page.close();
  }

  // The search box: a race is chosen and lit, a planet by number or name
  // pinned, and a name found nowhere said so.
  {
    const page = await open(browser, owners, "#turn=5&view=events");
    const find = async (text) => {
      await page.$eval("#find", (e) => { e.value = ""; });
      await page.type("#find", text);
      await page.keyboard.press("Enter");
      return state(page);
    };
    let s = await find("beta");
    const chips = await page.$$eval("#chosen .chosen", (cs) => cs.map((c) => c.textContent));
    const litLabel = await page.$eval('#events .race[data-race="1"]', (e) =>
      getComputedStyle(e).backgroundColor);
    check(s.view === "events" && /&pick=Beta&race=Beta$/.test(s.hash) &&
      JSON.stringify(chips) === JSON.stringify(["Beta\u00d7"]) && litLabel === "rgb(255, 228, 138)",
    "search: a race found is chosen and lit in the view shown", [s, chips, litLabel]);
    s = await find("#3");
    const title = await page.$eval("#pin-title", (e) => e.textContent);
    check(s.view === "map" && /pin=3(&|$)/.test(s.hash) && title.startsWith("Charlie #3"),
      "search: a planet's number pins it", [s, title]);
    s = await find("bra");
    check(/pin=2(&|$)/.test(s.hash), "search: the beginning of a planet's name pins it", s);
    await find("nowhere");
    const note = await page.$eval("#find-note", (e) => e.textContent);
    check(note === "no race or planet named \u201cnowhere\u201d", "search: a name found nowhere is said so", note);
    await page.close();
  }

  // One click: the player's race and the races chosen, the rest grey, with
  // a short link; again: every race.
  {
    const page = await open(browser, sample, "#turn=14&view=map");
    await page.click("#focus");
    const none = await page.$eval("#find-note", (e) => e.textContent);
    await page.type("#find", "Vulcans");
    await page.keyboard.press("Enter");
    await page.click("#focus");
    const s = await state(page);
    const off = await page.$$eval("#map-races .map-race[data-race]", (bs) =>
      bs.filter((b) => b.getAttribute("aria-pressed") === "true").map((b) => b.textContent.replace(/[0-9]+$/, "")));
    const linked = await open(browser, sample, s.hash);
    const again = await linked.$$eval("#map-races .map-race[data-race]", (bs) =>
      bs.filter((b) => b.getAttribute("aria-pressed") === "true").length);
    await linked.close();
    await page.click("#focus");
    const back = await state(page);
    check(/show=Terrans,Vulcans&pick=Vulcans&race=Vulcans$/.test(s.hash) && JSON.stringify(off) === '["Terrans","Vulcans"]' &&
      again === 2 && !/show=|hide=/.test(back.hash) && none === "",
    "mine and chosen: one click, a short link, again all", [s.hash, off, again, back.hash, none]);
    await page.close();
  }

  // A form without the player's race: the page lets the player choose it,
  // and keeps it in the link.
  {
    const page = await open(browser, fromTables, "#turn=14&view=races");
    const options = await page.$$eval("#me-select option", (os) => os.map((o) => o.textContent));
    await page.select("#me-select", "2");
    const meName = await page.$eval('#me-select option[value="2"]', (o) => o.textContent);
    const s = await state(page);
    const bold = await page.$$eval("#standings tr.player", (trs) => trs.map((tr) => tr.dataset.race));
    const thick = await page.$$eval("#charts path.line.player", (ps) => ps.map((p) => p.dataset.race));
    const linked = await open(browser, fromTables, s.hash);
    const chosen = await linked.$eval("#me-select", (e) => e.value);
    await linked.close();
    check(options[0] === "not in this form: choose" && options.length === 9 && new RegExp("me=" + encodeURIComponent(meName) + "(&|$)").test(s.hash) &&
      JSON.stringify(bold) === '["2"]' && thick.length === 9 && thick.every((r) => r === "2") &&
      chosen === "2",
    "player's race: chosen where the form lacks it, and kept in the link", [options, s, bold, thick.length, chosen]);
    await page.close();
  }

  // Discs in pixels of the screen: zooming separates planets; few planet
  // centres are under another disc, and fewer zoomed in.
  {
    const page = await open(browser, large, "#turn=100&view=map");
    await page.evaluate(() => { document.getElementById("land").click(); });
    const fit = await page.evaluate(() => window.__atlasCovered());
    await page.click("#zoom-in");
    await page.click("#zoom-in");
    await page.click("#zoom-in");
    const zoomed = await page.evaluate(() => window.__atlasCovered());
    // (planets placed at random: some are 2 apart in a map of 1000, at
    // "Fit all" less than two pixels)
    check(fit.planets === 320 && fit.covered <= fit.planets * 0.1 &&
      zoomed.covered / zoomed.planets <= fit.covered / fit.planets / 2 &&
      zoomed.radius < fit.radius * 1.5,
    "discs: at Fit all few planet centres are covered, zoomed in (3.4 times) fewer; discs grow far less than the zoom",
    [fit, zoomed]);
    await page.close();
  }

  // Territories: the region nearer a race's planets in its colour, which
  // follows the turn; none with the territories off.
  {
    const page = await open(browser, owners, "#turn=1&view=map");
    const pixel = async (wx, wy) => page.evaluate((wx, wy) => {
      const a = window.__atlasPlanetPoint(0), c = window.__atlasPlanetPoint(2);
      const kx = (c.x - a.x) / 20, ky = (c.y - a.y) / -5;
      const canvas = document.getElementById("map");
      const dpr = canvas.width / canvas.clientWidth;
      const x = (a.x + (wx - 10) * kx) * dpr, y = (a.y + (wy - 10) * ky) * dpr;
      const d = canvas.getContext("2d").getImageData(Math.round(x), Math.round(y), 1, 1).data;
      return [d[0], d[1], d[2]];
    }, wx, wy);
    const bg = [13, 19, 33];
    const tint = (c, a = 60) => { const n = parseInt(c.slice(1), 16); return [n >> 16, (n >> 8) & 255, n & 255].map((v, i) => bg[i] + (v - bg[i]) * a / 255); };
    const near = (p, want) => p.every((v, i) => Math.abs(v - want[i]) <= 8);
    const colours = pageData(owners).palette;
    // (17, 14): 7.6 from Alfa (Alpha's), 3.2 from Bravo (uninhabited in
    // turn 1, Beta's from turn 2: ground taken, shaded stronger), 15.8
    // from Charlie (Beta's)
    const t1 = await pixel(17, 14);
    await page.keyboard.press("ArrowRight");
    const t2 = await pixel(17, 14);
    await page.click("#land");
    const off = await pixel(17, 14);
    const hash = (await state(page)).hash;
    check(near(t1, tint(colours[0])) && near(t2, tint(colours[1], 115)) && near(off, bg) && hash.endsWith("land=0"),
      "territories: shaded in the owner's colour, following the turn, ground taken stronger; off on request",
      [t1, tint(colours[0]), t2, tint(colours[1], 115), off, hash]);
    await page.close();
  }

  // Changes since any turn, and the distance from the pinned planet.
  {
    const page = await open(browser, owners, "#turn=5&view=map&pin=1");
    const before = await page.evaluate(() => window.__atlasRings().changed);
    await page.select("#since", "1");
    const since = await page.evaluate(() => window.__atlasRings().changed);
    const text = await page.$eval("#since-text", (e) => e.textContent);
    const s = await state(page);
    const box = await page.$eval("#map", (c) => { const r = c.getBoundingClientRect(); return { x: r.left, y: r.top }; });
    const at = await page.evaluate(() => window.__atlasPlanetPoint(2));
    await page.mouse.move(box.x + at.x, box.y + at.y);
    const facts = await page.$$eval("#hover dt, #hover dd", (d) => d.map((x) => x.textContent));
    const tip = await page.$eval("#tip", (e) => e.textContent);
    check(JSON.stringify(before) === "[2]" && JSON.stringify(since) === "[0,1,2]" &&
      text === "changed owner since turn 1" && s.hash.includes("cmp=1"),
    "map: owner changes since a chosen turn", [before, since, text, s.hash]);
    check(facts[facts.indexOf("Distance") + 1] === "20.62 from Alfa #1" && tip === "Charlie #3\n20.62 from Alfa #1",
      "map: the distance from the pinned planet on hover", [facts, tip]);
    // pointing at Charlie (Alpha's in turn 5) lights Alpha: its planets
    // ringed, its name lit beside the map
    const lit = await page.evaluate(() => ({ rings: window.__atlasRings().lit,
      label: getComputedStyle(document.querySelector('#map-races .race[data-race="0"]')).backgroundColor }));
    check(JSON.stringify(lit.rings) === "[2]" && lit.label === "rgb(255, 228, 138)",
      "map: pointing at a planet lights its owner", lit);
    await page.close();
  }

  // Charts: ticks and gridlines, rescaled to the races shown, names at the
  // lines' ends, a rank chart, a card of the race chosen; one turn draws
  // its points.
  {
    const page = await open(browser, sample, "#turn=14&view=races&show=Vulcans");
    const pop = await page.evaluate(() => {
      const f = document.querySelector('#charts figure[data-field="Population"]');
      return { ticks: Array.from(f.querySelectorAll("text.axis")).map((t) => t.textContent),
        grid: f.querySelectorAll("line.grid").length,
        ends: Array.from(f.querySelectorAll("text.end-label")).map((t) => t.textContent) };
    });
    const vulcans = racesDbf.filter((r) => r.NAME === "Vulcans").map((r) => Number(r.POPULATION));
    const top = Math.max(...pop.ticks.slice(0, -6).map(Number).filter((v) => v === v));
    check(pop.grid >= 8 && top <= Math.max(...vulcans) && top >= Math.max(...vulcans) / 2 &&
      JSON.stringify(pop.ends) === '["Vulcans"]',
    "charts: ticks with gridlines, the scale of the race shown, its name at the line's end", [pop, Math.max(...vulcans)]);
    await page.close();

    const all = await open(browser, sample, "#turn=14&view=races");
    const rank = await all.evaluate(() => {
      const f = document.querySelector('#charts figure[data-field="Rank by population"]');
      return f ? Array.from(f.querySelectorAll("path.line")).map((p) =>
        [p.dataset.race, p.getAttribute("d").split(/[ML]/).pop()]) : null;
    });
    const names = await all.$$eval("#legend .legend-entry", (bs) => bs.map((b) => b.textContent));
    const last = racesDbf.filter((r) => r.TURN === "14").sort((a, b) => Number(b.POPULATION) - Number(a.POPULATION));
    const first = rank && rank.find(([, end]) => /^[0-9.]+ 22\.0$/.test(end));
    check(rank && first && names[Number(first[0])] === last[0].NAME,
      "charts: the rank chart puts the most populous race of the turn first", [rank, last[0].NAME]);
    await all.$eval("#standings tbody tr:nth-child(3)", (tr) => tr.click());
    const card = await all.$$eval("#race-card dt, #race-card dd", (d) => d.map((x) => x.textContent));
    const race = await all.$eval("#race-card h2", (e) => e.textContent);
    const turnsOf = racesDbf.filter((r) => r.NAME === race).map((r) => Number(r.TURN));
    const want = `${Math.min(...turnsOf)} to ${Math.max(...turnsOf)} (${turnsOf.length} turns)`;
    check(card[card.indexOf("Turns") + 1] === want && card.includes("Planets won") && card.includes("Planets lost") &&
      /\(turn \d+\)$/.test(card[card.indexOf("Most population") + 1]),
    "charts: a card of the race chosen", [race, card, want]);
    await all.close();

    const one = await open(browser, oneTurn, "#view=races");
    const r = await one.evaluate(() => {
      const f = document.querySelector('#charts figure[data-field="Population"]');
      return { d: Array.from(f.querySelectorAll("path.line")).map((p) => p.getAttribute("d")),
        cap: getComputedStyle(f.querySelector("path.line")).strokeLinecap,
        x: Array.from(f.querySelectorAll("text.axis")).filter((t) => t.getAttribute("text-anchor") === "middle").map((t) => t.textContent) };
    });
    check(r.d.length === 4 && r.d.every((d) => /^M[0-9.]+ [0-9.]+h0$/.test(d)) && r.cap === "round" &&
      JSON.stringify(r.x) === '["3"]',
    "charts: a history of one turn draws a dot per race and one turn on its axis", r);
    await one.close();
  }
} finally {
  await browser.close();
}

// The same page in Firefox, where Debian's firefox-esr is installed: the
// values of a turn, the fragment and the keys, hostile names, nothing
// fetched and no error.
const firefox = findProgram("firefox-esr") || findProgram("firefox");
if (!firefox) {
  console.log("skip Firefox: firefox-esr is not installed (apt-get install firefox-esr)");
} else {
  const fox = await puppeteer.launch({
    browser: "firefox", executablePath: firefox, headless: true,
    defaultViewport: { width: 1280, height: 800 },
    userDataDir: fs.mkdtempSync(path.join(scratch, "firefox-")),
  });
  try {
    const page = await open(fox, sample, "#turn=8&view=planets");
    const shown = await tableTexts(page, "#planets");
    const want = planetsDbf.filter((r) => r.TURN === "8").map((r) => [
      r.NAME, r.ID, r.X, r.Y, uninhabited(r.OWNER), r.SIZE, r.POPULATION,
      r.INDUSTRY, r.RESOURCES, r.PRODUCING, r.CAPITAL, r.MATERIALS,
      r.COLONISTS]);
    const sorted = (rows) => rows.map((r) => JSON.stringify(r)).sort();
    check(want.length > 0 && JSON.stringify(sorted(shown)) === JSON.stringify(sorted(want)),
      "Firefox: the planets of turn 8 as the planet table has them", [shown.length, want.length]);
    const seen = [];
    for (const key of ["ArrowRight", "ArrowUp", "ArrowDown", "Home", "End"]) {
      await page.keyboard.press(key);
      seen.push((await state(page)).hash.split("&")[0]);
    }
    check(JSON.stringify(seen) === JSON.stringify(["#turn=9", "#turn=14", "#turn=4",
      "#turn=3", "#turn=14"]), "Firefox: the keys step the turn and the fragment", seen);
    // (the page's own icon is the empty data: address, which asks nothing)
    check(page.log.errors.length === 0 && page.log.requests.every((u) =>
      u.split("#")[0] === page.url0.split("#")[0] || u === "data:,"),
    "Firefox: no error, no request but the page", [page.log.errors, page.log.requests]);
    await page.close();
    for (const view of ["map", "races", "planets", "events", "ships"]) {
      const p = await open(fox, hostile, "#view=" + view + "&turn=4&pin=1");
      const injected = await p.evaluate(() => document.querySelectorAll(
        "main b, main img, main svg[onload], header b, main script").length);
      check(injected === 0 && p.log.dialogs.length === 0 && p.log.errors.length === 0,
        `Firefox: hostile names, ${view} view: no element made, no dialog, no error`,
        [injected, p.log.dialogs, p.log.errors]);
      await p.close();
    }
    // the search box, the territories and the charts of one turn
    const f = await open(fox, owners, "#turn=1&view=map");
    await f.type("#find", "beta");
    await f.keyboard.press("Enter");
    await f.type("#find", "#3");
    await f.keyboard.press("Enter");
    const found = (await state(f)).hash;
    const shaded = await f.evaluate(() => {
      const a = window.__atlasPlanetPoint(0);
      const c = document.getElementById("map");
      const dpr = c.width / c.clientWidth;
      const d = c.getContext("2d").getImageData(Math.round((a.x + 12) * dpr),
        Math.round(a.y * dpr), 1, 1).data;
      return [d[0], d[1], d[2]];
    });
    check(/pin=3&pick=Beta&race=Beta$/.test(found) && shaded.join() !== "13,19,33" &&
      f.log.errors.length === 0,
    "Firefox: the search box pins and chooses; the territories are shaded", [found, shaded, f.log.errors]);
    await f.close();
    const one = await open(fox, oneTurn, "#view=races");
    const dots = await one.$$eval('#charts figure[data-field="Population"] path.line',
      (ps) => ps.map((p) => p.getAttribute("d")));
    check(dots.length === 4 && dots.every((d) => d.endsWith("h0")) && one.log.errors.length === 0,
      "Firefox: a history of one turn draws its points", [dots, one.log.errors]);
    await one.close();
  } finally {
    await fox.close();
  }
}

finish("all browser checks passed");
