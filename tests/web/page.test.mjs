// The game's page in a real browser, on a phone's touch screen: what a player sees and does.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { appendFileSync, cpSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import { pack } from "../../scripts/web-pack.mjs";
import { serve } from "../../scripts/web-server.mjs";
import {
  Finger, PageTrace, advance, canvasSamples, gameUrl, keepScreenshot, nextFrame, openGame, phone, playState, site, stage, startBrowser,
  waitForStart, waitGameSeconds,
} from "./page_fixture.mjs";

let run;
before(async () => {
  run = await startBrowser();
});
after(async () => {
  if (run) await run.stop();
});

const centre = { x: 195, y: 520 };

describe("a match on a phone", () => {
  let context, page, trace, finger, playFrom;

  before(async () => {
    context = await run.browser.newContext(phone(1));
    page = await openGame(context, run.url);
    trace = new PageTrace(page);
    finger = await Finger.of(page);
  });
  after(async () => {
    await context.close();
  });

  test("the start screen shows, with the level to play", { timeout: 60000 }, async () => {
    assert.equal(await page.evaluate(() => window.brushclashPage.problem), null);
    assert.equal(await page.isVisible("#loading"), false, "the loading bar is gone");
    await trace.waitFor((l) => l.event === "panel" && l.panel === "start", 10, "of the start panel");
    const level = await trace.waitFor((l) => l.event === "text" && l.widget === "levelText", 10, "of the level");
    assert.equal(level.text, "Level 1");
    assert.equal(trace.events("state").at(-1).state, "Start");
  });

  test("a tap starts play, and a touch drag steers the painter to the right and then up", { timeout: 120000 }, async () => {
    // The painter starts running with the tap, toward a rival: the drag follows at once.
    await finger.tap(centre.x, centre.y);

    // The painter runs up the arena from behind the middle at 9 units a second, and a drag turns
    // it toward the drag's direction at a steady rate: right on the screen is +x on the floor and
    // up is +z, whatever the camera does. The legs are short, so the painter stays clear of the
    // walls and the crates; each leg checks where the painter faces and where it runs.
    const before = await playState(page);
    await finger.down(centre.x, centre.y);
    const turn = await finger.moveBy(centre, 130, 0, 1);
    // A second finger lands on the left and drags further left: only the first one steers.
    const second = { x: 60, y: 700, id: 2 };
    await finger.touches("touchStart", [{ ...turn, id: 1 }, second]);
    await nextFrame(page);
    await finger.touches("touchMove", [{ ...turn, id: 1 }, { ...second, x: 10 }]);
    await nextFrame(page);
    const right = await legEnd(page, 0.5);
    await finger.touches("touchEnd", [{ ...turn, id: 1 }]);
    const end = await finger.moveBy(turn, 0, -170, 2);
    const up = await legEnd(page, 0.6);
    await finger.touch("touchEnd", end.x, end.y);

    const play = await trace.waitFor((l) => l.event === "state" && l.state === "Play", 10, "of play");
    playFrom = play.time;
    assert.ok(trace.events("panel").some((l) => l.panel === "play"), "the play panel shows");
    const events = trace.events("state").concat(trace.events("knockout"), trace.events("pushback"));
    const where = `facing ${JSON.stringify(before.heading)} before the drag; right leg ${JSON.stringify(right)}, ` +
      `up leg ${JSON.stringify(up)}; ${JSON.stringify(events)}`;
    assert.equal(trace.events("state").at(-1).state, "Play", `still in play: ${where}`);
    // The drag moved the painter, not the page: no scroll, no zoom, nothing selected.
    assert.deepEqual(await page.evaluate(() => [scrollX, scrollY, visualViewport.scale, String(getSelection())]),
      [0, 0, 1, ""]);
    assert.ok(before.heading[2] > 0.9, `the painter runs up the arena before the drag: ${where}`);
    assert.ok(right.facing.x > 0.6 && right.moved.x > 0.6,
      `the drag to the right turns it right, whatever a second finger does: ${where}`);
    // How far the painter runs up after the turn depends on the page's frame times (a loaded
    // machine's longer frames carry it further right first, where a crate can stand in its way),
    // so the turn up is read from where it faces; the right leg checks that the run follows.
    assert.ok(up.facing.z > right.facing.z + 0.3 && up.facing.z > 0.8 && up.moved.z > 0,
      `the drag up turns it up again: ${where}`);
  });

  test("the standings bars show each painter's share after two seconds of play", { timeout: 60000 }, async () => {
    await waitGameSeconds(page, 0.5);
    const first = await trace.waitFor((l) => l.event === "standings" && l.time > playFrom, 10, "of standings");
    assert.ok(first.time - playFrom <= 2.0 + 0.1, `measured ${(first.time - playFrom).toFixed(2)} s into play`);
    const you = first.entries.find((e) => e.name === "You");
    assert.ok(you && you.count > 0, "the painter's paint is counted");
    // The player's bar reads its share as text once measured.
    const bar = trace.events("text").filter((l) => l.widget === "playerSliderText" && l.time >= first.time);
    assert.ok(bar.length > 0 && !/ 0%$/.test(bar[0].text), `the player's bar shows a share: ${bar.map((l) => l.text)}`);
    await keepScreenshot(page, "web-play.png");
  });

  test("a page that loses focus pauses the match until the player taps Resume", { timeout: 60000 }, async () => {
    const before = await playState(page);
    await page.evaluate(() => window.dispatchEvent(new Event("blur")));
    // The frame after the focus went pauses the match.
    await nextFrame(page);
    const held = await playState(page);
    assert.ok(held.time - before.time < 0.05, `paused within a frame: ${before.time} → ${held.time}`);
    await waitGameSeconds(page, 0.7);
    assert.equal((await playState(page)).time, held.time, "game time stands while unfocused");
    // Back in focus the pause panel waits for the player to be ready.
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await waitGameSeconds(page, 0.5);
    assert.equal((await playState(page)).time, held.time, "game time stands until Resume");
    const resume = (await page.evaluate(() => window.brushclash.liveButtons())).find((b) => b.name === "resumeButton");
    assert.ok(resume, "the pause panel offers Resume");
    await finger.tap(resume.left + resume.width / 2, resume.top + resume.height / 2);
    const resumed = await waitGameSeconds(page, 0.2);
    assert.ok(resumed.time > held.time, "play goes on after Resume");
  });
});

