// The index of a league's atlases (annatlas --games) in a real browser,
// Debian's chromium driven by puppeteer-core: the index links every page
// of its folder, each link opens its game's atlas, and neither the index
// nor a page asks for anything but itself. Run by CTest as
//   node index.test.mjs BIN_DIR
// (exit 0 passed, 1 failed, 77 skipped because chromium or puppeteer-core
// is missing).
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { browserOrSkip, checks, launchChromium } from "./harness.mjs";

const { chromium, puppeteer } = await browserOrSkip();

const [binDir] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "atlas-index-test-"));
process.on("exit", () => fs.rmSync(scratch, { recursive: true, force: true }));

const { check, finish } = checks();
function run(program, args) {
  const r = spawnSync(path.join(binDir, program), args, { cwd: scratch,
    encoding: "utf8" });
  if (r.status !== 0) {
    throw new Error(`${program} ${args.join(" ")}: exit ${r.status}\n${r.stdout}${r.stderr}`);
  }
  return r;
}

// Three games: two Communicator files (one named as markup) and a folder
// of tables, which holds no game name.
run("gengame", ["--quiet", "g1"]);
run("gengame", ["--quiet", "--game", "Lyra <b>x</b>", "--races", "5",
  "--seed", "2", "--turns", "6", "g2"]);
run("gengame", ["--quiet", "--game", "Vega", "--races", "3", "--planets",
  "9", "--turns", "3", "g3"]);
fs.mkdirSync(path.join(scratch, "t"));
run("comm2tbl", ["g3/gcomm.his", "t/"]);
run("annatlas", ["--games", "-q", "-o", "league", "g1/gcomm.his",
  "g2/gcomm.his", "t/"]);
const folder = path.join(scratch, "league");
const pages = fs.readdirSync(folder).filter((f) => f !== "index.html").sort();

const browser = await launchChromium(puppeteer, chromium, scratch);

// Every request of a tab and every error it shows.
function record(page) {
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
  return log;
}
// Only the documents themselves (the icon is the empty data: address).
const own = (urls, allowed) => urls.every((u) =>
  u === "data:," || allowed.includes(u.split("#")[0]));

try {
  const tab = await browser.newPage();
  const log = record(tab);
  const indexUrl = pathToFileURL(path.join(folder, "index.html")).href;
  await tab.goto(indexUrl, { waitUntil: "load" });
  const cards = await tab.evaluate(() => [...document.querySelectorAll(".game")]
    .map((li) => ({
      title: li.querySelector("h2").textContent,
      links: [...li.querySelectorAll("a[href]")].map((a) => a.getAttribute("href")),
      dots: li.querySelectorAll("svg path").length,
      // planets a colour on the map, the ring of the player's apart
      colours: Object.fromEntries([...li.querySelectorAll("svg path")].map((p) =>
        [p.getAttribute("stroke") + (p.hasAttribute("stroke-width") ? " ring" : ""),
          (p.getAttribute("d").match(/M/g) || []).length])),
      focusable: [...li.querySelectorAll("a[href]")].filter((a) => a.tabIndex >= 0).length,
    })));
  const linked = [...new Set(cards.flatMap((c) => c.links))].sort();
  check(JSON.stringify(linked) === JSON.stringify(pages) && pages.length === 3,
    "the index links every page of its folder", [linked, pages]);
  check(cards.every((c) => c.links.every((l) => !l.includes("/") && !l.includes(":"))),
    "every link is relative, within the folder", cards.map((c) => c.links));
  check(JSON.stringify(cards.map((c) => c.title)) ===
    JSON.stringify(["Andromeda", "Lyra <b>x</b>", "t"]),
  "each game's name as text, in the order given", cards.map((c) => c.title));
  check(await tab.evaluate(() => document.querySelectorAll("main b, script").length) === 0,
    "a name that is markup makes no element");
  check(cards.every((c) => c.dots > 0), "each game has a map of its last turn",
    cards.map((c) => c.dots));
  check(cards.every((c) => c.focusable === 1), "one link a game in the keyboard's order",
    cards.map((c) => c.focusable));
  check(log.errors.length === 0 && log.dialogs.length === 0, "the index: no error",
    log.errors);
  check(log.requests.includes(indexUrl) && own(log.requests, [indexUrl]),
    "the index asks for nothing but itself", log.requests);

  // The last turn of the first game as annexport gives it: planets by owner.
  const rows = run("annexport", ["-q", "-t", "jsonl", "--table", "planets",
    "g1/gcomm.his"]).stdout.split("\n").filter((l) => l).map((l) => JSON.parse(l));
  const lastTurn = Math.max(...rows.map((r) => r.turn));
  const owners = {};
  for (const r of rows.filter((r) => r.turn === lastTurn)) {
    const owner = r.owner || "";
    owners[owner] = (owners[owner] || 0) + 1;
  }

  // Each link opens its game's atlas, which asks for nothing else either.
  for (const card of cards) {
    const href = card.links[card.links.length - 1];
    const before = log.requests.length;
    await Promise.all([
      tab.waitForNavigation({ waitUntil: "load" }),
      tab.evaluate((h) => [...document.querySelectorAll("h2 a")]
        .find((a) => a.getAttribute("href") === h).click(), href),
    ]);
    await tab.waitForSelector("body[data-ready]", { timeout: 20000 });
    const pageUrl = pathToFileURL(path.join(folder, href)).href;
    // The page lets go of its data once read: the data as the file holds it.
    const html = fs.readFileSync(path.join(folder, href), "utf8");
    const at = html.indexOf('id="atlas-data">');
    const D = JSON.parse(html.slice(html.indexOf(">", at) + 1,
      html.indexOf("</script>", at)));
    const shown = await tab.evaluate(() => ({
      url: location.href.split("#")[0],
      title: document.getElementById("title").textContent,
    }));
    shown.game = D.game;
    shown.races = D.races.map((r) => [D.names[r[0]], r[1]]);
    check(shown.url === pageUrl && (shown.game === card.title ||
      (shown.game === "" && card.title === "t")),
    `the link of ${card.title} opens its atlas`, [shown, pageUrl]);
    check(own(log.requests.slice(before), [pageUrl]) && log.errors.length === 0,
      `the atlas of ${card.title}: no request but itself, no error`,
      [log.requests.slice(before), log.errors]);
    if (card.title === "Andromeda") {
      // Each planet of the last turn in its owner's colour on the page,
      // the uninhabited grey, the player's (the page's first race) ringed.
      const colour = Object.fromEntries(shown.races);
      const want = {};
      for (const [owner, n] of Object.entries(owners)) {
        const c = owner === "" ? "#8a93a6" : colour[owner];
        want[c] = (want[c] || 0) + n;
      }
      want["#ffffff ring"] = owners[shown.races[0][0]];
      const sorted = (o) => JSON.stringify(Object.entries(o).sort());
      check(sorted(card.colours) === sorted(want) && Object.keys(owners).length > 2,
        "the map of Andromeda: the last turn's planets in the page's colours",
        [card.colours, want]);
    }
    await Promise.all([tab.waitForNavigation({ waitUntil: "load" }), tab.goBack()]);
  }
  check(own(log.requests, [indexUrl, ...pages.map((p) =>
    pathToFileURL(path.join(folder, p)).href)]),
  "the whole visit asked for nothing outside the folder", log.requests);
} finally {
  await browser.close();
}

finish("all index checks passed");
