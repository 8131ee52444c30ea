// The page for a player with a keyboard or a screen reader, in Chromium: the canvas named in
// the accessibility tree, the start, pause and result screens' actions on Enter, Space and
// Escape, and what the game says through the page's polite live region, in the game's words.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { after, before, describe, test } from "node:test";

import {
  PageTrace, advance, nodeCli, openGame, phone, replayOnCommandLine, startBrowser, waitForStart, waitGameSeconds,
} from "./page_fixture.mjs";

let run;
before(async () => {
  run = await startBrowser();
});
after(async () => {
  if (run) await run.stop();
});

const announced = (page) => page.evaluate(() => window.brushclash.announced());

// The accessibility tree as Chromium gives it to a screen reader: its nodes, and the texts
// under one of them.
async function accessibilityTree(page) {
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send("Accessibility.getFullAXTree");
  await cdp.detach();
  const byId = new Map(nodes.map((n) => [n.nodeId, n]));
  const textsUnder = (node) => {
    const texts = [];
    const visit = (n) => {
      if (n.role && n.role.value === "StaticText" && n.name) texts.push(n.name.value);
      for (const id of n.childIds || []) if (byId.has(id)) visit(byId.get(id));
    };
    visit(node);
    return texts;
  };
  return { nodes, textsUnder };
}

const property = (node, name) => ((node.properties || []).find((p) => p.name === name) || {}).value;

describe("the page in the accessibility tree", () => {
  test("names the canvas and its keys, says the start screen politely, and lets the player zoom", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url, "?trace");
    const { nodes, textsUnder } = await accessibilityTree(page);
    const canvas = nodes.find((n) => n.role && n.role.value === "application");
    assert.ok(canvas, "the canvas is in the tree as an application");
    assert.equal(canvas.name.value, "Brush Clash");
    assert.match(canvas.description.value, /Enter or Space starts a match.*Escape pauses/);
    assert.equal(property(canvas, "focusable").value, true, "the keyboard reaches it");
    const live = nodes.filter((n) => property(n, "live") && property(n, "live").value === "polite");
    const region = live.find((n) => n.role.value === "status" && textsUnder(n).length > 0);
    assert.ok(region, `a polite status region with a line in it: ${JSON.stringify(live.map((n) => n.role.value))}`);
    assert.deepEqual(textsUnder(region), ["Level 1. Drag anywhere to steer"]);
    // Nothing in the page's viewport forbids zooming (a pinch zooms the page round the game).
    const viewport = await page.getAttribute('meta[name="viewport"]', "content");
    assert.doesNotMatch(viewport, /user-scalable\s*=\s*(no|0)/);
    const largest = /maximum-scale\s*=\s*([\d.]+)/.exec(viewport);
    assert.ok(!largest || Number(largest[1]) >= 5, viewport);
    await context.close();
  });
});

