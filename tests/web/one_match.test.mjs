// One match wherever it is played: the record a page saves on its result screen replays on the
// command line to the page's own trace, and the page plays the same match, byte for byte, held
// upright, held sideways or turned in the middle of it.
import assert from "node:assert/strict";
import { existsSync, readFileSync } from "node:fs";
import { after, before, describe, test } from "node:test";

import { Finger, advance, keepScreenshot, nativeCli, nodeCli, openGame, phone, replayOnCommandLine, startBrowser } from "./page_fixture.mjs";

let run;
before(async () => {
  run = await startBrowser();
});
after(async () => {
  if (run) await run.stop();
});

const centre = { x: 195, y: 520 };
const upright = { width: 390, height: 844 };
const sideways = { width: 844, height: 390 };

describe("the record of a match played in the page", () => {
  test("is saved from the result screen and replays on the command line to the page's own trace", { timeout: 240000 }, async (t) => {
    if (!existsSync(nodeCli)) return t.skip(`${nodeCli} is not built (scripts/web --build-only builds it)`);
    const context = await run.browser.newContext({ ...phone(1), acceptDownloads: true });
    const page = await openGame(context, run.url, "?trace&seed=3");
    const finger = await Finger.of(page);
    // A person's match: a tap that starts it, a drag, and the painter left to run to a result.
    await finger.tap(centre.x, centre.y);
    await finger.down(centre.x, centre.y);
    const turn = await finger.moveBy(centre, 110, 20, 4);
    await advance(page, 20);
    const end = await finger.moveBy(turn, -40, -160, 5);
    await finger.touch("touchEnd", end.x, end.y);
    assert.equal(await page.isVisible("#save-record"), false, "nothing offered during play");
    // The page's trace as the game writes it, to a few frames into the result screen.
    let written = "";
    for (let frames = 0; !/"state":"(Win|Lose)"/.test(written); frames += 15) {
      assert.ok(frames < 60 * 60, "a result within a minute of game time");
      await advance(page, 15);
      written += await page.evaluate(() => window.brushclash.takeTrace());
    }
    await advance(page, 2);
    written += await page.evaluate(() => window.brushclash.takeTrace());
    const result = /"state":"(Win|Lose)"/.exec(written)[1];

    // Offered beside the result screen's own controls, clear of them.
    const offer = await page.locator("#save-record").boundingBox();
    assert.ok(offer, "the result screen offers the record");
    assert.ok(offer.width >= 48 && offer.height >= 48, `a finger's size: ${JSON.stringify(offer)}`);
    const controls = (await page.evaluate(() => window.brushclash.liveButtons())).filter((b) => !/^(sound|pause)Button$/.test(b.name));
    assert.ok(controls.length > 0, "the result screen has its controls");
    for (const c of controls)
      assert.ok(offer.y >= c.top + c.height || offer.y + offer.height <= c.top ||
        offer.x >= c.left + c.width || offer.x + offer.width <= c.left,
        `clear of ${c.name}: ${JSON.stringify(offer)} ${JSON.stringify(c)}`);

    await keepScreenshot(page, "web-save-record.png");
    const [download] = await Promise.all([page.waitForEvent("download"), page.tap("#save-record")]);
    const saved = readFileSync(await download.path(), "utf8");
    assert.equal(download.suggestedFilename(), "brushclash-level1-seed3.json");
    assert.equal(saved, await page.evaluate(() => window.brushclash.record()));
    const record = JSON.parse(saved);
    assert.deepEqual([record.seed, record.level, record.fps], [3, 1, 60]);

    const pageLines = written.split("\n").filter((l) => l);
    const replayed = replayOnCommandLine(saved);
    assert.ok(replayed.length > pageLines.length, `the replay runs past the page's last frame: ${replayed.length} lines`);
    assert.deepEqual(replayed.slice(0, pageLines.length), pageLines,
      `the same match as the page's ${result.toLowerCase()}, line for line`);
    // The native build plays the browser's match too, byte for byte.
    if (existsSync(nativeCli)) {
      assert.deepEqual(replayOnCommandLine(saved, { native: true }), replayed, "the native build replays the page's record to its trace");
    } else {
      t.diagnostic(`no native build at ${nativeCli}: the record replayed under Node.js only`);
    }
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});

describe("the bot's match in every shape of the page", () => {
  // The whole run (to a second into the result screen), a second of game time at a time;
  // `turnAt` [s]: the phone is turned sideways there.
  async function play({ viewport, turnAt }) {
    const context = await run.browser.newContext({ ...phone(2), viewport });
    const page = await openGame(context, run.url, "?trace&autopilot&fps=30&seed=3");
    let text = "";
    for (let second = 1; second <= 90; ++second) {
      await advance(page, 30);
      if (second === turnAt) await page.setViewportSize(sideways);
      text += await page.evaluate(() => window.brushclash.takeTrace());
      if (text.includes('"event":"summary"')) break;
    }
    await context.close();
    return text;
  }

  test("writes the same trace, byte for byte, upright, sideways and turned in the middle", { timeout: 300000 }, async () => {
    const shapes = [
      { what: "sideways", viewport: sideways },
      { what: "turned 20 s in", viewport: upright, turnAt: 20 },
    ];
    const uprightTrace = await play({ viewport: upright });
    assert.match(uprightTrace, /"event":"summary"/, "the match ran to its end");
    assert.match(uprightTrace, /"event":"knockout"/, "with knock-outs, which depend on what the camera sees");
    for (const shape of shapes) assert.equal(await play(shape), uprightTrace, shape.what);
  });
});