describe("quitting on a phone", () => {
  test("Quit on the pause panel returns to the start screen, where a tap plays a fresh match", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url);
    const trace = new PageTrace(page);
    const finger = await Finger.of(page);
    await finger.tap(centre.x, centre.y);
    await trace.waitFor((l) => l.event === "state" && l.state === "Play", 10, "of play");
    await waitGameSeconds(page, 1);

    await finger.tapButton("pauseButton");
    await finger.tapButton("quitButton");
    const scene = await trace.waitFor((l) => l.event === "scene" && l.match === 2, 1, "of the scene loaded again");
    assert.equal(scene.level, 1, "the same level");
    await trace.waitFor((l) => l.event === "panel" && l.panel === "start" && l.match === 2, 1, "of the start screen");
    assert.equal(trace.events("state").at(-1).state, "Start");
    // The page plays on: its frames run, and nothing of the pause panel is left.
    const before = await playState(page);
    const after = await waitGameSeconds(page, 0.5);
    assert.ok(after.time > before.time, `the new scene's time runs: ${before.time} → ${after.time}`);
    const live = (await page.evaluate(() => window.brushclash.liveButtons())).map((b) => b.name);
    assert.ok(!live.includes("resumeButton") && !live.includes("quitButton"), JSON.stringify(live));
    await finger.tap(centre.x, centre.y);
    await trace.waitFor((l) => l.event === "state" && l.state === "Play" && l.match === 2, 2, "of play again");
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});

