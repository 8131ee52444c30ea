// The three browser engines the page is played in, each behind the same few calls: Chromium
// (Debian's chromium through playwright-core, touches through the DevTools protocol), Firefox
// (Debian's firefox-esr through puppeteer-core over WebDriver BiDi, touches through BiDi's
// input actions) and WebKit (Debian's webkit2gtk-driver: WebKitWebDriver driving its MiniBrowser
// through selenium-webdriver; its driver has no touch input, so the page gets the mouse's
// left button through WebDriver actions, which the game takes as a finger). Firefox and WebKit
// run in a real window on a private Xvfb display, their sound into a private PulseAudio server
// whose only output plays into nothing (this machine has no sound card and no GPU).
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { site, startBrowser } from "./page_fixture.mjs";
import { serve } from "../../scripts/web-server.mjs";

const FIREFOX = "/usr/bin/firefox-esr";
const MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";

function onPath(name) {
  try {
    return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim() || null;
  } catch {
    return null;
  }
}

/// Why `engine` cannot run here, or null when it can.
export function missing(engine) {
  if (!existsSync(join(site, "index.html"))) return `${site} holds no built page (scripts/web --build-only)`;
  if (engine === "chromium") return existsSync("/usr/bin/chromium") || onPath("chromium") ? null : "chromium is not installed";
  if (!onPath("Xvfb")) return "Xvfb is not installed (apt-get install xvfb)";
  if (engine === "firefox") return existsSync(FIREFOX) ? null : "firefox-esr is not installed";
  if (engine === "webkit") {
    if (!onPath("WebKitWebDriver")) return "WebKitWebDriver is not installed (apt-get install webkit2gtk-driver)";
    return existsSync(MINIBROWSER) ? null : `${MINIBROWSER} is missing`;
  }
  return `no engine called ${engine}`;
}

// A program of ours that runs beside the browser until stop().
function background(command, args, env) {
  const child = spawn(command, args, { env, stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const ended = new Promise((done) => child.once("exit", done));
  return {
    child,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) child.kill();
      await ended;
    },
  };
}

// A display of its own: Xvfb picks a free number and writes it to the pipe.
async function startDisplay() {
  const xvfb = background("Xvfb", ["-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"], process.env);
  const display = await new Promise((done, fail) => {
    xvfb.child.stdio[3].once("data", (d) => done(":" + String(d).trim()));
    xvfb.child.once("exit", () => fail(new Error("Xvfb ended before it opened a display")));
  });
  return { display, stop: () => xvfb.stop() };
}

// A sound server of its own whose one output plays into nothing; without one Firefox never
// starts its sound. Null where PulseAudio is not installed.
async function startSoundServer() {
  if (!onPath("pulseaudio")) return null;
  const home = mkdtempSync(join(tmpdir(), "brushclash-sound-"));
  const socket = join(home, "native");
  const server = background("pulseaudio", ["-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
    "--load=module-null-sink sink_name=nothing", `--load=module-native-protocol-unix auth-anonymous=1 socket=${socket}`],
  { ...process.env, HOME: home, XDG_RUNTIME_DIR: home });
  for (let i = 0; i < 100 && !existsSync(socket); ++i) await new Promise((r) => setTimeout(r, 50));
  return {
    env: { PULSE_SERVER: `unix:${socket}` },
    async stop() {
      await server.stop();
      rmSync(home, { recursive: true, force: true });
    },
  };
}

function freePort() {
  return new Promise((done) => {
    const s = createServer().listen(0, "127.0.0.1", () => {
      const { port } = s.address();
      s.close(() => done(port));
    });
  });
}

// What every engine's page offers the tests.
class EnginePage {
  /// Runs `fn(arg)` in the page; returns what it returns (JSON-like values).
  async evaluate(fn, arg) { throw new Error("not implemented"); }
  /// The finger (or the mouse's left button) goes down, moves, lifts, at CSS pixels of the page.
  async down(x, y) {}
  async move(x, y) {}
  async up(x, y) {}
  /// Console errors and uncaught errors seen so far.
  async errors() { return []; }
}

class ChromiumPage extends EnginePage {
  constructor(page, cdp) {
    super();
    this.page = page;
    this.cdp = cdp;
    this.seen = [];
    page.on("pageerror", (e) => this.seen.push(e.message));
    page.on("console", (m) => m.type() === "error" && this.seen.push(m.text()));
  }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  touch(type, points) {
    return this.cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map((p) => ({ ...p, id: 1, radiusX: 8, radiusY: 8, force: 1 })) });
  }
  down(x, y) { return this.touch("touchStart", [{ x, y }]); }
  move(x, y) { return this.touch("touchMove", [{ x, y }]); }
  up() { return this.touch("touchEnd", []); }
  async errors() { return this.seen; }
}

