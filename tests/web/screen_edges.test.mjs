// The screen's edges on phones of every shape from 16:9 to 21:9, upright and sideways: the
// game's controls keep clear of the safe-area insets (a notch, rounded corners, the home bar)
// and are big enough for a finger, and none of it changes the match. Headless Chromium has no
// insets of its own: the tests set the custom properties the page's safe-area probe reads in
// place of the browser's env(safe-area-inset-*).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { Finger, PageTrace, advance, openGame, startBrowser, waitGameSeconds } from "./page_fixture.mjs";

let run;
before(async () => {
  run = await startBrowser();
});
after(async () => {
  if (run) await run.stop();
});

// Phones as their browsers report them [CSS pixels]: the viewport and the insets of its edges.
const shapes = [
  { name: "16:9 upright", width: 360, height: 640, insets: { top: 24, right: 0, bottom: 0, left: 0 } },
  { name: "19.5:9 upright", width: 390, height: 844, insets: { top: 47, right: 0, bottom: 34, left: 0 } },
  { name: "20:9 upright", width: 412, height: 915, insets: { top: 32, right: 0, bottom: 24, left: 0 } },
  { name: "21:9 upright", width: 360, height: 840, insets: { top: 40, right: 0, bottom: 30, left: 0 } },
  { name: "16:9 sideways", width: 640, height: 360, insets: { top: 0, right: 24, bottom: 0, left: 24 } },
  { name: "19.5:9 sideways", width: 844, height: 390, insets: { top: 0, right: 47, bottom: 21, left: 47 } },
  { name: "21:9 sideways", width: 840, height: 360, insets: { top: 0, right: 40, bottom: 20, left: 40 } },
];

function phoneOf(shape) {
  return { viewport: { width: shape.width, height: shape.height }, deviceScaleFactor: 2, hasTouch: true, isMobile: true };
}

// The insets the page's probe reads from now on (the next frame follows them).
function setInsets(page, insets) {
  return page.evaluate((i) => {
    for (const side of ["top", "right", "bottom", "left"])
      document.documentElement.style.setProperty(`--safe-area-${side}`, `${i[side]}px`);
  }, insets);
}

// Every control listed on the screen now, and the vibration switch the page lays over the
// canvas, with what is wrong with each: outside the safe area or the canvas, or too small.
async function misplaced(page, shape) {
  const { buttons, canvas, haptics } = await page.evaluate(() => ({
    buttons: window.brushclash.liveButtons(),
    canvas: document.getElementById("canvas").getBoundingClientRect().toJSON(),
    haptics: document.getElementById("haptics-switch")?.getBoundingClientRect().toJSON(),
  }));
  const all = buttons.slice();
  if (haptics) all.push({ name: "hapticsSwitch", left: haptics.x, top: haptics.y, width: haptics.width, height: haptics.height });
  const safe = {
    left: Math.max(shape.insets.left, canvas.left), top: Math.max(shape.insets.top, canvas.top),
    right: Math.min(shape.width - shape.insets.right, canvas.right),
    bottom: Math.min(shape.height - shape.insets.bottom, canvas.bottom),
  };
  const slack = 0.5;  // the page's rounding of a CSS pixel
  // A finger's 48 CSS pixels upright; 44 at least sideways.
  const least = shape.width > shape.height ? 44 : 48;
  const wrong = [];
  for (const b of all) {
    if (b.width < least - slack || b.height < least - slack) wrong.push(`${b.name} is ${b.width.toFixed(1)} × ${b.height.toFixed(1)}`);
    if (b.left < safe.left - slack || b.top < safe.top - slack || b.left + b.width > safe.right + slack ||
        b.top + b.height > safe.bottom + slack)
      wrong.push(`${b.name} at ${JSON.stringify(b)} leaves the safe area ${JSON.stringify(safe)}`);
  }
  // No two of them overlap, but on the pause panel, which the corner buttons stay over.
  const panel = buttons.some((b) => b.name === "resumeButton");
  for (let i = 0; i < all.length; ++i)
    for (let j = i + 1; j < all.length; ++j) {
      const a = all[i], b = all[j];
      const over = a.left + slack < b.left + b.width && b.left + slack < a.left + a.width &&
                   a.top + slack < b.top + b.height && b.top + slack < a.top + a.height;
      if (over && !panel) wrong.push(`${a.name} and ${b.name} overlap`);
    }
  return { names: buttons.map((b) => b.name).sort(), wrong };
}