// Where the painter faces after `seconds` of game time, and how far it ran in the last 0.15 s
// (1.35 units at its running speed).
async function legEnd(page, seconds) {
  await waitGameSeconds(page, seconds - 0.15);
  const from = await playState(page);
  const to = await waitGameSeconds(page, 0.15);
  return {
    facing: { x: to.heading[0], z: to.heading[2] },
    at: { x: to.player[0], z: to.player[2] },
    moved: { x: to.player[0] - from.player[0], z: to.player[2] - from.player[2] },
  };
}

// The page's store: IndexedDB's "brushclash", one record {text} per file of the data folder.
function withStore(page, mode, work) {
  return page.evaluate(([mode, work]) => new Promise((done, fail) => {
    const open = indexedDB.open("brushclash");
    open.onerror = () => fail(open.error);
    open.onsuccess = () => {
      const transaction = open.result.transaction("files", mode);
      const store = transaction.objectStore("files");
      let result;
      // eslint-disable-next-line no-new-func
      new Function("store", "keep", work)(store, (r) => { result = r; });
      transaction.oncomplete = () => { open.result.close(); done(result); };
      transaction.onabort = () => fail(transaction.error);
    };
  }), [mode, work]);
}

// A file of the stored data folder as the browser keeps it, as text ("" when there is none).
function storedFile(page, name) {
  return withStore(page, "readonly",
    `const get = store.get(${JSON.stringify(name)}); get.onsuccess = () => keep(get.result ? get.result.text : "");`);
}

const kCannotSave = "Progress cannot be saved in this browser";

// Plays level 1 with the bot (frames of 1/30 s, a seed it wins with) and taps Next on the win
// screen; the page then plays level 2.
async function winLevelOne(page) {
  const trace = new PageTrace(page);
  const finger = await Finger.of(page);
  await trace.waitFor((l) => l.event === "scene" && l.level === 1, 10, "of level 1");
  const result = await trace.waitFor((l) => l.event === "state" && (l.state === "Win" || l.state === "Lose"), 240, "of a result");
  assert.equal(result.state, "Win", "the bot wins this match");
  await trace.waitFor((l) => l.event === "panel" && l.panel === "win", 10, "of the win panel");
  const next = (await page.evaluate(() => window.brushclash.liveButtons())).find((b) => b.name === "nextButton");
  assert.ok(next, "the win screen offers Next");
  await finger.tap(next.left + next.width / 2, next.top + next.height / 2);
  await trace.waitFor((l) => l.event === "scene" && l.level === 2, 10, "of level 2");
  return trace;
}

