// The atlas page in a real browser: Debian's chromium driven by
// puppeteer-core. Run by CTest as
//   node atlas.test.mjs BIN_DIR FIXTURE_PROGRAM
// (exit 0 passed, 1 failed, 77 skipped because chromium is not installed),
// or as a measurement of one page:
//   node atlas.test.mjs --measure PAGE [--screenshot PNG]
// which prints the time to the first map and the longest task while
// stepping through 50 turns with the keyboard.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const SKIP = 77;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const file = path.join(dir, "chromium");
    if (dir && fs.existsSync(file)) return file;
  }
  return null;
}

const chromium = findChromium();
if (!chromium) {
  console.log("SKIPPED: chromium is not installed (apt-get install chromium)");
  process.exit(SKIP);
}
let puppeteer;
try {
  puppeteer = (await import("puppeteer-core")).default;
} catch (e) {
  const line = "puppeteer-core is missing: run `npm ci` in tests/browser";
  if (process.env.CI) {
    console.log("FAILED: " + line);
    process.exit(1);
  }
  console.log("SKIPPED: " + line);
  process.exit(SKIP);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "atlas-test-"));
process.on("exit", () => fs.rmSync(scratch, { recursive: true, force: true }));

async function launch() {
  const args = ["--headless", "--disable-gpu", "--no-first-run",
    "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--window-size=1280,800"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  return puppeteer.launch({
    executablePath: chromium,
    headless: true,
    args,
    userDataDir: fs.mkdtempSync(path.join(scratch, "profile-")),
    defaultViewport: { width: 1280, height: 800 },
  });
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
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.__long.push(e.duration);
      }).observe({ type: "longtask", buffered: true });
    });
    const started = Date.now();
    await page.goto(pathToFileURL(file).href + "#turn=0", { waitUntil: "load" });
    await page.waitForSelector("body[data-ready]", { timeout: 60000 });
    const wall = Date.now() - started;
    const ready = await page.evaluate(() => Number(document.body.dataset.readyMs));
    await page.evaluate(() => { window.__long = []; });
    const steps = 50;
    const t0 = Date.now();
    for (let i = 0; i < steps; i++) await page.keyboard.press("ArrowRight");
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    const stepWall = Date.now() - t0;
    const longest = await page.evaluate(() => Math.max(0, ...window.__long));
    const turn = await page.$eval("#turn", (e) => e.textContent);
    if (screenshot) await page.screenshot({ path: screenshot });
    console.log(`first map: ${ready} ms after navigation start ` +
      `(${wall} ms to ready seen by the driver)`);
    console.log(`50 steps: ${stepWall} ms in all, now at turn ${turn}; ` +
      `longest task ${longest.toFixed(0)} ms (tasks over 50 ms reported)`);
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
  console.log(ok ? "within the targets (2 s, 50 ms)" : "TARGET MISSED");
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
let failures = 0;
function check(ok, what, detail) {
  if (ok) {
    console.log("ok   " + what);
  } else {
    failures += 1;
    console.log("FAIL " + what + (detail !== undefined ? "\n     " +
      JSON.stringify(detail).slice(0, 2000) : ""));
  }
}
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
async function state(page) {
  return page.evaluate(() => ({
    turn: document.getElementById("turn").textContent,
    hash: location.hash,
    view: Array.from(document.querySelectorAll("#tabs button"))
      .filter((b) => b.getAttribute("aria-selected") === "true")
      .map((b) => b.dataset.view)[0],
  }));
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
const hostile = path.join(work, "hostile.html");
run("annatlas", ["-o", hostile, path.join(work, "hostile.his")]);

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

    const facts = await page.$$eval("#facts dd", (dds) => dds.map((d) => d.textContent));
    check(facts[0] === "Andromeda" && facts[1] === "Terrans" &&
      facts[2] === "12 (3 to 14)" && facts[3] === "none" && facts[4] === "8" &&
      facts[5] === "40" && facts[6] === "6",
      "header: game, player's race, turns, races, planets, ship types", facts);
    check(page.log.errors.length === 0, "sample game: no console error", page.log.errors);
    check(page.log.requests.every((u) => u === page.url0 || u === page.url0.split("#")[0]),
      "sample game: no request but the page itself", page.log.requests);
    await page.close();
  }

  // The fragment sets the view; the keys change it.
  {
    const page = await open(browser, sample, "#turn=5&view=races&hide=1,3&scale=log");
    let s = await state(page);
    check(s.turn === "5" && s.view === "races", "fragment: turn 5 and the races view", s);
    const hidden = await page.$$eval("#charts path.line", (ps) => ps
      .filter((p) => p.style.display === "none").map((p) => p.dataset.race));
    check(hidden.length === 16 && hidden.every((r) => r === "1" || r === "3"),
      "fragment: races 1 and 3 hidden in all 8 charts", hidden);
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
    await page.keyboard.press(" ");
    await page.waitForFunction(() => document.getElementById("turn").textContent !== "3",
      { timeout: 5000 });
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
      .filter((p) => p.style.display !== "none").map((p) => p.dataset.race));
    const before = await shownLines();
    await page.click('#legend .legend-entry[data-race="2"]');
    const after = await shownLines();
    const hash = (await state(page)).hash;
    check(before.length === 64 && after.length === 56 && !after.includes("2") &&
      /hide=2(&|$)/.test(hash), "legend: a click hides a race in every chart", [before.length, after.length, hash]);
    await page.click("#tabs button[data-view=map]");
    await page.click("#tabs button[data-view=races]");
    check(!(await shownLines()).includes("2"), "legend: a hidden race stays hidden across views");
    await page.click('#legend .legend-entry[data-race="2"]');
    check((await shownLines()).length === 64, "legend: a second click shows it again");

    await page.select("#scale", "share");
    const shares = await page.$eval("#charts .title", (e) => e.textContent);
    check(shares === "Drive (% of all races)", "share of all races mode", shares);
    await page.close();
  }

  // A pinned planet's history, and a planet row pinning its planet.
  {
    const page = await open(browser, sample, "#turn=9&view=planets");
    const row = await page.$eval("#planets tbody tr:nth-child(3)", (tr) => ({
      planet: tr.dataset.planet, id: tr.cells[1].textContent }));
    await page.click("#planets tbody tr:nth-child(3)");
    const s = await state(page);
    check(s.view === "map" && s.hash.includes("pin=" + row.planet),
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
    const want = [
      "turn 2 Bravo #2: uninhabited → Beta",
      "turn 2 Alpha Drive reached 2",
      "turn 4 Alfa #1: Alpha → Beta",
      "turn 4 Gamma appears",
      "turn 5 Charlie #3: Beta → Alpha",
      "turn 5 Gamma vanishes",
    ];
    check(JSON.stringify(events) === JSON.stringify(want),
      "events: owner changes, a race appearing and vanishing, a tech level", events);
    const missing = await page.$eval("#fact-missing", (e) => e.textContent);
    check(missing === "3", "header: the missing turn", missing);
    const ticks = await page.$$eval(".missing-turn", (t) => t.map((x) => x.title));
    check(ticks.length === 1 && ticks[0] === "turn 3 is missing", "slider: the missing turn is marked", ticks);
    await page.click("#events li:nth-child(3) button");
    const s = await state(page);
    check(s.turn === "4" && s.view === "map" && s.hash.includes("pin=0"),
      "events: a click goes to its turn and pins its planet", s);
    await page.keyboard.press("ArrowLeft");
    check((await state(page)).turn === "2", "keys: a missing turn is skipped");
    await page.close();
  }

  // Names that are markup render as text and run nothing.
  {
    const names = ["</script><b>x</b>", "<img src=x onerror=alert(1)>",
      "\"'&amp;<script>alert(2)</script>", "<svg onload=alert(3)>"];
    const seen = [];
    for (const view of ["map", "races", "planets", "events", "ships"]) {
      const page = await open(browser, hostile, "#view=" + view + "&turn=4&pin=0");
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
} finally {
  await browser.close();
}

console.log(failures === 0 ? "all browser checks passed" : failures + " failed");
process.exit(failures === 0 ? 0 : 1);
