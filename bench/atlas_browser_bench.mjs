// An atlas page in headless Chromium, measured as a player uses it:
//   node bench/atlas_browser_bench.mjs PAGE [--check] [--cpu N]
// prints the time to the first map, the steps in each view (each from its
// key press to the end of the frame that shows it, and the tasks over
// 50 ms among them), opening Races and Events, a change of the Events
// filter, Play at 10 turns a second, and the tab's memory. With --check it
// exits 1 where a figure misses its target (those of the largest game:
// first map 1 s, a step 50 ms and no task over 50 ms, Races 300 ms, Events
// 500 ms, a filter change 100 ms, 9 turns a second of 10, 300 MB of
// JavaScript heap). --cpu slows the processor N times (CDP throttling);
// --changes sets how many filter changes are timed (10), --steps how many
// steps in each view (50); --only measures some of the views (opening
// Races and Events and the filter), the steps and play, beside the first
// map and the memory.
import fs from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, "../tests/browser/package.json"));
const puppeteer = require("puppeteer-core");

const argv = process.argv.slice(2);
const file = argv[0];
const checking = argv.includes("--check");
const cpuAt = argv.indexOf("--cpu");
const cpu = cpuAt > 0 ? Number(argv[cpuAt + 1]) : 1;
const changesAt = argv.indexOf("--changes");
const changes = changesAt > 0 ? Number(argv[changesAt + 1]) : 10;
const stepsAt = argv.indexOf("--steps");
const steps = stepsAt > 0 ? Number(argv[stepsAt + 1]) : 50;
const onlyAt = argv.indexOf("--only");
const only = onlyAt > 0 ? argv[onlyAt + 1].split(",") : null;
const want = (part) => !only || only.includes(part);
if (!file || !fs.existsSync(file)) {
  console.error("usage: atlas_browser_bench.mjs PAGE [--check] [--cpu N]" +
    " [--changes N] [--steps N] [--only views,steps,play]");
  process.exit(2);
}

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "atlas-bench-"));
const args = ["--headless", "--disable-gpu", "--no-first-run",
  "--disable-background-networking", "--disable-component-update",
  "--disable-sync", "--window-size=1366,900",
  "--disable-renderer-backgrounding", "--disable-background-timer-throttling"];