describe("a match played with the keyboard", () => {
  test("Enter starts it, Escape pauses, Space resumes, Enter presses the result's first control, and each is said",
    { timeout: 180000 }, async (t) => {
      const context = await run.browser.newContext({ ...phone(1), acceptDownloads: true });
      const page = await openGame(context, run.url, "?trace&seed=3");
      // The page's trace as the game writes it, from its first frame.
      let written = "";
      const take = async () => { written += await page.evaluate(() => window.brushclash.takeTrace()); return written; };
      assert.deepEqual(await announced(page), ["Level 1. Drag anywhere to steer"]);

      await page.keyboard.press("Enter");
      await advance(page, 2);
      assert.match(await take(), /"state":"Play"/, "Enter starts the match");
      await waitGameSeconds(page, 1.5);
      const countdown = (await announced(page)).slice(1);
      assert.ok(countdown.length >= 1 && Number(countdown[0]) >= 44, `the countdown is said as play starts: ${countdown}`);

      await page.keyboard.press("Escape");
      await advance(page, 1);
      const held = (await page.evaluate(() => window.brushclash.playState())).time;
      await waitGameSeconds(page, 0.5);
      assert.equal((await page.evaluate(() => window.brushclash.playState())).time, held, "Escape pauses");
      assert.equal((await announced(page)).at(-1), "Paused");
      await page.keyboard.press("Space");
      await advance(page, 2);
      await waitGameSeconds(page, 0.5);
      assert.ok((await page.evaluate(() => window.brushclash.playState())).time > held, "Space resumes");

      // Left to run, the painter loses at the time-out on this seed: the last seconds and the
      // result are said.
      while (!/"state":"(Win|Lose)"/.test(await take())) await advance(page, 30);
      await advance(page, 2);
      await take();
      const said = await announced(page);
      assert.deepEqual(said.slice(-6), ["5", "4", "3", "2", "1", "You lose"], JSON.stringify(said));
      assert.ok(said.includes("30") && said.includes("10"), `every ten seconds: ${JSON.stringify(said)}`);

      // Enter on the page's own record button is the button's: it saves, the game stays.
      await page.focus("#save-record");
      const [download] = await Promise.all([page.waitForEvent("download"), page.keyboard.press("Enter")]);
      assert.match(download.suggestedFilename(), /^brushclash-level1-seed3\.json$/);
      await advance(page, 3);
      assert.doesNotMatch(await page.evaluate(() => window.brushclash.takeTrace()), /"match":2/);
      // With the focus back on the game, Enter presses Try again: the level loads again. (Where
      // the download took the window's focus, the game paused as it does on any lost focus, and
      // the first Enter resumes it.)
      await page.evaluate(() => document.activeElement.blur());
      if ((await announced(page)).at(-1) === "Paused") {
        await page.keyboard.press("Enter");
        await advance(page, 2);
      }
      await page.keyboard.press("Enter");
      await advance(page, 3);
      assert.match(await page.evaluate(() => window.brushclash.takeTrace()), /"match":2,"frame":0,"time":0.0,"event":"scene","level":1/);
      assert.equal((await announced(page)).at(-1), "Level 1. Drag anywhere to steer");

      // The keys' presses are a finger's taps to the game: the record replays the same match.
      if (!existsSync(nodeCli)) return t.skip(`${nodeCli} is not built (scripts/web --build-only builds it)`);
      const lines = written.split("\n").filter((l) => l);
      const replayed = replayOnCommandLine(await page.evaluate(() => window.brushclash.record()));
      assert.deepEqual(replayed.slice(0, lines.length), lines);
      assert.deepEqual(page.errors, []);
      await context.close();
    });
});

describe("the keyboard's focus moving on the page", () => {
  test("to the canvas and away again never pauses the match; the window losing its focus does", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url, "?trace&autopilot&seed=2");
    const time = async () => (await page.evaluate(() => window.brushclash.playState())).time;
    await waitGameSeconds(page, 2);
    for (const move of [() => page.focus("#canvas"), () => page.evaluate(() => document.activeElement.blur())]) {
      await move();
      const from = await time();
      await waitGameSeconds(page, 0.5);
      assert.ok((await time()) > from, "play goes on");
    }
    await page.evaluate(() => window.dispatchEvent(new Event("blur")));
    await advance(page, 1);
    const held = await time();
    await waitGameSeconds(page, 0.5);
    assert.equal(await time(), held, "a window without the focus pauses");
    assert.equal((await announced(page)).at(-1), "Paused");
    await context.close();
  });
});

describe("a rival's knock-out", () => {
  test("is said with the rival's name as the lose screen shows", { timeout: 120000 }, async () => {
    const context = await run.browser.newContext(phone(1));
    const page = await openGame(context, run.url, "?trace");
    // The busiest level, stored as a player who reached it would have it.
    await page.evaluate(() => new Promise((done, fail) => {
      const open = indexedDB.open("brushclash");
      open.onerror = () => fail(open.error);
      open.onsuccess = () => {
        const transaction = open.result.transaction("files", "readwrite");
        transaction.objectStore("files").put({ text: '{"level": 12}' }, "settings.json");
        transaction.oncomplete = () => { open.result.close(); done(); };
        transaction.onabort = () => fail(transaction.error);
      };
    }));
    await page.goto(page.url().replace("?trace", "?trace&autopilot&fps=30&seed=4"));
    await waitForStart(page);
    const trace = new PageTrace(page);
    const knockout = await trace.waitFor((l) => l.event === "knockout" && l.by === "rival", 60, "of the player knocked out");
    await trace.waitFor((l) => l.event === "state" && l.state === "Lose", 10, "of the lose screen");
    await advance(page, 1);
    assert.equal((await announced(page)).at(-1), `You lose. Knocked out by ${knockout.name}`);
    await context.close();
  });
});
