// What the page adds on a phone, in Chromium on a phone's touch screen: the game's sound through
// Web Audio once a touch unlocks it, the vibration for knock-outs and wins with its switch, the
// screen kept on during a match, and a turn of the phone that never changes the match.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { Finger, PageTrace, advance, gameUrl, openGame, phone, startBrowser, waitForStart } from "./page_fixture.mjs";

let run;
before(async () => {
  run = await startBrowser();
});
after(async () => {
  if (run) await run.stop();
});

const centre = { x: 195, y: 520 };
const audio = (page) => page.evaluate(() => window.brushclash.audioState());
const haptics = (page) => page.evaluate(() => window.brushclash.hapticsState());
const wakeLock = (page) => page.evaluate(() => window.brushclash.wakeLockState());

// The page as hidden (another tab, the phone locked) or shown again: what the browser says of
// its visibility, and the event it sends.
function setHidden(page, hidden) {
  return page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { value: h, configurable: true });
    Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

// Runs the bot's match to the end of its run (a second into the result screen), `chunk`
// frames at a time, calling `between` after each chunk; returns the page's trace lines.
async function playToTheEnd(page, between = async () => {}) {
  const trace = new PageTrace(page);
  for (let frames = 0; frames < 60 * 90; frames += 60) {
    await advance(page, 60);
    await between(frames);
    if ((await trace.read()).some((l) => l.event === "summary")) return trace.lines;
  }
  throw new Error("the bot's match did not end within 90 s of game time");
}

describe("sound on a phone", () => {
  test("a first touch unlocks the game's sound, which the sound button switches and a hidden page silences", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url);
    const finger = await Finger.of(page);
    await advance(page, 30);
    assert.deepEqual(await audio(page), { context: "none", output: "none", sampleRate: 0, fed: 0, peak: 0, muted: false },
      "no sound before a touch: a browser starts it only from one");

    await finger.tap(centre.x, centre.y);
    await page.waitForFunction(() => window.brushclash.audioState().context === "running", null, { timeout: 10000 });
    await advance(page, 60);
    const playing = await audio(page);
    assert.equal(playing.output, "worklet", "played on the audio thread");
    assert.ok(playing.fed > 0.05 * playing.sampleRate, `fed the mixer's samples: ${JSON.stringify(playing)}`);
    assert.ok(playing.peak > 0.01, `the brush is heard while the painter runs: ${JSON.stringify(playing)}`);

    // Hidden: the context is suspended and fed nothing more; shown again, it plays on.
    await setHidden(page, true);
    await page.waitForFunction(() => window.brushclash.audioState().context === "suspended", null, { timeout: 10000 });
    const hidden = await audio(page);
    await advance(page, 30);
    assert.equal((await audio(page)).fed, hidden.fed, "a hidden page is fed nothing");
    await setHidden(page, false);
    await page.waitForFunction(() => window.brushclash.audioState().context === "running", null, { timeout: 10000 });
    await finger.tapButton("resumeButton");
    await advance(page, 10);
    assert.ok((await audio(page)).fed > hidden.fed, "shown again, the sound goes on");

    // The sound button: silence fed from then on, and the choice kept for the next visit.
    const saves = await page.evaluate(() => window.brushclash.storageSaves());
    await finger.tapButton("soundButton");
    assert.equal((await audio(page)).muted, true);
    await page.waitForFunction((n) => window.brushclash.storageSaves() > n, saves, { timeout: 10000 });
    await page.goto(gameUrl(run.url));
    await waitForStart(page);
    assert.equal((await audio(page)).muted, true, "the choice is kept");
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});

describe("the bot's matches on a phone", () => {
  // Seed 1 knocks every rival out and wins; in seed 2 a rival knocks the painter out.
  const cases = [
    { seed: 1, result: "Win", patterns: (p) => p.some((x) => x.length === 1 && x[0] < 100) && p.at(-1).length > 1 },
    { seed: 2, result: "Lose", patterns: (p) => p.some((x) => x.length === 1 && x[0] >= 200) },
  ];
  for (const c of cases) {
    test(`seed ${c.seed}: a vibration for each knock-out and the ${c.result.toLowerCase()}, the screen kept on only in play`, { timeout: 120000 }, async () => {
      const context = await run.browser.newContext(phone(1));
      const page = await openGame(context, run.url, `?trace&autopilot&seed=${c.seed}`);
      assert.equal((await haptics(page)).available, true);
      assert.ok(await page.isVisible("#haptics-switch"), "the vibration switch shows beside the sound button");
      assert.deepEqual(await wakeLock(page), { supported: true, wanted: false, held: false }, "the start screen may sleep");
      const seen = [];
      const lines = await playToTheEnd(page, async () => seen.push((await wakeLock(page)).held));
      const result = lines.find((l) => l.event === "state" && (l.state === "Win" || l.state === "Lose"));
      assert.equal(result.state, c.result);
      const knockouts = lines.filter((l) => l.event === "knockout");
      const played = (await haptics(page)).played;
      const expected = knockouts.length + (c.result === "Win" ? 1 : 0);
      assert.equal(played.length, expected, `a pattern per knock-out and win: ${JSON.stringify(played)}`);
      assert.ok(c.patterns(played), JSON.stringify(played));
      assert.ok(seen.includes(true), "the screen is kept on during the match");
      assert.equal((await wakeLock(page)).held, false, "and let go on the result screen");
      await context.close();
    });
  }

  test("with the vibration switched off nothing vibrates, and the choice is kept", { timeout: 120000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url, "?trace&autopilot&seed=1");
    const finger = await Finger.of(page);
    const box = await page.evaluate(() => document.getElementById("haptics-switch").getBoundingClientRect().toJSON());
    await finger.tap(box.x + box.width / 2, box.y + box.height / 2);
    assert.equal((await haptics(page)).on, false);
    assert.equal(await page.getAttribute("#haptics-switch", "aria-pressed"), "false");
    const lines = await playToTheEnd(page);
    assert.ok(lines.some((l) => l.event === "knockout"), "the match has knock-outs");
    assert.deepEqual((await haptics(page)).played, []);
    await page.goto(gameUrl(run.url));
    await waitForStart(page);
    assert.equal((await haptics(page)).on, false, "the choice is kept");
    await context.close();
  });

  test("turning and resizing the phone during a match never changes it", { timeout: 120000 }, async () => {
    const play = async (turn) => {
      const context = await run.browser.newContext(phone(2));
      const page = await openGame(context, run.url, "?trace&autopilot&seed=2");
      const sizes = [{ width: 844, height: 390 }, { width: 390, height: 844 }, { width: 600, height: 700 }];
      const lines = await playToTheEnd(page, async (frames) => {
        if (turn) await page.setViewportSize(sizes[(frames / 60) % sizes.length]);
      });
      await context.close();
      return lines.map((l) => JSON.stringify(l));
    };
    const still = await play(false), turned = await play(true);
    assert.ok(still.length > 100);
    assert.deepEqual(turned, still, "the same match, line for line");
  });
});
