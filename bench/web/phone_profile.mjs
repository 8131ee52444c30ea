// Where the game's time goes on a low-end phone (the page of bench/web/phone_frame.mjs: 195 ×
// 422 at 1x, CPU slowed 4×, the autopilot playing): Chromium's sampling profiler over a few
// seconds of play, each function's own time and its share. The function names are the wasm's
// own when the page is built with them (scripts/web --build-only -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs):
//   node bench/web/phone_profile.mjs [SITE] [seconds] [lines]
import { resolve } from "node:path";

import { site, startBrowser } from "../../tests/web/page_fixture.mjs";

const from = process.argv[2] ? resolve(process.argv[2]) : site;
const seconds = Number(process.argv[3] || 10), lines = Number(process.argv[4] || 40);

const run = await startBrowser([], from);
try {
  const context = await run.browser.newContext({ viewport: { width: 195, height: 422 }, deviceScaleFactor: 1,
    serviceWorkers: "block" });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await page.goto(run.url + "?autopilot&fps=60");
  await page.waitForFunction(() => window.brushclashPage.firstFrameAt !== null, null, { timeout: 60000 });
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  await page.waitForFunction(() => window.brushclash.frameStats().frames >= 120, null, { timeout: 300000 });
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
  const before = await page.evaluate(() => window.brushclash.frameStats());
  await cdp.send("Profiler.start");
  await page.waitForTimeout(seconds * 1000);
  const { profile } = await cdp.send("Profiler.stop");
  const after = await page.evaluate(() => window.brushclash.frameStats());
  await context.close();

  // Each node's own samples, summed by function; "(idle)" and "(program)" are not the game's.
  const own = new Map();
  const counts = new Map();
  for (const id of profile.samples) counts.set(id, (counts.get(id) || 0) + 1);
  for (const node of profile.nodes) {
    const n = counts.get(node.id) || 0;
    if (!n) continue;
    const name = node.callFrame.functionName || `(anonymous ${node.callFrame.url.split("/").pop()}:${node.callFrame.lineNumber})`;
    own.set(name, (own.get(name) || 0) + n);
  }
  const busy = [...own].filter(([name]) => name !== "(idle)" && name !== "(program)" && name !== "(garbage collector)");
  const total = busy.reduce((sum, [, n]) => sum + n, 0);
  const frames = after.frames - before.frames;
  console.log(`${frames} frames, the game's step and draw calls ` +
    `${(((after.busy - before.busy) / frames) * 1000).toFixed(2)} ms a frame; samples: ${profile.samples.length}, ` +
    `busy ${total}, idle ${own.get("(idle)") || 0}, program ${own.get("(program)") || 0}, ` +
    `garbage collector ${own.get("(garbage collector)") || 0}`);
  for (const [name, n] of busy.sort((a, b) => b[1] - a[1]).slice(0, lines))
    console.log(`${((n / total) * 100).toFixed(1).padStart(5)} %  ${name}`);
} finally {
  await run.stop();
}
