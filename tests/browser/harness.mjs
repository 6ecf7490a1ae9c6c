// What the browser tests share: finding the browser and its driver (a
// test skips, exit 77, where chromium is missing, and where puppeteer-core
// is, unless it runs in CI), launching chromium headless, and counting
// checks.
import fs from "node:fs";
import path from "node:path";

export const SKIP = 77;

export function findProgram(name) {
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    const file = path.join(dir, name);
    if (dir && fs.existsSync(file)) return file;
  }
  return null;
}

// Chromium and puppeteer-core, or the test ends here, saying why.
export async function browserOrSkip() {
  const chromium = process.env.CHROMIUM || findProgram("chromium");
  if (!chromium) {
    console.log("SKIPPED: chromium is not installed (apt-get install chromium)");
    process.exit(SKIP);
  }
  try {
    return { chromium, puppeteer: (await import("puppeteer-core")).default };
  } catch (e) {
    const line = "puppeteer-core is missing: run `npm ci` in tests/browser";
    if (process.env.CI) {
      console.log("FAILED: " + line);
      process.exit(1);
    }
    console.log("SKIPPED: " + line);
    process.exit(SKIP);
  }
}

// Chromium headless in a window of 1280 by 800, its profile a new folder
// in `scratch`.
export function launchChromium(puppeteer, chromium, scratch) {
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

// A line a check ("ok   ..." or "FAIL ..." with what was seen), and at the
// end the exit status: 0 when every check passed, else 1.
export function checks() {
  let failures = 0;
  return {
    check(ok, what, detail) {
      if (ok) {
        console.log("ok   " + what);
      } else {
        failures += 1;
        console.log("FAIL " + what + (detail !== undefined ? "\n     " +
          JSON.stringify(detail).slice(0, 2000) : ""));
      }
    },
    finish(passed) {
      console.log(failures === 0 ? passed : failures + " failed");
      process.exit(failures === 0 ? 0 : 1);
    },
  };
}