describe("the level between visits", () => {
  test("Next on the win screen raises the level, and a reload keeps it", { timeout: 300000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url, "?trace&autopilot&fps=30&seed=2");
    const saves = await page.evaluate(() => window.brushclash.storageSaves());
    await winLevelOne(page);
    await keepScreenshot(page, "web-win.png");
    await page.waitForFunction((n) => window.brushclash.storageSaves() > n, saves, { timeout: 10000 });

    await page.goto(gameUrl(run.url));
    await waitForStart(page);
    const again = new PageTrace(page);
    const scene = await again.waitFor((l) => l.event === "scene", 10, "of the scene");
    assert.equal(scene.level, 2);
    const shown = await again.waitFor((l) => l.event === "text" && l.widget === "levelText", 10, "of the level");
    assert.equal(shown.text, "Level 2");
    // The analytics lines of the first visit are kept too, each line whole.
    const analytics = (await storedFile(page, "analytics.jsonl")).trim().split("\n").map((l) => JSON.parse(l));
    const reports = analytics.map((a) => `${a.report} ${a.level}${a.won === undefined ? "" : a.won ? " won" : " lost"}`);
    assert.deepEqual(reports.slice(0, 3), ["level_started 1", "level_finished 1 won", "level_started 2"]);
    assert.deepEqual(page.errors, []);
    assert.deepEqual(await page.evaluate(() => window.brushclashPage.notices), []);
    await context.close();
  });

  test("a corrupt stored level reads as level 1", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url, "?trace");
    // The stored copy of the data folder, as the browser keeps it, with the settings garbled.
    await withStore(page, "readwrite", `store.put({ text: '{"level": 4' }, "settings.json");`);
    await page.reload();
    await waitForStart(page);
    const trace = new PageTrace(page);
    const scene = await trace.waitFor((l) => l.event === "scene", 10, "of the scene");
    assert.equal(scene.level, 1);
    await context.close();
  });

  test("a level an earlier build kept in its own store is played and kept on", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    // Earlier builds kept the data folder in the database named after it, one record per file
    // under its full path with its bytes as contents. Written from a page of the same site that
    // is not the game, before the game's first visit.
    const page = await context.newPage();
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    await page.goto(run.url + "manifest.webmanifest");
    await page.evaluate(() => new Promise((done, fail) => {
      const open = indexedDB.open("/data", 21);
      open.onupgradeneeded = () => open.result.createObjectStore("FILE_DATA");
      open.onerror = () => fail(open.error);
      open.onsuccess = () => {
        const transaction = open.result.transaction("FILE_DATA", "readwrite");
        transaction.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 33206,
          contents: new TextEncoder().encode('{"level": 4}') }, "/data/settings.json");
        transaction.oncomplete = () => { open.result.close(); done(); };
        transaction.onabort = () => fail(transaction.error);
      };
    }));
    await page.goto(gameUrl(run.url));
    await waitForStart(page);
    const scene = await new PageTrace(page).waitFor((l) => l.event === "scene", 10, "of the scene");
    assert.equal(scene.level, 4);
    // The level now lives in the game's own store too.
    await page.waitForFunction(() => window.brushclash.storageSaves() > 0, null, { timeout: 10000 });
    assert.match(await storedFile(page, "settings.json"), /"level": 4/);
    assert.deepEqual(errors, []);
    await context.close();
  });

  test("a full quota stops saving once, says so once, and saving comes back when there is room", { timeout: 300000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    // A full quota aborts the transaction that writes; this Chromium ignores the DevTools
    // protocol's quota override (Storage.overrideQuotaForOrigin), so while window.fullQuota
    // holds, the browser's own IndexedDB aborts every transaction that puts a record.
    await context.addInitScript(() => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function (...args) {
        const request = put.apply(this, args);
        if (window.fullQuota) this.transaction.abort();
        return request;
      };
      // What the notice showed, kept as it is shown: it hides itself a few seconds of the
      // player's time later, which on a busy machine can pass before the test looks.
      window.noticesShown = [];
      new MutationObserver((changes) => {
        for (const { target } of changes)
          if (target.id === "notice" && !target.hidden && getComputedStyle(target).display !== "none")
            window.noticesShown.push(target.textContent);
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ["hidden"] });
    });
    const page = await openGame(context, run.url, "?trace&autopilot&fps=30&seed=2");
    await page.evaluate(() => { window.fullQuota = true; });
    await winLevelOne(page);
    // The level reached is not stored, and the page says so, in its own words.
    await page.waitForFunction(() => window.brushclashPage.notices.length > 0, null, { timeout: 10000 });
    assert.equal(await page.textContent("#notice"), kCannotSave);
    assert.deepEqual(await page.evaluate(() => window.noticesShown), [kCannotSave]);
    const settings = await storedFile(page, "settings.json");
    assert.ok(!/"level": 2/.test(settings), `nothing was stored: ${settings}`);
    // More failed copies say nothing more.
    const failures = await page.evaluate(() => Module.brushclashStorage.failures);
    await waitGameSeconds(page, 50);
    assert.ok(await page.evaluate((n) => Module.brushclashStorage.failures > n, failures), "the copies went on failing");
    assert.deepEqual(await page.evaluate(() => window.brushclashPage.notices), [kCannotSave]);

    // With room again, the next copy (here: the page loses focus) stores what the game holds.
    await page.evaluate(() => { window.fullQuota = false; });
    const saves = await page.evaluate(() => window.brushclash.storageSaves());
    await page.evaluate(() => window.dispatchEvent(new Event("blur")));
    await nextFrame(page);
    await page.waitForFunction((n) => window.brushclash.storageSaves() > n, saves, { timeout: 10000 });
    await page.goto(gameUrl(run.url));
    await waitForStart(page);
    const scene = await new PageTrace(page).waitFor((l) => l.event === "scene", 10, "of the scene");
    assert.equal(scene.level, 2);
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  test("entries in the database that are not the game's files are left alone", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url, "?trace");
    // A stored level beside entries of other shapes, some sorting before settings.json, and a
    // database of another layout at the same address.
    await withStore(page, "readwrite", `
      store.put({ text: '{"level": 3}' }, "settings.json");
      store.put({ timestamp: "not a date", mode: 33206, contents: new Uint8Array([1, 2]) }, "0-old.json");
      store.put({ text: 7 }, "analytics.json");
      store.put("just text", "a");
      store.put({ text: "x" }, "../escape");
      store.put({ text: "y" }, 12);
      store.put({ text: "z" }, ["settings.json"]);`);
    await page.evaluate(() => new Promise((done, fail) => {
      const open = indexedDB.open("/data", 21);
      open.onupgradeneeded = () => open.result.createObjectStore("FILE_DATA");
      open.onerror = () => fail(open.error);
      open.onsuccess = () => {
        const transaction = open.result.transaction("FILE_DATA", "readwrite");
        transaction.objectStore("FILE_DATA").put({ timestamp: "not a date", mode: 33206 }, "/data/settings.json");
        transaction.oncomplete = () => { open.result.close(); done(); };
        transaction.onabort = () => fail(transaction.error);
      };
    }));
    await page.reload();
    await waitForStart(page);
    const trace = new PageTrace(page);
    const scene = await trace.waitFor((l) => l.event === "scene", 10, "of the scene");
    assert.equal(scene.level, 3);
    // Saving goes on: the visit's first analytics line is stored, and the others stay as they were.
    await page.waitForFunction(() => window.brushclash.storageSaves() > 0, null, { timeout: 10000 });
    assert.match(await storedFile(page, "analytics.jsonl"), /"level_started"/);
    assert.equal(await withStore(page, "readonly",
      `const get = store.get("0-old.json"); get.onsuccess = () => keep(get.result.timestamp);`), "not a date");
    assert.deepEqual(await page.evaluate(() => window.brushclashPage.notices), []);
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});