if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true, args,
  userDataDir: scratch, defaultViewport: { width: 1366, height: 900 },
  protocolTimeout: 600000,
});
// The resident memory of the renderer processes under the browser's.
function rendererKiB(root) {
  let kib = 0;
  for (const pid of fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
      if (!cmd.includes("--type=renderer")) continue;
      if (parent !== root && !isUnder(parent, root)) continue;
      const rss = /VmRSS:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/status`, "utf8"));
      if (rss) kib += Number(rss[1]);
    } catch (e) { /* gone meanwhile */ }
  }
  return kib;
}
function isUnder(pid, root) {
  for (let i = 0; i < 8 && pid > 1; i++) {
    if (pid === root) return true;
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
      pid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
    } catch (e) {
      return false;
    }
  }
  return pid === root;
}
const failed = [];
function target(what, value, limit, unit) {
  const ok = value <= limit;
  if (!ok) failed.push(what);
  return `${value.toFixed(unit === "MB" ? 0 : 1)} ${unit}` +
    (ok ? "" : ` (over ${limit})`);
}
try {
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  if (cpu > 1) await cdp.send("Emulation.setCPUThrottlingRate", { rate: cpu });
  await page.evaluateOnNewDocument(() => {
    window.__long = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.__long.push(e.duration);
    }).observe({ type: "longtask", buffered: true });
    // The first frame after the page's script is done.
    new MutationObserver((list, obs) => {
      if (!document.body || !document.body.dataset.ready) return;
      obs.disconnect();
      requestAnimationFrame(() => { window.__firstMap = performance.now(); });
    }).observe(document, { attributes: true, subtree: true,
      attributeFilter: ["data-ready"] });
    // The end of the frame after now: a frame's callbacks, then a task.
    window.__frameEnd = () => new Promise((resolve) => {
      requestAnimationFrame(() => {
        const ch = new MessageChannel();
        ch.port1.onmessage = () => resolve(performance.now());
        ch.port2.postMessage(0);
      });
    });
    // Each key press to the end of the frame that shows it.
    window.__steps = [];
    window.addEventListener("keydown", () => {
      const t0 = performance.now();
      window.__frameEnd().then((t1) => window.__steps.push(t1 - t0));
    }, true);
    // What an action costs to the end of its frame.
    window.__timed = async (action) => {
      const t0 = performance.now();
      action();
      return (await window.__frameEnd()) - t0;
    };
  });
  await page.goto(pathToFileURL(file).href + "#turn=0", { waitUntil: "load",
    timeout: 600000 });
  await page.waitForFunction(() => window.__firstMap !== undefined,
    { timeout: 600000, polling: 50 });
  const first = await page.evaluate(() => ({ map: window.__firstMap,
    ready: Number(document.body.dataset.readyMs),
    status: document.getElementById("status").textContent }));
  console.log(`${path.basename(file)}: ${first.status}${cpu > 1 ?
    `, CPU ${cpu}x slower` : ""}`);
  console.log(`  first map        ${target("first map", first.map, 1000, "ms")}` +
    ` after the start of loading (script done at ${first.ready} ms)`);

  const settle = () => page.evaluate(() => window.__frameEnd().then(() =>
    new Promise((r) => setTimeout(r, 100))));
  const tab = (view) => page.evaluate((v) => window.__timed(() =>
    document.querySelector(`#tabs button[data-view=${v}]`).click()), view);

  if (want("views")) {
    // Opening Races and Events (the first time), from the map.
    await settle();
    const races = await tab("races");
    await settle();
    await tab("map");
    await settle();
    const events = await tab("events");
    // A list made in slices: its filter changes once it is whole (or after
    // two minutes).
    await page.waitForFunction(() => {
      const n = document.querySelectorAll("#events li").length;
      const same = n === window.__listed;
      window.__listed = n;
      return same;
    }, { timeout: 120000, polling: 1000 }).catch(() => {});
    await settle();
    // Changes of the Events filter, by turns a race and a kind on or off.
    const filter = await page.evaluate(async (n) => {
      const sel = document.getElementById("event-race");
      const kind = document.querySelector("#event-kinds input");
      const times = [];
      const change = (node) => node.dispatchEvent(new Event("change"));
      for (let i = 0; i < n; i++) {
        times.push(await window.__timed(() => {
          if (i % 2 === 0) {
            sel.selectedIndex = 1 + i / 2;
            change(sel);
          } else {
            kind.checked = !kind.checked;
            kind.onchange();
          }
        }));
      }
      sel.selectedIndex = 0;
      change(sel);
      if (!kind.checked) { kind.checked = true; kind.onchange(); }
      return times;
    }, changes);
    // The charts below the standings, drawn as they come in sight.
    await tab("races");
    await settle();
    const charts = await page.evaluate(async () => {
      const box = document.getElementById("charts");
      const t0 = performance.now();
      box.scrollIntoView();
      const figs = () => Array.from(box.querySelectorAll("figure"));
      for (;;) {
        const t = await window.__frameEnd();
        const inSight = figs().filter((f) => f.getBoundingClientRect().top < window.innerHeight);
        if (inSight.every((f) => f.querySelector("path"))) return t - t0;
        if (t - t0 > 60000) return Infinity;
      }
    });
    await page.evaluate(() => window.scrollTo(0, 0));
    await tab("map");
    await settle();
    console.log(`  Races opens      ${target("Races", races, 300, "ms")}` +
      ` (the charts in sight drawn ${charts.toFixed(0)} ms after a scroll to them)`);
    console.log(`  Events opens     ${target("Events", events, 500, "ms")}`);
    console.log(`  Events filter    ${target("filter",
      Math.max(...filter), 100, "ms")} at most of ${filter.length} changes`);

  }
  if (want("steps")) {
    // Steps with the keyboard in every view.
    for (const view of ["map", "races", "planets", "events"]) {
      await tab(view);
      await page.keyboard.press("Home");
      await settle();
      await page.evaluate(() => { window.__long = []; window.__steps = []; });
      for (let i = 0; i < steps; i++) {
        await page.keyboard.press("ArrowRight");
        await page.evaluate(() => window.__frameEnd());
      }
      await settle();
      const r = await page.evaluate(() => ({ steps: window.__steps.slice(),
        long: window.__long.slice() }));
      const sorted = r.steps.slice().sort((a, b) => a - b);
      const median = sorted[Math.floor(sorted.length / 2)];
      const worst = sorted[sorted.length - 1];
      const longest = Math.max(0, ...r.long);
      console.log(`  step ${view.padEnd(11)} median ${median.toFixed(1)} ms,` +
        ` slowest ${target("step " + view, worst, 50, "ms")},` +
        ` tasks over 50 ms: ${r.long.length}` +
        (r.long.length ? ` (longest ${longest.toFixed(0)} ms)` : ""));
      if (r.long.length) failed.push("long task " + view);
    }

  }
  if (want("play")) {
    // Play at 10 turns a second for 5 s, on the map.
    await tab("map");
    await page.keyboard.press("Home");
    await settle();
    const play = await page.evaluate(async () => {
      const speed = document.getElementById("speed");
      speed.selectedIndex = 3;
      speed.dispatchEvent(new Event("change"));
      const slider = document.getElementById("slider");
      const turn = () => Number(slider.value);
      const k0 = turn(), last = Number(slider.max);
      let frames = 0, k = k0, at = 0;
      const t0 = performance.now();
      await new Promise((resolve) => {
        const frame = (now) => {
          frames += 1;
          if (turn() !== k) { k = turn(); at = now; }
          if (now - t0 < 5000 && k < last) requestAnimationFrame(frame);
          else resolve();
        };
        document.getElementById("play").click();
        requestAnimationFrame(frame);
      });
      if (document.getElementById("play").textContent === "Pause") {
        document.getElementById("play").click();
      }
      const span = (performance.now() - t0) / 1000;
      return { rate: (k - k0) / Math.max(0.001, (at - t0) / 1000),
        turns: k - k0, frames: frames / span };
    });
    console.log(`  play at 10/s     ${play.rate.toFixed(1)} turns a second` +
      ` (${play.turns} turns) at ${play.frames.toFixed(0)} frames a second`);
    if (play.rate < 9) failed.push("play");

  }
  // Memory once everything was shown, after a garbage collection.
  await cdp.send("HeapProfiler.collectGarbage");
  const heap = await cdp.send("Runtime.getHeapUsage");
  const metrics = await cdp.send("Memory.getDOMCounters").catch(() => null);
  console.log(`  JavaScript heap  ${target("heap", heap.usedSize / 1048576,
    300, "MB")} used` + (metrics ? `, ${metrics.nodes} DOM nodes` : "") +
    `; the browser's renderers ${(rendererKiB(browser.process().pid) / 1024)
      .toFixed(0)} MB resident`);
} finally {
  await browser.close();
  fs.rmSync(scratch, { recursive: true, force: true });
}
if (checking && failed.length) {
  console.log("  TARGET MISSED: " + failed.join(", "));
  process.exit(1);
}
