// The game's own time a frame on a low-end phone: the page small (195 × 422 at 1x, so drawing
// weighs little) and the CPU slowed 4× (DevTools' throttling), the autopilot playing; the
// game's step and draw calls in each frame, in windows of 30 frames. Given several built sites,
// it plays them in turns, round after round, so that each round meets the machine's load alike,
// and prints the load average beside each round:
//   node bench/web/phone_frame.mjs [--rounds N] [--windows N] [SITE...]   (default build-web/site)
import { loadavg } from "node:os";
import { resolve } from "node:path";

import { site, startBrowser } from "../../tests/web/page_fixture.mjs";

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

/// The game's step and draw calls [ms a frame] in `windows` windows of 30 frames, sorted, on
/// the page at `url` in `browser` (its first 120 frames left out).
export async function lowEndPhoneWindows(browser, url, windows) {
  const context = await browser.newContext({ viewport: { width: 195, height: 422 }, deviceScaleFactor: 1,
    serviceWorkers: "block" });
  try {
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    await page.goto(url + "?autopilot&fps=60");
    await page.waitForFunction(() => window.brushclashPage.firstFrameAt !== null, null, { timeout: 60000 });
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
    await page.waitForFunction(() => window.brushclash.frameStats().frames >= 120, null, { timeout: 300000 });
    const found = [];
    let last = await page.evaluate(() => window.brushclash.frameStats());
    while (found.length < windows) {
      await page.waitForFunction((n) => window.brushclash.frameStats().frames >= n, last.frames + 30, {
        timeout: 300000,
      });
      const now = await page.evaluate(() => window.brushclash.frameStats());
      found.push(((now.busy - last.busy) / (now.frames - last.frames)) * 1000);
      last = now;
    }
    return found.sort((a, b) => a - b);
  } finally {
    await context.close();
  }
}

async function compare(sites, rounds, windows) {
  const medians = sites.map(() => []);
  for (let round = 0; round < rounds; ++round) {
    const line = [];
    for (let i = 0; i < sites.length; ++i) {
      const run = await startBrowser([], sites[i]);
      try {
        medians[i].push(median(await lowEndPhoneWindows(run.browser, run.url, windows)));
      } finally {
        await run.stop();
      }
      line.push(medians[i][round].toFixed(2));
    }
    console.log(`round ${round + 1}: ${line.join("  ")} ms  (load average ${loadavg().map((l) => l.toFixed(1)).join(" ")})`);
  }
  for (let i = 0; i < sites.length; ++i) {
    const sorted = [...medians[i]].sort((a, b) => a - b);
    console.log(`${sites[i]}: median of ${rounds} runs ${median(sorted).toFixed(2)} ms a frame ` +
      `(runs ${sorted[0].toFixed(2)} to ${sorted[sorted.length - 1].toFixed(2)})`);
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const option = (name, fallback) => {
    const at = args.indexOf(name);
    if (at < 0) return fallback;
    const value = Number(args[at + 1]);
    args.splice(at, 2);
    return value;
  };
  const rounds = option("--rounds", 5), windows = option("--windows", 20);
  await compare(args.length ? args.map((s) => resolve(s)) : [site], rounds, windows);
}
