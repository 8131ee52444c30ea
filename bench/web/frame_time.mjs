// Frame time of the game drawn in software, in one run on one machine: the desktop window on
// Mesa's software renderer (SDL's offscreen driver) next to the page in headless Chromium on
// SwiftShader, both at 540 × 960 pixels with the autopilot playing frames of 1/60 s and edges
// smoothed. Also the page's load: bytes to download (gzip) and the time from navigation to the
// start screen, the page's frame time with its sound on next to it without, and the game's own
// time a frame on a low-end phone (a small page, the CPU slowed 4×). Needs build/
// (scripts/build build) and build-web/ (scripts/web --build-only):
//   node bench/web/frame_time.mjs [frames]
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { gzipSync } from "node:zlib";

import { root, site, startBrowser } from "../../tests/web/page_fixture.mjs";
import { lowEndPhoneWindows } from "./phone_frame.mjs";

const frames = Number(process.argv[2] || 600);
const size = { width: 540, height: 960 };

function desktopSeconds(afterFrames) {
  const dir = mkdtempSync(join(tmpdir(), "brushclash-frames-"));
  try {
    const start = process.hrtime.bigint();
    const r = spawnSync(join(root, "build/brushclash"), ["--screenshot", join(dir, "shot.png"), "--after-frames",
      String(afterFrames), "--autopilot", "--data-dir", dir], { env: { ...process.env, SDL_VIDEODRIVER: "offscreen" } });
    if (r.status !== 0) throw new Error(`the desktop build failed: ${r.stderr}`);
    return Number(process.hrtime.bigint() - start) / 1e9;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The build's name for one of its files (the page names them: scripts/web-pack.mjs).
const build = JSON.parse(/\/\*build\*\/(.*?)\/\*build\*\//.exec(readFileSync(join(site, "index.html"), "utf8"))[1]);

function gzipped(file) {
  return gzipSync(readFileSync(join(site, build.files[file] || file)), { level: 9 }).length;
}

const kib = (bytes) => (bytes / 1024).toFixed(0) + " KiB";

// The desktop: the same run twice, one frame and many, so start-up and the PNG cancel out.
const one = desktopSeconds(1), many = desktopSeconds(frames + 1);
const desktopMs = ((many - one) / frames) * 1000;

const run = await startBrowser();
try {
  // Load: a fresh profile each time, so nothing comes from a cache.
  const loads = [];
  for (let i = 0; i < 5; ++i) {
    const context = await run.browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2,
      hasTouch: true, isMobile: true, serviceWorkers: "block" });
    const page = await context.newPage();
    await page.goto(run.url);
    await page.waitForFunction(() => window.brushclashPage.firstFrameAt !== null, null, { timeout: 60000 });
    loads.push(await page.evaluate(() => window.brushclashPage.firstFrameAt));
    await context.close();
  }
  loads.sort((a, b) => a - b);

  const context = await run.browser.newContext({ viewport: size, deviceScaleFactor: 1, serviceWorkers: "block" });
  const page = await context.newPage();
  await page.goto(run.url + "?autopilot&fps=60");
  await page.waitForFunction(() => window.brushclashPage.firstFrameAt !== null, null, { timeout: 60000 });
  // Past the start screen and the first seconds, then `frames` frames of play.
  await page.waitForFunction(() => window.brushclash.frameStats().frames >= 120, null, { timeout: 120000 });
  const from = await page.evaluate(() => window.brushclash.frameStats());
  await page.waitForFunction((n) => window.brushclash.frameStats().frames >= n, from.frames + frames, {
    timeout: 600000,
  });
  const to = await page.evaluate(() => window.brushclash.frameStats());
  const webPeriodMs = ((to.span - from.span) / (to.frames - from.frames)) * 1000;
  const webBusyMs = ((to.busy - from.busy) / (to.frames - from.frames)) * 1000;
  // The same match goes on with its sound: a key unlocks it, as a player's first key or touch
  // does, and the next `frames` frames also feed the audio worklet.
  await page.keyboard.press("Shift");
  await page.waitForFunction(() => window.brushclash.audioState().context === "running", null, { timeout: 10000 });
  const soundFrom = await page.evaluate(() => window.brushclash.frameStats());
  await page.waitForFunction((n) => window.brushclash.frameStats().frames >= n, soundFrom.frames + frames, {
    timeout: 600000,
  });
  const soundTo = await page.evaluate(() => window.brushclash.frameStats());
  const sound = await page.evaluate(() => window.brushclash.audioState());
  const soundBusyMs = ((soundTo.busy - soundFrom.busy) / (soundTo.frames - soundFrom.frames)) * 1000;
  const gl = await page.evaluate(() => {
    const g = document.createElement("canvas").getContext("webgl2");
    const info = g.getExtension("WEBGL_debug_renderer_info");
    return info ? g.getParameter(info.UNMASKED_RENDERER_WEBGL) : g.getParameter(g.RENDERER);
  });
  await context.close();

  // A low-end phone (bench/web/phone_frame.mjs).
  const windows = await lowEndPhoneWindows(run.browser, run.url, Math.max(1, Math.floor(frames / 30)));

  const code = gzipped("game.wasm"), data = gzipped("game.data"), js = gzipped("game.js"), page_ = gzipped("index.html");
  console.log(`download (gzip -9): game.wasm ${kib(code)}, game.data ${kib(data)}, game.js ${kib(js)}, ` +
    `index.html ${kib(page_)}; wasm + data ${kib(code + data)}, all ${kib(code + data + js + page_)}`);
  console.log(`navigation to the start screen (390 × 844 at 2x, 127.0.0.1, no cache, 5 loads): ` +
    `median ${loads[2].toFixed(0)} ms, fastest ${loads[0].toFixed(0)} ms, slowest ${loads[4].toFixed(0)} ms`);
  console.log(`frame time at ${size.width} × ${size.height}, autopilot, ${frames} frames:`);
  console.log(`  desktop window, Mesa software renderer: ${desktopMs.toFixed(1)} ms a frame (run, draw, no display wait)`);
  console.log(`  headless Chromium (${gl}): ${webPeriodMs.toFixed(1)} ms between frames ` +
    `(display refresh and the game's 60 Hz cap included), ${webBusyMs.toFixed(1)} ms of it in the game's step and draw calls`);
  console.log(`  the same page with its sound on (${sound.output}, ${sound.sampleRate} Hz, ${sound.fed} frames fed): ` +
    `${soundBusyMs.toFixed(2)} ms a frame in the game's step, draw calls and sound, against ${webBusyMs.toFixed(2)} ms without`);
  console.log(`  a low-end phone, 195 × 422 at 1x, CPU slowed 4×, ${windows.length * 30} frames: the game's step and draw ` +
    `calls ${windows[Math.floor(windows.length / 2)].toFixed(1)} ms a frame (median of 30-frame windows; ` +
    `fastest ${windows[0].toFixed(1)}, slowest ${windows[windows.length - 1].toFixed(1)})`);
} finally {
  await run.stop();
}