describe("a browser that keeps nothing", () => {
  const cases = [
    {
      what: "without IndexedDB (a private window)",
      init: () => { Object.defineProperty(window, "indexedDB", { value: undefined, configurable: true }); },
    },
    {
      what: "whose store another tab holds in a newer layout",
      async before(context, url) {
        const other = await context.newPage();
        await other.goto(`${url}manifest.webmanifest`);
        await other.evaluate(() => new Promise((done) => {
          const open = indexedDB.open("brushclash", 2);
          open.onupgradeneeded = () => open.result.createObjectStore("files");
          // Held open, as a tab in the middle of play holds it.
          open.onsuccess = () => { window.held = open.result; done(); };
        }));
      },
    },
    {
      what: "whose store never answers (an upgrade blocked by another tab)",
      init: () => { IDBFactory.prototype.open = function () { return {}; }; },
    },
  ];
  for (const c of cases) {
    test(`${c.what} starts at once, says once that progress cannot be saved, and plays`, { timeout: 60000 }, async () => {
      const context = await run.browser.newContext(phone(1));
      if (c.init) await context.addInitScript(c.init);
      if (c.before) await c.before(context, run.url);
      const page = await openGame(context, run.url, "?trace");
      assert.equal(await page.evaluate(() => window.brushclashPage.problem), null);
      assert.deepEqual(await page.evaluate(() => window.brushclashPage.notices), [kCannotSave]);
      assert.equal(await page.textContent("#notice"), kCannotSave);
      const trace = new PageTrace(page);
      await trace.waitFor((l) => l.event === "panel" && l.panel === "start", 10, "of the start screen");
      const finger = await Finger.of(page);
      await finger.tap(centre.x, centre.y);
      await trace.waitFor((l) => l.event === "state" && l.state === "Play", 10, "of play");
      await waitGameSeconds(page, 3);
      assert.ok((await playState(page)).time > 2.5, "play goes on");
      assert.deepEqual(await page.evaluate(() => window.brushclashPage.notices), [kCannotSave], "said once");
      assert.deepEqual(page.errors, []);
      await context.close();
    });
  }
});

