// The settings screen on the page: opened from the start screen and the pause panel, with the
// vibration row beside the others where the browser vibrates (the same vibration as the
// switch beside the sound button), the choices kept across a reload, and the motion following
// the system's prefers-reduced-motion until the player chooses.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import {
  Finger, PageTrace, gameUrl, keepScreenshot, openGame, phone, playState, startBrowser, waitForStart,
} from "./page_fixture.mjs";

let run;
before(async () => {
  run = await startBrowser();
});
after(async () => {
  if (run) await run.stop();
});

const names = async (page) => (await page.evaluate(() => window.brushclash.liveButtons())).map((b) => b.name);
const haptics = (page) => page.evaluate(() => window.brushclash.hapticsState());

// Reloads the game and waits until what it stored is read again.
async function reload(page) {
  await page.goto(gameUrl(run.url));
  await waitForStart(page);
}

describe("the settings screen", () => {
  test("opens from the start screen, turns the vibration the switch turns, and keeps its choices after a reload", { timeout: 120000 }, async () => {
    const context = await run.browser.newContext(phone(2));
    const page = await openGame(context, run.url);
    const finger = await Finger.of(page);
    assert.equal((await haptics(page)).available, true);
    assert.ok(await page.isVisible("#haptics-switch"), "the vibration switch shows beside the sound button");
    await finger.tapButton("settingsButton");
    assert.equal((await playState(page)).settingsOpen, true);
    await page.waitForSelector("#haptics-switch", { state: "hidden", timeout: 5000 });
    const rows = await names(page);
    for (const row of ["soundRow", "colorsRow", "motionRow", "textRow", "vibrationRow", "doneButton"])
      assert.ok(rows.includes(row), `${row} shows: ${rows}`);
    const saves = await page.evaluate(() => window.brushclash.storageSaves());
    await finger.tapButton("colorsRow");
    await finger.tapButton("textRow");
    await finger.tapButton("vibrationRow");
    assert.equal((await haptics(page)).on, false);
    assert.equal(await page.getAttribute("#haptics-switch", "aria-pressed"), "false", "the switch shows the same choice");
    await keepScreenshot(page, "web-settings.png");
    assert.ok(!(await page.isVisible("#haptics-switch")), "the settings screen's own row turns the vibration");
    await finger.tapButton("doneButton");
    const state = await playState(page);
    assert.equal(state.settingsOpen, false);
    await page.waitForSelector("#haptics-switch", { state: "visible", timeout: 5000 });
    assert.deepEqual(state.appearance, { colorMode: "distinct", reducedMotion: false, textSize: "large" });
    // Every tap was the screen's: the start screen still waits for the press that starts play.
    const trace = new PageTrace(page);
    assert.ok(!(await trace.read()).some((l) => l.event === "state" && l.state === "Play"));
    await page.waitForFunction((n) => window.brushclash.storageSaves() > n, saves, { timeout: 10000 });

    await reload(page);
    const again = await playState(page);
    assert.deepEqual(again.appearance, { colorMode: "distinct", reducedMotion: false, textSize: "large" });
    assert.equal((await haptics(page)).on, false, "the vibration's choice is kept as well");
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test("opens from the pause panel and goes back to it", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url);
    const finger = await Finger.of(page);
    const trace = new PageTrace(page);
    await finger.tap(195, 520);
    await trace.waitFor((l) => l.event === "state" && l.state === "Play", 10, "of play");
    await finger.tapButton("pauseButton");
    await finger.tapButton("panelSettingsButton");
    const held = await playState(page);
    assert.equal(held.settingsOpen, true);
    assert.ok(!(await names(page)).includes("resumeButton"), "the pause panel waits under the screen");
    assert.ok(!(await page.isVisible("#haptics-switch")), "the vibration switch hides under the settings screen");
    await finger.tapButton("motionRow");
    await finger.tapButton("doneButton");
    const back = await playState(page);
    assert.equal(back.time, held.time, "the match waited");
    assert.equal(back.appearance.reducedMotion, true);
    assert.ok((await names(page)).includes("resumeButton"), "back on the pause panel");
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test("the motion follows the system's reduced motion until the player chooses", { timeout: 120000 }, async () => {
    for (const reducedMotion of ["no-preference", "reduce"]) {
      const context = await run.browser.newContext({ ...phone(1), reducedMotion });
      const page = await openGame(context, run.url);
      const asked = reducedMotion === "reduce";
      assert.equal((await playState(page)).appearance.reducedMotion, asked, reducedMotion);
      // The system changes its mind while the page is open: the game follows.
      await page.emulateMedia({ reducedMotion: asked ? "no-preference" : "reduce" });
      await page.evaluate(() => window.brushclash.advance(1));
      assert.equal((await playState(page)).appearance.reducedMotion, !asked, `${reducedMotion}, then changed`);
      await page.emulateMedia({ reducedMotion });
      await page.evaluate(() => window.brushclash.advance(1));
      // The player's choice holds over the system's, after a reload too.
      const finger = await Finger.of(page);
      const saves = await page.evaluate(() => window.brushclash.storageSaves());
      await finger.tapButton("settingsButton");
      await finger.tapButton("motionRow");
      await finger.tapButton("doneButton");
      assert.equal((await playState(page)).appearance.reducedMotion, !asked);
      await page.waitForFunction((n) => window.brushclash.storageSaves() > n, saves, { timeout: 10000 });
      await reload(page);
      assert.equal((await playState(page)).appearance.reducedMotion, !asked, `${reducedMotion}: the choice is kept`);
      assert.deepEqual(page.errors, []);
      await context.close();
    }
  });
});
