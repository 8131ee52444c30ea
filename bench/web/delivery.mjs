// How the page arrives on a phone, in one run on the built site (build-web/site, or
// BRUSHCLASH_SITE) served by scripts/web-server.mjs on 127.0.0.1, in headless Chromium with a
// phone's profile (390 × 844 at 3x, touch):
// - bytes sent by the server on a first visit (a fresh profile) and a second (the same one);
// - time from navigation to the first drawn frame and to the first touch the game accepts (a
//   tap that starts play), cold and warm;
// - frame time while the bot plays at 390 × 844, 3x, with the CPU slowed 4× (DevTools' CPU
//   throttling) on SwiftShader, and the pixel ratio the render scale settled at;
// - Lighthouse's mobile audit (performance, accessibility, best practices, SEO), median of 3,
//   with the machine's load average beside it. Lighthouse comes from npm, installed once:
//   npm install --prefix build-web/bench-tools lighthouse@12.8.2
//   node bench/web/delivery.mjs [frames]
import { loadavg } from "node:os";
import { existsSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

import { phone, root, startBrowser } from "../../tests/web/page_fixture.mjs";

const frames = Number(process.argv[2] || 300);
const tools = join(root, "build-web/bench-tools/node_modules");
const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const load = () => loadavg().map((l) => l.toFixed(2)).join(" ");

// Bytes the server wrote (headers and bodies) since the call, on every connection.
function byteCounter(server) {
  const open = new Set();
  let closed = 0;
  server.on("connection", (socket) => {
    open.add(socket);
    socket.on("close", () => {
      closed += socket.bytesWritten;
      open.delete(socket);
    });
  });
  const now = () => closed + [...open].reduce((sum, s) => sum + s.bytesWritten, 0);
  return () => {
    const from = now();
    return () => now() - from;
  };
}

async function firstFrame(page) {
  await page.waitForFunction(() => window.brushclashPage && window.brushclashPage.firstFrameAt !== null, null,
    { timeout: 120000 });
  return page.evaluate(() => window.brushclashPage.firstFrameAt);
}

// Taps the middle of the screen every 50 ms from the first frame on until the trace says play
// began; when that was, from navigation [ms].
async function firstAcceptedTouch(page) {
  const cdp = await page.context().newCDPSession(page);
  const point = [{ x: 195, y: 520, id: 1, radiusX: 8, radiusY: 8, force: 1 }];
  for (let tries = 0; tries < 400; ++tries) {
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: point });
    await page.waitForTimeout(25);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await page.waitForTimeout(25);
    const at = await page.evaluate(() => {
      const played = window.brushclash.takeTrace().split("\n").some((l) => l.includes('"state":"Play"'));
      return played ? performance.now() : null;
    });
    if (at !== null) return at;
  }
  throw new Error("no tap started play");
}

// Main-thread tasks over 50 ms from navigation on, as the page's PerformanceObserver sees them.
function watchLongTasks(context) {
  return context.addInitScript(() => {
    window.benchLongTasks = [];
    new PerformanceObserver((list) => {
      for (const e of list.getEntries()) window.benchLongTasks.push([e.startTime, e.duration]);
    }).observe({ type: "longtask", buffered: true });
  });
}

async function visits(run, count) {
  const since = byteCounter(run.server);
  const context = await run.browser.newContext(phone(3));
  await watchLongTasks(context);
  const out = [];
  for (let i = 0; i < count; ++i) {
    const bytes = since();
    const page = await context.newPage();
    await page.goto(run.url + "?trace");
    const frameAt = await firstFrame(page);
    const touchAt = await firstAcceptedTouch(page);
    const longTasks = await page.evaluate((until) => window.benchLongTasks.filter(([start]) => start < until), touchAt);
    // Where the game's start steps began (the page marks them), to say what each long task ran.
    const steps = await page.evaluate(() => performance.getEntriesByType("mark")
      .filter((m) => m.name.startsWith("brushclash: ")).map((m) => [m.name.slice(12), m.startTime]));
    // The first visit is over once the page's files are kept for the next (a worker, if any).
    if (i === 0) {
      await page.evaluate(() => ("serviceWorker" in navigator && navigator.serviceWorker.getRegistration()
        ? Promise.race([navigator.serviceWorker.ready, new Promise((done) => setTimeout(done, 10000))]) : null));
      await page.waitForTimeout(1500);
    }
    await page.close();
    out.push({ bytes: bytes(), frameAt, touchAt, longTasks, steps });
  }
  await context.close();
  return out;
}

async function slowCpuFrames(run) {
  const context = await run.browser.newContext({ ...phone(3), serviceWorkers: "block" });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  await page.goto(run.url + "?autopilot&fps=60");
  await firstFrame(page);
  // Past the start screen and the render scale's first steps, then each game frame's start.
  await page.waitForFunction(() => window.brushclash.frameStats().frames >= 240, null, { timeout: 600000 });
  const times = await page.evaluate((n) => new Promise((done) => {
    const starts = [];
    let seen = window.brushclash.frameStats().frames;
    const look = (t) => {
      const stats = window.brushclash.frameStats();
      if (stats.frames !== seen) {
        seen = stats.frames;
        starts.push(t);
      }
      const canvas = document.getElementById("canvas");
      if (starts.length > n) done({ starts, pixelRatio: canvas.width / canvas.getBoundingClientRect().width, canvas: canvas.width });
      else requestAnimationFrame(look);
    };
    requestAnimationFrame(look);
  }), frames);
  await context.close();
  const gaps = times.starts.slice(1).map((t, i) => t - times.starts[i]);
  return { median: median(gaps), p90: [...gaps].sort((a, b) => a - b)[Math.floor(gaps.length * 0.9)],
    pixelRatio: times.pixelRatio, canvas: times.canvas };
}