describe("a phone turned sideways", () => {
  test("the game draws at the screen's pixel density up to two, follows the turn and frames a phone's shape in the middle", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext(phone(3));
    const page = await openGame(context, run.url, "?trace");
    const canvasSize = () => page.evaluate(() => {
      const c = document.getElementById("canvas");
      const box = c.getBoundingClientRect();
      return { width: c.width, height: c.height, left: box.left, cssWidth: box.width, cssHeight: box.height };
    });
    // Two pixels of the drawing for each CSS pixel, on a screen of three: past two a phone shows
    // little more while the GPU fills over twice the pixels.
    assert.deepEqual(await canvasSize(), { width: 780, height: 1688, left: 0, cssWidth: 390, cssHeight: 844 });
    // The start screen as a player sees it a moment after it opens, its first tip faded in.
    await waitGameSeconds(page, 1.5);
    await keepScreenshot(page, "web-start.png");

    await page.setViewportSize({ width: 844, height: 390 });
    await nextFrame(page);
    await nextFrame(page);
    // The canvas fills the turned screen, two drawing pixels to the CSS pixel; the game's view
    // keeps a phone's shape (390 high and 9:16 wide) in the middle, and the sound button
    // stands in the room beside it, at the screen's corner.
    assert.deepEqual(await canvasSize(), { width: 1688, height: 780, left: 0, cssWidth: 844, cssHeight: 390 });
    const frameWidth = (390 * 9) / 16;
    const sound = (await page.evaluate(() => window.brushclash.liveButtons())).find((b) => b.name === "soundButton");
    assert.ok(sound.left >= (844 + frameWidth) / 2 && sound.left + sound.width > 844 - 60, JSON.stringify(sound));
    // A tap on the turned screen still lands on the game and starts play.
    const finger = await Finger.of(page);
    await finger.tap(422, 200);
    const trace = new PageTrace(page);
    await trace.waitFor((l) => l.event === "state" && l.state === "Play", 10, "of play");
    await context.close();
  });
});

