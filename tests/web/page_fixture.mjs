// What the page's tests share: the built page served on 127.0.0.1, Debian's Chromium with WebGL 2
// on SwiftShader, a phone's touch screen, the trace the page keeps (?trace), and touches sent
// through the browser's own input pipeline (the DevTools protocol), as a finger's would be.
// The tests keep the game's time (?testclock): frames of 1/fps s run only when a test advances
// them, so a slow or busy machine plays exactly the frames a fast one does.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

import { serve } from "../../scripts/web-server.mjs";

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, "../..");
export const site = process.env.BRUSHCLASH_SITE || join(root, "build-web/site");
/// What the build packs into the site (the linked game, the page, its icons).
export const stage = process.env.BRUSHCLASH_STAGE || join(root, "build-web/page");
export const screenshots = process.env.BRUSHCLASH_SCREENSHOTS || join(root, "build-web/screenshots");

/// The command line of the browser build, for Node.js.
export const nodeCli = process.env.BRUSHCLASH_NODE_CLI || join(root, "build-web/brushclash.js");

/// The native build's command line, where it is built beside the browser's.
export const nativeCli = process.env.BRUSHCLASH_NATIVE_CLI || join(root, "build/brushclash");

/// The trace lines a command line writes replaying `record` (an input script's text) headless,
/// in a data folder of its own: the browser build's under Node.js, or with `native` the native
/// build's.
export function replayOnCommandLine(record, { native = false } = {}) {
  const work = mkdtempSync(join(tmpdir(), "brushclash-replay-"));
  try {
    writeFileSync(join(work, "record.json"), record);
    const args = ["--headless", "--input", join(work, "record.json"), "--data-dir", join(work, "data"),
      "--trace", join(work, "trace.jsonl")];
    if (native) execFileSync(nativeCli, args, { stdio: "pipe" });
    else execFileSync("node", ["--no-experimental-fetch", nodeCli, ...args], { stdio: "pipe" });
    return readFileSync(join(work, "trace.jsonl"), "utf8").split("\n").filter((l) => l);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
}

/// A phone held upright: 390 × 844 CSS pixels, touch, at the density given.
export function phone(deviceScaleFactor) {
  return { viewport: { width: 390, height: 844 }, deviceScaleFactor, hasTouch: true, isMobile: true };
}

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  if (existsSync("/usr/bin/chromium")) return "/usr/bin/chromium";
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {}
  }
  throw new Error("no Chromium found (apt-get install chromium)");
}

/// Serves the page (the built site, or the one in `from`) and starts the browser (with
/// `extraArgs` besides the fixture's own); `stop()` ends both.
export async function startBrowser(extraArgs = [], from = site) {
  if (!existsSync(join(from, "index.html"))) throw new Error(`${from} holds no built page: run scripts/web --build-only`);
  const { server, url } = await serve(from);
  const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", ...extraArgs];
  // Chromium's sandbox refuses to start as root.
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const executablePath = chromiumPath();
  const browser = await chromium.launch({ executablePath, args });
  return {
    browser,
    server,
    url,
    chromium: executablePath,
    async stop() {
      await browser.close();
      await new Promise((done) => server.close(done));
    },
  };
}

/// The game's address with `query` (its options) on the test clock.
export function gameUrl(url, query = "?trace") {
  const params = new URLSearchParams(query);
  params.set("testclock", "");
  return `${url}?${params.toString().replace(/=(&|$)/g, "$1")}`;
}

// Frames of the page's game per second of game time (1/fps s a frame, 60 unless ?fps says).
function framesPerSecond(page) {
  return Number(new URL(page.url()).searchParams.get("fps")) || 60;
}

/// Runs `frames` more frames of the game (the last one drawn); fails when the game has stopped.
export async function advance(page, frames = 1) {
  const ran = await page.evaluate((n) => window.brushclash.advance(n), Math.max(1, Math.round(frames)));
  if (ran < 0) {
    const problem = await page.evaluate(() => document.getElementById("problem-text").textContent);
    throw new Error(`the game has stopped: ${problem}`);
  }
  return ran;
}

/// The page's trace, read as the game writes it (JSON lines; the page must carry ?trace).
export class PageTrace {
  constructor(page) {
    this.page = page;
    this.lines = [];
  }

  async read() {
    const text = await this.page.evaluate(() => window.brushclash.takeTrace());
    for (const line of text.split("\n")) if (line) this.lines.push(JSON.parse(line));
    return this.lines;
  }

  /// The first line that `match` holds for, running the game for up to `seconds` of game time
  /// (a quarter of a second at a time) until it is written.
  async waitFor(match, seconds, what) {
    const fps = framesPerSecond(this.page);
    const chunk = Math.max(1, Math.round(fps / 4));
    for (let ran = 0; ; ran += chunk) {
      const found = (await this.read()).find(match);
      if (found) return found;
      if (ran >= seconds * fps) throw new Error(`no trace line ${what} within ${seconds} s of game time`);
      await advance(this.page, chunk);
    }
  }

