// A phone's browser takes the WebGL context away under memory pressure or in the background
// and may give it back later. In Chromium, with the WEBGL_lose_context extension standing in
// for the phone: the match pauses on its pause panel while the context is gone, the first frame
// after it is back draws the game again, and the match goes on from Resume exactly where it
// stood.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { Finger, PageTrace, advance, canvasSamples, openGame, phone, playState, startBrowser } from "./page_fixture.mjs";

let run;
before(async () => {
  run = await startBrowser();
});
after(async () => {
  if (run) await run.stop();
});

const liveButtons = (page) => page.evaluate(() => window.brushclash.liveButtons());

// Takes the context away as a phone's browser does; resolves once the page has heard it.
function loseContext(page) {
  return page.evaluate(() => new Promise((done) => {
    const canvas = document.getElementById("canvas");
    window.brushclashTestLoss = canvas.getContext("webgl2").getExtension("WEBGL_lose_context");
    canvas.addEventListener("webglcontextlost", () => done(), { once: true });
    window.brushclashTestLoss.loseContext();
  }));
}

// Asks for the context back: true once it is restored, false when the browser refuses (it
// restores only a context whose loss the page cancelled).
function restoreContext(page) {
  return page.evaluate(() => new Promise((done) => {
    const canvas = document.getElementById("canvas");
    canvas.addEventListener("webglcontextrestored", () => done(true), { once: true });
    window.brushclashTestLoss.restoreContext();
    setTimeout(() => done(false), 5000);
  }));
}

// How many different colours the canvas shows on the screen, counted over a grid of its
// pixels (the screenshot decoded by the page itself): a handful for an empty canvas (the page's
// background and the vibration switch over it), hundreds for a drawn frame.
const blank = 16, drawn = 100;
async function coloursShown(page) {
  return new Set(await canvasSamples(page)).size;
}

// The bot's match to a second into its result screen, `chunk` frames at a time, with
// `between(frames)` after each chunk; the page's trace lines.
async function playToTheEnd(page, between = async () => {}) {
  const trace = new PageTrace(page);
  for (let frames = 0; frames < 30 * 90; frames += 30) {
    await advance(page, 30);
    await between(frames, trace);
    if ((await trace.read()).some((l) => l.event === "summary")) return trace.lines;
  }
  throw new Error("the bot's match did not end within 90 s of game time");
}

describe("a lost WebGL context", () => {
  test("pauses the match on its panel, draws again once back, and Resume plays on the same match", { timeout: 150000 }, async () => {
    const query = "?trace&autopilot&fps=30&seed=2";
    const play = async (lose) => {
      const context = await run.browser.newContext(phone(1));
      const page = await openGame(context, run.url, query);
      const finger = await Finger.of(page);
      const seen = {};
      const lines = await playToTheEnd(page, async (frames, trace) => {
        // Ten seconds into the run, in the middle of play.
        if (!lose || frames !== 300) return;
        assert.equal((await trace.read()).filter((l) => l.event === "state").at(-1).state, "Play", "lost during play");
        seen.drawnBefore = await coloursShown(page);
        await loseContext(page);
        await advance(page, 1);
        const held = await playState(page);
        await advance(page, 45);
        seen.timeStands = (await playState(page)).time === held.time;
        seen.buttonsLost = (await liveButtons(page)).map((b) => b.name).sort();
        seen.blank = await coloursShown(page);
        seen.restored = await restoreContext(page);
        await advance(page, 1);
        seen.drawnAfter = await coloursShown(page);
        await advance(page, 20);
        seen.stillHeld = (await playState(page)).time === held.time;
        await finger.tapButton("resumeButton");
        seen.resumed = (await playState(page)).time > held.time;
      });
      seen.errors = page.errors;
      await context.close();
      return { lines: lines.map((l) => JSON.stringify(l)), seen };
    };

    const lost = await play(true);
    const s = lost.seen;
    assert.ok(s.drawnBefore > drawn, `the match is drawn before the loss: ${s.drawnBefore} colours`);
    assert.equal(s.timeStands, true, "game time stands while the context is lost");
    assert.deepEqual(s.buttonsLost, ["panelSettingsButton", "quitButton", "resumeButton", "soundButton"], "the pause panel is offered");
    assert.ok(s.blank <= blank, `nothing is drawn while the context is lost: ${s.blank} colours`);
    assert.equal(s.restored, true, "the browser gives the context back: the page cancelled its loss");
    assert.ok(s.drawnAfter > drawn, `the first frame after the context is back draws the game: ${s.drawnAfter} colours`);
    assert.equal(s.stillHeld, true, "back, the match still waits for Resume");
    assert.equal(s.resumed, true, "Resume plays on");
    assert.deepEqual(s.errors, []);

    // The pause writes no line and stops game time: the match is the same, line for line.
    const still = await play(false);
    assert.ok(still.lines.length > 100 && still.lines.some((l) => /"summary"/.test(l)));
    assert.deepEqual(lost.lines, still.lines, "the same match with the loss as without it");
  });

  test("lost on the start screen, the start screen is drawn again and a tap starts play", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url, "?trace");
    const finger = await Finger.of(page);
    await advance(page, 10);
    await loseContext(page);
    await advance(page, 10);
    assert.ok((await coloursShown(page)) <= blank, "nothing drawn while lost");
    assert.equal(await restoreContext(page), true);
    await advance(page, 1);
    assert.ok((await coloursShown(page)) > drawn, "the start screen is drawn again");
    await finger.tapButton("resumeButton");
    await finger.tap(195, 520);
    const trace = new PageTrace(page);
    await trace.waitFor((l) => l.event === "state" && l.state === "Play", 10, "of play");
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});