describe("drawing at another resolution", () => {
  // The same touches on the same frames, with the drawing buffer at the largest pixel ratio and
  // at a lower one (as a slow GPU's render scale draws it); the trace up to the end of play.
  async function playAt(pixelRatio) {
    const context = await run.browser.newContext(phone(3));
    const page = await openGame(context, run.url, "?trace&seed=3");
    await page.evaluate((r) => window.brushclash.pinPixelRatio(r), pixelRatio);
    await nextFrame(page);
    const drawn = await page.evaluate(() => [document.getElementById("canvas").width, window.brushclash.frameStats().pixelRatio]);
    const finger = await Finger.of(page);
    await finger.tap(centre.x, centre.y);
    await finger.down(centre.x, centre.y);
    const turn = await finger.moveBy(centre, 97, 13, 3);
    await waitGameSeconds(page, 0.4);
    const end = await finger.moveBy(turn, -31, -151, 4);
    await waitGameSeconds(page, 0.7);
    await finger.touch("touchEnd", end.x, end.y);
    await waitGameSeconds(page, 3.5);
    const trace = new PageTrace(page);
    const lines = await trace.read();
    await context.close();
    return { drawn, lines };
  }

  test("changes nothing the match does: the same touches write the same trace", { timeout: 120000 }, async () => {
    const full = await playAt(2);
    const lowered = await playAt(1.45);
    assert.deepEqual(full.drawn, [780, 2], "drawn at two pixels per CSS pixel");
    assert.deepEqual(lowered.drawn, [Math.round(390 * 1.45), 1.45], "drawn at 1.45 pixels per CSS pixel");
    assert.ok(full.lines.some((l) => l.event === "state" && l.state === "Play"), "the touches played");
    const standings = full.lines.filter((l) => l.event === "standings");
    assert.ok(standings.length >= 2, `the match went on for seconds: ${JSON.stringify(full.lines.filter((l) => l.event === "state"))}`);
    assert.deepEqual(lowered.lines, full.lines);
  });

  // The share of the canvas's pixels (a grid of them, from a screenshot decoded by the page)
  // that are near black: the scene's light floor and sky fill most of the start screen, and a
  // drawing target that is not complete leaves all but the HUD black.
  async function darkShare(page) {
    const samples = await canvasSamples(page);
    const dark = samples.filter((c) => Math.max(c >> 16, (c >> 8) & 0xff, c & 0xff) < 40).length;
    return dark / samples.length;
  }

  test("each step of the render scale, down and back up, draws the scene at the new size", { timeout: 120000 }, async () => {
    const context = await run.browser.newContext(phone(3));
    const page = await openGame(context, run.url, "?trace&seed=3");
    const seen = [];
    for (const ratio of [2, 1.7, 1.45, 1, 1.45, 2]) {
      await page.evaluate((r) => window.brushclash.pinPixelRatio(r), ratio);
      await advance(page, 2);
      const width = await page.evaluate(() => document.getElementById("canvas").width);
      seen.push({ ratio, width, dark: await darkShare(page) });
    }
    await context.close();
    for (const s of seen) {
      assert.equal(s.width, Math.round(390 * s.ratio), `the drawing buffer follows the ratio: ${JSON.stringify(s)}`);
      assert.ok(s.dark < 0.3, `the scene is drawn at ${s.ratio} pixels per CSS pixel: ${JSON.stringify(seen)}`);
    }
  });
});

describe("a second visit without a network", () => {
  test("plays from the files the first visit kept", { timeout: 120000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url, "?trace");
    // The service worker is active once it has kept every file of the game.
    await page.evaluate(() => navigator.serviceWorker.ready);
    const build = await page.evaluate(() => window.brushclashPage.build);
    await context.setOffline(true);
    const served = [];
    page.on("response", (r) => served.push([new URL(r.url()).pathname, r.fromServiceWorker()]));
    await page.reload();
    await waitForStart(page);
    assert.equal(await page.evaluate(() => window.brushclashPage.problem), null);
    const trace = new PageTrace(page);
    await trace.waitFor((l) => l.event === "panel" && l.panel === "start", 10, "of the start screen");
    const fromWorker = served.filter(([, kept]) => kept).map(([path]) => path);
    for (const file of ["/", ...["game.js", "game.wasm", "game.data"].map((name) => "/" + build.files[name])])
      assert.ok(fromWorker.includes(file), `${file} came from the kept copy: ${JSON.stringify(served)}`);
    await context.close();
  });
});

// The paths the server is asked for while `during` runs.
async function requestsDuring(server, during) {
  const asked = [];
  const note = (request) => asked.push(new URL(request.url, "http://host").pathname);
  server.on("request", note);
  try {
    await during();
  } finally {
    server.off("request", note);
  }
  return asked;
}

// Until the page's service worker has kept this build and answers the page's requests.
async function workerServes(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 30000 });
}

const hashedFiles = (build) => ["game.js", "game.wasm", "game.data"].map((name) => "/" + build.files[name]);

describe("the files a visit downloads", () => {
  test("the first visit downloads each of the game's files once, the second none of them", { timeout: 120000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    let page, build;
    const first = await requestsDuring(run.server, async () => {
      page = await openGame(context, run.url, "?trace");
      build = await page.evaluate(() => window.brushclashPage.build);
      await workerServes(page);
    });
    // The worker's install took them from the browser's cache, not from the server again.
    for (const file of hashedFiles(build))
      assert.equal(first.filter((p) => p === file).length, 1, `${file} once: ${JSON.stringify(first)}`);
    const second = await requestsDuring(run.server, async () => {
      await page.goto(gameUrl(run.url));
      await waitForStart(page);
      await new PageTrace(page).waitFor((l) => l.event === "panel" && l.panel === "start", 10, "of the start screen");
    });
    const hashed = second.filter((p) => /\.[0-9a-f]{10}\./.test(p));
    assert.deepEqual(hashed, [], `no hashed file asked for on the second visit: ${JSON.stringify(second)}`);
    assert.ok(!second.includes("/"), `the page came from the worker: ${JSON.stringify(second)}`);
    await context.close();
  });
});

