// One player's visit in each browser engine (Chromium, Firefox, WebKit): the page draws its
// start screen, a tap starts a match and unlocks the sound, a drag steers, Pause then Quit goes
// back to the start screen, and a match plays to its result screen, with no error on the page.
// Everything runs on the page's test clock: frames run only when the test advances them. An
// engine that cannot run here is skipped, with one line saying why.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { missing, startEngine } from "./engines.mjs";
import { gameUrl } from "./page_fixture.mjs";

const engines = [
  { name: "chromium", label: "Chromium", vibrates: true },
  { name: "firefox", label: "Firefox ESR", vibrates: false },
  { name: "webkit", label: "WebKit", vibrates: false },
];

// Page-side helpers: each runs inside the page.
const advance = (page, n) => page.evaluate((k) => window.brushclash.advance(k), n);
const playState = (page) => page.evaluate(() => window.brushclash.playState());
const audioState = (page) => page.evaluate(() => window.brushclash.audioState());

// Reads the page's trace as it is written.
class Trace {
  constructor(page) {
    this.page = page;
    this.lines = [];
  }
  async read() {
    const text = await this.page.evaluate(() => window.brushclash.takeTrace());
    for (const line of text.split("\n")) if (line) this.lines.push(JSON.parse(line));
    return this.lines;
  }
  /// The first line `match` holds for, running up to `seconds` of game time, `chunk` frames at
  /// a time, until it is written.
  async waitFor(match, seconds, what, chunk = 15) {
    for (let ran = 0; ; ran += chunk) {
      const found = (await this.read()).find(match);
      if (found) return found;
      if (ran >= seconds * 60) throw new Error(`no trace line ${what} within ${seconds} s of game time`);
      if ((await advance(this.page, chunk)) < 0) throw new Error("the game has stopped");
    }
  }
}

// Waits on the browser (a promise of its own, as the audio context's start), not on game time.
async function until(page, fn, what, ms = 10000) {
  for (const end = Date.now() + ms; Date.now() < end; await new Promise((r) => setTimeout(r, 50)))
    if (await page.evaluate(fn)) return;
  throw new Error(`${what} within ${ms} ms`);
}

async function tap(page, x, y) {
  await page.down(x, y);
  await advance(page, 3);
  await page.up(x, y);
  await advance(page, 1);
}

async function tapButton(page, name) {
  const button = (await page.evaluate(() => window.brushclash.liveButtons())).find((b) => b.name === name);
  assert.ok(button, `${name} is on the screen`);
  await tap(page, button.left + button.width / 2, button.top + button.height / 2);
}

// The canvas's box on the page [CSS pixels].
const canvasBox = (page) => page.evaluate(() => document.getElementById("canvas").getBoundingClientRect().toJSON());

// How many colours a small copy of the frame just drawn holds: a blank or failed canvas has one
// or two, the start screen (arena, painters, texts) many.
const coloursDrawn = (page) => page.evaluate(() => {
  window.brushclash.advance(1);
  const copy = document.createElement("canvas");
  copy.width = 36;
  copy.height = 64;
  const g = copy.getContext("2d");
  g.drawImage(document.getElementById("canvas"), 0, 0, copy.width, copy.height);
  const d = g.getImageData(0, 0, copy.width, copy.height).data;
  const colours = new Set();
  for (let i = 0; i < d.length; i += 4) colours.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
  return colours.size;
});

for (const engine of engines) {
  const why = missing(engine.name);
  if (why) console.log(`engines: ${engine.label} skipped: ${why}`);

  describe(`a visit in ${engine.label}`, { skip: why || false }, () => {
    let browser, page, trace, box;

    before(async () => {
      browser = await startEngine(engine.name);
      page = await browser.open((url) => gameUrl(url, "?trace"));
      await until(page, () => window.brushclashPage && (window.brushclashPage.firstFrameAt !== null ||
        window.brushclashPage.problem !== null), "the first frame", 60000);
      trace = new Trace(page);
      box = await canvasBox(page);
    });
    after(async () => {
      if (browser) await browser.stop();
    });

    test("the page draws its start screen", { timeout: 60000 }, async () => {
      assert.equal(await page.evaluate(() => window.brushclashPage.problem), null);
      await trace.waitFor((l) => l.event === "panel" && l.panel === "start", 2, "of the start screen");
      const colours = await coloursDrawn(page);
      assert.ok(colours > 20, `the frame drawn holds ${colours} colours`);
      assert.equal(await page.evaluate(() => !!document.getElementById("haptics-switch")), engine.vibrates,
        "the vibration switch shows where the browser vibrates, and only there");
    });

    test("a tap starts a match and unlocks the sound, fed from the game's mixer", { timeout: 60000 }, async () => {
      assert.equal((await audioState(page)).context, "none", "no sound before a gesture");
      await tap(page, box.x + box.width / 2, box.y + box.height * 0.6);
      await trace.waitFor((l) => l.event === "state" && l.state === "Play", 2, "of play");
      await until(page, () => window.brushclash.audioState().context === "running", "the sound running");
      await advance(page, 30);
      const sound = await audioState(page);
      assert.ok(sound.fed > 0 && sound.peak > 0, `the stream is fed the match's sound: ${JSON.stringify(sound)}`);
      assert.notEqual(sound.output, "none");
    });

    test("a drag to the right turns the painter right", { timeout: 60000 }, async () => {
      const from = { x: box.x + box.width / 2, y: box.y + box.height * 0.6 };
      const before = await playState(page);
      await page.down(from.x, from.y);
      await advance(page, 1);
      for (let i = 1; i <= 4; ++i) {
        await page.move(from.x + (box.width / 3) * (i / 4), from.y);
        await advance(page, 1);
      }
      await advance(page, 30);
      const turned = await playState(page);
      await page.up(from.x + box.width / 3, from.y);
      await advance(page, 1);
      assert.ok(before.heading[2] > 0.9, `up the arena before: ${JSON.stringify(before.heading)}`);
      assert.ok(turned.heading[0] > 0.6, `right after the drag: ${JSON.stringify(turned.heading)}`);
    });

    test("Pause, then Quit, goes back to the start screen", { timeout: 60000 }, async () => {
      await tapButton(page, "pauseButton");
      await tapButton(page, "quitButton");
      await trace.waitFor((l) => l.event === "scene" && l.match === 2, 1, "of the scene loaded again");
      await trace.waitFor((l) => l.event === "panel" && l.panel === "start" && l.match === 2, 1, "of the start screen");
    });

    test("a match plays to its result screen", { timeout: 120000 }, async () => {
      await tap(page, box.x + box.width / 2, box.y + box.height * 0.6);
      await trace.waitFor((l) => l.event === "state" && l.state === "Play" && l.match === 2, 2, "of play");
      const result = await trace.waitFor((l) => l.event === "panel" && l.match === 2 && (l.panel === "win" || l.panel === "lose"),
        60, "of a result screen", 120);
      const board = await trace.waitFor((l) => l.event === "board" && l.match === 2, 1, "of the result board");
      assert.equal(board.board, result.panel);
      assert.ok(board.rows.length >= 1);
    });

    test("no error on the page", async () => {
      assert.deepEqual(await page.errors(), []);
    });
  });
}