async function audit(url, chromium) {
  const lighthouseEntry = join(tools, "lighthouse/core/index.js");
  if (!existsSync(lighthouseEntry)) return null;
  const { default: lighthouse } = await import(pathToFileURL(lighthouseEntry));
  const launcher = await import(pathToFileURL(join(tools, "chrome-launcher/dist/index.js")));
  const flags = ["--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
  if (process.getuid && process.getuid() === 0) flags.push("--no-sandbox");
  const categories = ["performance", "accessibility", "best-practices", "seo"];
  const runs = [];
  for (let i = 0; i < 3; ++i) {
    const chrome = await launcher.launch({ chromePath: process.env.CHROME_PATH || chromium, chromeFlags: flags });
    try {
      const result = await lighthouse(url, { port: chrome.port, output: "json", logLevel: "error", onlyCategories: categories });
      const lhr = result.lhr;
      runs.push({
        scores: categories.map((c) => Math.round(lhr.categories[c].score * 100)),
        lcp: lhr.audits["largest-contentful-paint"].numericValue,
        tbt: lhr.audits["total-blocking-time"].numericValue,
        // The audit's own long tasks (its simulated phone's main thread), longest first.
        tasks: ((lhr.audits["long-tasks"].details || {}).items || []).map((t) => t.duration).sort((a, b) => b - a).slice(0, 5),
        load: load(),
      });
    } finally {
      await chrome.kill();
    }
  }
  return { categories, runs };
}

const run = await startBrowser();
try {
  const [first, second] = await visits(run, 2);
  const [cold] = await visits(run, 1);
  console.log(`site: ${run.url} serving ${process.env.BRUSHCLASH_SITE || "build-web/site"}; load average ${load()}`);
  console.log(`bytes sent: first visit ${kib(first.bytes)}, second visit ${kib(second.bytes)}`);
  console.log(`first drawn frame: cold ${first.frameAt.toFixed(0)} ms (again ${cold.frameAt.toFixed(0)} ms), ` +
    `warm ${second.frameAt.toFixed(0)} ms`);
  console.log(`first accepted touch: cold ${first.touchAt.toFixed(0)} ms (again ${cold.touchAt.toFixed(0)} ms), ` +
    `warm ${second.touchAt.toFixed(0)} ms`);
  const tasks = (v) => `${v.longTasks.length} (longest ${Math.max(0, ...v.longTasks.map(([, d]) => d)).toFixed(0)} ms, ` +
    `${v.longTasks.map(([, d]) => d).reduce((a, b) => a + b, 0).toFixed(0)} ms in all)`;
  console.log(`main-thread tasks over 50 ms until the first accepted touch: cold ${tasks(first)}, again ${tasks(cold)}, ` +
    `warm ${tasks(second)}`);
  // The longest of them, each with the start steps that began inside it; one with none ran the
  // code's download, compilation and setup before the game's own start, or the frames after it.
  const longest = (v) => [...v.longTasks].sort((a, b) => b[1] - a[1]).slice(0, 5).map(([start, duration]) => {
    const inside = v.steps.filter(([, at]) => at >= start && at <= start + duration).map(([name]) => name);
    const started = v.steps.length > 0 && start > v.steps[v.steps.length - 1][1];
    const what = inside.length ? inside.join(", ") : started ? "frames after the start" : "before the game's start";
    return `${duration.toFixed(0)} ms at ${start.toFixed(0)} ms (${what})`;
  }).join("; ");
  console.log(`longest tasks: cold ${longest(first) || "none"}; warm ${longest(second) || "none"}`);
  const slow = await slowCpuFrames(run);
  console.log(`frame time, bot playing, 390 × 844 at 3x, CPU slowed 4×, SwiftShader, ${frames} frames: ` +
    `median ${slow.median.toFixed(1)} ms, 90th percentile ${slow.p90.toFixed(1)} ms; ` +
    `drawn at ${slow.pixelRatio.toFixed(2)} pixels per CSS pixel (canvas ${slow.canvas} wide); load average ${load()}`);
  const lh = await audit(run.url, run.chromium);
  if (!lh) {
    console.log("Lighthouse: not installed (npm install --prefix build-web/bench-tools lighthouse@12.8.2)");
  } else {
    for (const r of lh.runs)
      console.log(`  Lighthouse run: ${lh.categories.map((c, i) => `${c} ${r.scores[i]}`).join(", ")}; ` +
        `LCP ${(r.lcp / 1000).toFixed(1)} s, TBT ${r.tbt.toFixed(0)} ms, longest tasks ` +
        `${r.tasks.map((d) => d.toFixed(0)).join(", ") || "none"} ms; load average ${r.load}`);
    const medians = lh.categories.map((c, i) => `${c} ${median(lh.runs.map((r) => r.scores[i]))}`);
    console.log(`Lighthouse (mobile), median of 3: ${medians.join(", ")}`);
  }
} finally {
  await run.stop();
}