describe("a new build", () => {
  let work, served;
  before(async () => {
    // A site of its own, so this test can put a new build in it.
    work = mkdtempSync(join(tmpdir(), "brushclash-update-"));
    cpSync(site, join(work, "site"), { recursive: true });
    cpSync(stage, join(work, "stage"), { recursive: true });
    served = await serve(join(work, "site"));
  });
  after(async () => {
    if (served) await new Promise((done) => served.server.close(done));
    rmSync(work, { recursive: true, force: true });
  });

  test("is offered by a line over the page, never forced, and tapping it plays the new build", { timeout: 120000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, served.url, "?trace");
    const old = await page.evaluate(() => window.brushclashPage.build);
    await workerServes(page);
    const finger = await Finger.of(page);
    await finger.tap(centre.x, centre.y);
    const trace = new PageTrace(page);
    await trace.waitFor((l) => l.event === "state" && l.state === "Play", 10, "of play");
    assert.equal(await page.isVisible("#update"), false, "nothing offered while the build is the newest");

    // The same game with another page: a build of its own version.
    appendFileSync(join(work, "stage", "index.html"), "<!-- another build -->\n");
    const next = pack(join(work, "stage"), join(work, "site"));
    assert.notEqual(next.version, old.version);
    await page.evaluate(() => window.stillTheSamePage = true);
    await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
    await page.waitForSelector("#update", { state: "visible", timeout: 30000 });
    assert.equal((await page.textContent("#update")).trim(), "New version: tap to update");
    // The match goes on under the line: the page was not reloaded and game time runs.
    const before = await playState(page);
    const after = await waitGameSeconds(page, 0.5);
    assert.ok(after.time > before.time, "play goes on");
    assert.equal(await page.evaluate(() => window.stillTheSamePage), true, "the page was not reloaded");
    assert.equal(trace.events("state").at(-1).state, "Play");

    await Promise.all([page.waitForEvent("load"), page.tap("#update")]);
    await waitForStart(page);
    assert.equal(await page.evaluate(() => window.brushclashPage.build.version), next.version);
    assert.equal(await page.evaluate(() => window.stillTheSamePage), undefined);
    assert.deepEqual(await page.evaluate(() => caches.keys()), [`brushclash-${next.version}`], "the old build's files are gone");
    await context.close();
  });
});

describe("a browser without WebGL 2", () => {
  const cases = [
    {
      what: "that has no WebGL 2 at all is told at once, before the game downloads",
      init: () => { delete window.WebGL2RenderingContext; },
      downloads: false,
    },
    {
      what: "that knows WebGL 2 but cannot give the game a context is told when the game asks for one",
      init: () => {
        const getContext = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === "webgl2" ? null : getContext.call(this, kind, ...rest);
        };
      },
      downloads: true,
    },
  ];
  for (const c of cases) {
    test(`${c.what}: a clear message instead of the game`, { timeout: 60000 }, async () => {
      const context = await run.browser.newContext(phone(2));
      await context.addInitScript(c.init);
      const asked = await requestsDuring(run.server, async () => {
        const page = await openGame(context, run.url, "");
        assert.equal(await page.evaluate(() => window.brushclashPage.problem), "webgl2");
        assert.equal(await page.isVisible("#problem"), true);
        assert.match(await page.textContent("#problem"), /needs WebGL 2/);
        assert.equal(await page.isVisible("#loading"), false);
        assert.equal(await page.isVisible("#canvas"), false);
      });
      assert.equal(asked.some((p) => /^\/game\./.test(p)), c.downloads, JSON.stringify(asked));
      await context.close();
    });
  }
});