describe("the screen's edges", () => {
  test("on every phone shape the controls keep inside the safe area, apart, and at least 48 CSS pixels (44 sideways)", { timeout: 120000 }, async () => {
    // One page turned and resized through every shape: on the start screen, then in play and
    // on the pause panel.
    const context = await run.browser.newContext(phoneOf(shapes[0]));
    const page = await openGame(context, run.url, "?trace");
    const finger = await Finger.of(page);
    const become = async (shape) => {
      await page.setViewportSize({ width: shape.width, height: shape.height });
      await setInsets(page, shape.insets);
      await advance(page, 2);
    };
    for (const shape of shapes) {
      await become(shape);
      const start = await misplaced(page, shape);
      assert.deepEqual(start.names, ["settingsButton", "soundButton"], shape.name);
      assert.deepEqual(start.wrong, [], `${shape.name}, the start screen`);
    }

    const canvas = await page.evaluate(() => document.getElementById("canvas").getBoundingClientRect().toJSON());
    await finger.tap(canvas.x + canvas.width / 2, canvas.y + canvas.height * 0.6);
    await new PageTrace(page).waitFor((l) => l.event === "state" && l.state === "Play", 10, "of play");
    for (const shape of shapes) {
      await become(shape);
      const playing = await misplaced(page, shape);
      assert.deepEqual(playing.names, ["pauseButton", "soundButton"], shape.name);
      assert.deepEqual(playing.wrong, [], `${shape.name}, in play`);

      // Where they are drawn, the taps land: the pause button pauses, Resume plays on.
      await finger.tapButton("pauseButton");
      const paused = await misplaced(page, shape);
      assert.deepEqual(paused.names, ["panelSettingsButton", "quitButton", "resumeButton", "soundButton"], shape.name);
      assert.deepEqual(paused.wrong, [], `${shape.name}, the pause panel`);
      const buttons = await page.evaluate(() => window.brushclash.liveButtons());
      const resume = buttons.find((b) => b.name === "resumeButton"), quit = buttons.find((b) => b.name === "quitButton");
      assert.ok(resume.top + resume.height <= quit.top, `${shape.name}: Resume above Quit, apart: ${JSON.stringify([resume, quit])}`);
      await finger.tapButton("resumeButton");
      assert.deepEqual((await misplaced(page, shape)).names, ["pauseButton", "soundButton"], `${shape.name}: play goes on`);
    }
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  // The same touches on the same frames with the insets of a notched phone and without any:
  // the match's trace is the same, line for line.
  async function playWith(insets) {
    const shape = shapes[0];
    const context = await run.browser.newContext(phoneOf(shape));
    const page = await openGame(context, run.url, "?trace&seed=3");
    await setInsets(page, insets);
    await advance(page, 1);
    const finger = await Finger.of(page);
    const centre = { x: 180, y: 400 };
    await finger.tap(centre.x, centre.y);
    await finger.down(centre.x, centre.y);
    const turn = await finger.moveBy(centre, 90, 10, 3);
    await waitGameSeconds(page, 0.4);
    const end = await finger.moveBy(turn, -30, -140, 4);
    await waitGameSeconds(page, 0.7);
    await finger.touch("touchEnd", end.x, end.y);
    await waitGameSeconds(page, 1);
    await finger.tapButton("pauseButton");
    await waitGameSeconds(page, 0.5);
    await finger.tapButton("resumeButton");
    await waitGameSeconds(page, 2);
    const lines = await new PageTrace(page).read();
    const sound = (await page.evaluate(() => window.brushclash.liveButtons())).find((b) => b.name === "soundButton");
    await context.close();
    return { lines, sound };
  }

  test("the insets change where the controls are, never the match", { timeout: 120000 }, async () => {
    const plain = await playWith({ top: 0, right: 0, bottom: 0, left: 0 });
    const notched = await playWith({ top: 44, right: 0, bottom: 34, left: 0 });
    assert.ok(notched.sound.top >= 44 && plain.sound.top < 44,
      `the sound button keeps below the notch: ${JSON.stringify([plain.sound, notched.sound])}`);
    assert.ok(plain.lines.filter((l) => l.event === "standings").length >= 2, "the match went on for seconds");
    assert.deepEqual(notched.lines, plain.lines);
  });
});
