// The page's start: the game gets going in steps, each a task of its own, so the page answers
// and its bar moves while the scene is built; a step that fails shows the page's message instead
// of leaving the start screen up for ever; and the match the page then plays is the command
// line's.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";

import { advance, gameUrl, nodeCli, openGame, phone, startBrowser, waitForStart } from "./page_fixture.mjs";

let run;
before(async () => {
  run = await startBrowser();
});
after(async () => {
  if (run) await run.stop();
});

// Every mark the game puts on the page's timeline as a step begins, with the task it began in
// (marks made before the page's script next runs to its end share one) and the bar's value then.
function watchSteps() {
  window.startSteps = [];
  let task = 0;
  let inTask = false;
  const mark = performance.mark.bind(performance);
  performance.mark = (name, ...rest) => {
    if (String(name).startsWith("brushclash: ")) {
      if (!inTask) {
        inTask = true;
        ++task;
        queueMicrotask(() => { inTask = false; });
      }
      const bar = document.getElementById("bar");
      window.startSteps.push({ name: name.slice("brushclash: ".length), task,
        bar: bar ? Number(bar.getAttribute("aria-valuenow")) : -1 });
    }
    return mark(name, ...rest);
  };
}

// The steps in the order they began, a step run over several tasks (the bake) named once.
const names = (steps) => steps.map((s) => s.name).filter((n, i, all) => i === 0 || all[i - 1] !== n);

describe("the page's start", () => {
  test("runs its steps in order, each in a task of its own, with the bar moving between them", { timeout: 60000 }, async () => {
    const context = await run.browser.newContext({ ...phone(2), serviceWorkers: "block" });
    await context.addInitScript(watchSteps);
    const page = await openGame(context, run.url, "?trace");
    assert.equal(await page.evaluate(() => window.brushclashPage.problem), null);
    const steps = await page.evaluate(() => window.startSteps);
    assert.deepEqual(names(steps), ["content", "canvas", "renderers", "scene", "scene: screens", "scene: arena",
      "scene: player", "scene: navigation", "scene: creation", "scene: first enable", "shaders", "shaders linked",
      "first frame", "running"]);
    // What may share a task: the shaders' wait with its end, the first frame with the loop's start.
    const together = new Set(["shaders linked", "running"]);
    for (let i = 1; i < steps.length; ++i)
      if (!together.has(steps[i].name))
        assert.ok(steps[i].task > steps[i - 1].task, `${steps[i].name} runs after ${steps[i - 1].name} has let the page go`);
    assert.ok(steps.filter((s) => s.name === "scene: navigation").length > 4, "the mesh is baked over several tasks");
    // The bar never goes back and moves while the scene is built.
    for (let i = 1; i < steps.length; ++i)
      assert.ok(steps[i].bar >= steps[i - 1].bar, `the bar at ${steps[i].name}: ${steps[i].bar} after ${steps[i - 1].bar}`);
    const at = (name) => steps.find((s) => s.name === name).bar;
    assert.ok(at("scene: arena") > at("scene: screens") && at("scene: creation") > at("scene: navigation") &&
      at("first frame") > at("scene: creation"), JSON.stringify(steps.map((s) => [s.name, s.bar])));
    assert.equal(await page.isVisible("#loading"), false, "the cover is gone with the first frame");
    assert.deepEqual(page.errors, []);
    await context.close();
  });

  // Faults the browser or the content bring into a step: the page says what went wrong.
  const faults = [
    {
      what: "a browser that cannot link the game's shaders",
      problem: "webgl2",
      text: /needs WebGL 2/,
      init: () => {
        const ask = WebGL2RenderingContext.prototype.getProgramParameter;
        WebGL2RenderingContext.prototype.getProgramParameter = function (program, name) {
          return name === this.LINK_STATUS ? false : ask.call(this, program, name);
        };
      },
    },
    {
      what: "content whose arena leaves no floor to walk on",
      problem: "error",
      text: /scene\.json: \$\.arena\.navigation: no navigation mesh can be baked/,
      // Cells of 2 units and agents nearly 5 units wide: the loader takes both, the bake finds no
      // floor left. The replacements keep the packed file's length.
      content: [['"cellSize": 0.15', '"cellSize": 2.00'], ['"agentRadius": 0.45', '"agentRadius": 4.95']],
    },
  ];
  for (const f of faults) {
    test(`${f.what} shows its message in place of the game`, { timeout: 60000 }, async () => {
      const context = await run.browser.newContext({ ...phone(2), serviceWorkers: "block" });
      await context.addInitScript(watchSteps);
      if (f.init) await context.addInitScript(f.init);
      if (f.content) {
        await context.route(/\/game\.[0-9a-f]+\.data$/, async (route) => {
          const response = await route.fetch();
          let body = (await response.body()).toString("latin1");
          for (const [from, to] of f.content) {
            assert.ok(body.includes(from), `the packed content holds ${from}`);
            body = body.replace(from, to);
          }
          await route.fulfill({ response, body: Buffer.from(body, "latin1"),
            headers: { ...response.headers(), "content-encoding": "identity" } });
        });
      }
      const page = await context.newPage();
      await page.goto(gameUrl(run.url, "?trace"));
      await waitForStart(page);
      assert.equal(await page.evaluate(() => window.brushclashPage.problem), f.problem);
      assert.equal(await page.isVisible("#problem"), true);
      assert.match(await page.textContent("#problem"), f.text);
      assert.equal(await page.isVisible("#loading"), false);
      assert.equal(await page.evaluate(() => window.brushclashPage.firstFrameAt), null, "no frame was drawn");
      const steps = names(await page.evaluate(() => window.startSteps));
      assert.ok(!steps.includes("first frame"), `the start stopped at the fault: ${steps}`);
      await context.close();
    });
  }

  test("plays the command line's match: the bot's first twenty seconds write the same trace", { timeout: 180000 }, async (t) => {
    if (!existsSync(nodeCli)) return t.skip(`${nodeCli} is not built (scripts/web --build-only builds it)`);
    const context = await run.browser.newContext(phone(2));
    const page = await openGame(context, run.url, "?trace&autopilot&fps=30&seed=2");
    let text = "";
    for (let second = 1; second <= 20; ++second) {
      await advance(page, 30);
      text += await page.evaluate(() => window.brushclash.takeTrace());
    }
    await context.close();
    const pageLines = text.split("\n").filter((l) => l);
    assert.ok(pageLines.some((l) => l.includes('"state":"Play"')), "the bot started the match");
    const work = mkdtempSync(join(tmpdir(), "brushclash-start-"));
    try {
      execFileSync("node", ["--no-experimental-fetch", nodeCli, "--headless", "--autopilot", "--fps", "30", "--seed", "2",
        "--data-dir", join(work, "data"), "--trace", join(work, "trace.jsonl")], { stdio: "pipe" });
      const cliLines = readFileSync(join(work, "trace.jsonl"), "utf8").split("\n").filter((l) => l);
      assert.deepEqual(pageLines, cliLines.slice(0, pageLines.length), "the page's match, line for line");
    } finally {
      rmSync(work, { recursive: true, force: true });
    }
  });
});