  /// Every line of one event since `fromTime` (game seconds) of the current scene load.
  events(event, fromTime = -1) {
    const match = this.lines.length ? this.lines[this.lines.length - 1].match : 0;
    return this.lines.filter((l) => l.event === event && l.match === match && l.time >= fromTime);
  }
}

/// Opens the game at `query` on the test clock and waits for its first frame (or the page's
/// problem message).
export async function openGame(context, url, query = "?trace") {
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  page.errors = errors;
  await page.goto(gameUrl(url, query));
  await waitForStart(page);
  return page;
}

export async function waitForStart(page) {
  await page.waitForFunction(() => window.brushclashPage && (window.brushclashPage.firstFrameAt !== null ||
    window.brushclashPage.problem !== null), null, { timeout: 60000 });
}

/// A finger on the page's touch screen, through the browser's input pipeline.
export class Finger {
  constructor(page, cdp) {
    this.page = page;
    this.cdp = cdp;
  }

  static async of(page) {
    return new Finger(page, await page.context().newCDPSession(page));
  }

  async touch(type, x, y) {
    await this.touches(type, type === "touchEnd" ? [] : [{ x, y, id: 1 }]);
  }

  /// Every finger on the screen after the change: [{x, y, id}]; touchStart adds the new ones,
  /// touchEnd lists the ones that stay.
  async touches(type, points) {
    await this.cdp.send("Input.dispatchTouchEvent", {
      type,
      touchPoints: points.map((p) => ({ ...p, radiusX: 8, radiusY: 8, force: 1 })),
    });
  }

  /// A finger held for five frames (a quick tap), then lifted and seen lifted by a frame.
  async tap(x, y) {
    await this.touch("touchStart", x, y);
    await advance(this.page, 5);
    await this.touch("touchEnd", x, y);
    await advance(this.page, 1);
  }

  /// Taps the middle of the control the page lists as `name` (brushclash.liveButtons()).
  async tapButton(name) {
    const button = (await this.page.evaluate(() => window.brushclash.liveButtons())).find((b) => b.name === name);
    if (!button) throw new Error(`no ${name} on the screen`);
    await this.tap(button.left + button.width / 2, button.top + button.height / 2);
  }

  /// Puts the finger down, and a frame sees it there.
  async down(x, y) {
    await this.touch("touchStart", x, y);
    await advance(this.page, 1);
  }

  /// Moves the touching finger from `from` by (dx, dy) CSS pixels in `steps` moves, each seen
  /// by a frame of its own; returns where it ends.
  async moveBy(from, dx, dy, steps = 6) {
    for (let i = 1; i <= steps; ++i) {
      await this.touch("touchMove", from.x + (dx * i) / steps, from.y + (dy * i) / steps);
      await advance(this.page, 1);
    }
    return { x: from.x + dx, y: from.y + dy };
  }
}

/// The game's time [s] and the painter's place, as the page tells them.
export function playState(page) {
  return page.evaluate(() => window.brushclash.playState());
}

/// Runs one more frame of the game.
export function nextFrame(page) {
  return advance(page, 1);
}

/// Runs the game for `seconds` more of game time; returns where it then stands.
export async function waitGameSeconds(page, seconds) {
  await advance(page, Math.ceil(seconds * framesPerSecond(page) - 1e-6));
  return playState(page);
}

/// Writes a screenshot of the page to the screenshots folder; returns its path.
// A screenshot of a phone's page at full density under software drawing can take long on a
// machine of two busy cores; the wait is for the browser, not a measure of the game.
export const kScreenshotWait = 120000;

export async function keepScreenshot(page, name) {
  mkdirSync(screenshots, { recursive: true });
  const path = join(screenshots, name);
  await page.screenshot({ path, timeout: kScreenshotWait });
  return path;
}

/// The canvas as the player sees it: a screenshot of its box, decoded in the page, every
/// `step`-th pixel across and down as 0xRRGGBB.
export async function canvasSamples(page, step = 7) {
  const box = await page.evaluate(() => document.getElementById("canvas").getBoundingClientRect().toJSON());
  const png = await page.screenshot({
    clip: { x: box.x, y: box.y, width: box.width, height: box.height },
    timeout: kScreenshotWait,
  });
  return page.evaluate(async ({ data, step }) => {
    const image = new Image();
    image.src = "data:image/png;base64," + data;
    await image.decode();
    const c = document.createElement("canvas");
    c.width = image.width;
    c.height = image.height;
    const g = c.getContext("2d");
    g.drawImage(image, 0, 0);
    const pixels = g.getImageData(0, 0, c.width, c.height).data;
    const samples = [];
    for (let y = 0; y < c.height; y += step)
      for (let x = 0; x < c.width; x += step) {
        const i = (y * c.width + x) * 4;
        samples.push((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
      }
    return samples;
  }, { data: png.toString("base64"), step });
}