class FirefoxPage extends EnginePage {
  constructor(page) {
    super();
    this.page = page;
    this.seen = [];
    page.on("pageerror", (e) => this.seen.push(e.message));
    page.on("console", (m) => m.type() === "error" && this.seen.push(m.text()));
  }
  evaluate(fn, arg) { return this.page.evaluate(fn, arg); }
  down(x, y) { return this.page.touchscreen.touchStart(x, y); }
  move(x, y) { return this.page.touchscreen.touchMove(x, y); }
  up() { return this.page.touchscreen.touchEnd(); }
  async errors() { return this.seen; }
}

class WebKitPage extends EnginePage {
  constructor(driver) {
    super();
    this.driver = driver;
  }
  evaluate(fn, arg) {
    return this.driver.executeScript(`return (${fn}).apply(null, arguments);`, arg === undefined ? null : arg);
  }
  // WebDriver actions move from the viewport's top-left in whole CSS pixels.
  pointer() { return this.driver.actions({ async: true }); }
  down(x, y) { return this.pointer().move({ x: Math.round(x), y: Math.round(y) }).press().perform(); }
  move(x, y) { return this.pointer().move({ x: Math.round(x), y: Math.round(y), duration: 0 }).perform(); }
  up() { return this.pointer().release().perform(); }
  // The classic protocol reads no console: the page's own errors are caught from the moment it
  // has loaded (one that stopped the load shows as the page's problem instead).
  async watchErrors() {
    await this.evaluate(() => {
      window.brushclashSeenErrors = [];
      window.addEventListener("error", (e) => window.brushclashSeenErrors.push(String(e.message)));
      const error = console.error.bind(console);
      console.error = (...a) => {
        window.brushclashSeenErrors.push(a.map(String).join(" "));
        error(...a);
      };
    });
  }
  errors() { return this.evaluate(() => window.brushclashSeenErrors); }
}

/// Starts `engine` with the page served; `open(query)` loads the game at that address and
/// returns its EnginePage; `stop()` ends everything it started.
export async function startEngine(engine) {
  if (engine === "chromium") {
    const run = await startBrowser();
    let context = null;
    return {
      async open(address) {
        context = await run.browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1, hasTouch: true, isMobile: true });
        const page = await context.newPage();
        const cdp = await context.newCDPSession(page);
        const opened = new ChromiumPage(page, cdp);
        await page.goto(address(run.url));
        return opened;
      },
      async stop() {
        if (context) await context.close();
        await run.stop();
      },
    };
  }

  const { server, url } = await serve(site);
  const display = await startDisplay();
  const sound = await startSoundServer();
  const env = { ...process.env, DISPLAY: display.display, ...(sound ? sound.env : {}) };
  const stopAround = async () => {
    if (sound) await sound.stop();
    await display.stop();
    await new Promise((done) => server.close(done));
  };
  try {
    if (engine === "firefox") {
      const { default: puppeteer } = await import("puppeteer-core");
      const browser = await puppeteer.launch({
        browser: "firefox", protocol: "webDriverBiDi", executablePath: FIREFOX, headless: false, env,
        // No GPU here: WebGL on Firefox's software path.
        extraPrefsFirefox: { "webgl.force-enabled": true },
      });
      return {
        async open(address) {
          const page = await browser.newPage();
          await page.setViewport({ width: 390, height: 844, hasTouch: true, isMobile: true });
          const opened = new FirefoxPage(page);
          await page.goto(address(url));
          return opened;
        },
        async stop() {
          await browser.close();
          await stopAround();
        },
      };
    }

    const { Builder } = await import("selenium-webdriver");
    const port = await freePort();
    const driverProcess = background("WebKitWebDriver", [`--port=${port}`], env);
    let driver = null;
    for (let i = 0; i < 50 && !driver; ++i) {
      try {
        driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
          browserName: "MiniBrowser",
          "webkitgtk:browserOptions": { binary: MINIBROWSER, args: ["--automation"] },
        }).build();
      } catch (e) {
        if (i === 49) throw e;
        await new Promise((r) => setTimeout(r, 100));
      }
    }
    return {
      async open(address) {
        await driver.get(address(url));
        const opened = new WebKitPage(driver);
        await opened.watchErrors();
        return opened;
      },
      async stop() {
        await driver.quit();
        await driverProcess.stop();
        await stopAround();
      },
    };
  } catch (e) {
    await stopAround();
    throw e;
  }
}
