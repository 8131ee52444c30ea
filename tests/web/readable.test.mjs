// The page's texts read against what is drawn behind them, measured on the page's own
// screenshots: on a 390 × 844 phone at three and one device pixels a CSS pixel, and held
// sideways, on the start screen, in the bot's play and on its result screen. Every text the
// game draws is at least 16 CSS pixels tall, and its letters (white) stand 4.5:1 at least
// against the edge round them (their outline, or the plate they are written on).
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";
import { inflateSync } from "node:zlib";

import { PageTrace, advance, kScreenshotWait, keepScreenshot, openGame, startBrowser } from "./page_fixture.mjs";

let run;
before(async () => {
  run = await startBrowser();
});
after(async () => {
  if (run) await run.stop();
});

// An 8-bit RGB or RGBA PNG, as the browser writes its screenshots, read into RGBA.
function readPng(bytes) {
  const width = bytes.readUInt32BE(16), height = bytes.readUInt32BE(20);
  const depth = bytes[24], type = bytes[25];
  assert.ok(depth === 8 && (type === 2 || type === 6), `a PNG of depth ${depth} and colour type ${type}`);
  const channels = type === 6 ? 4 : 3;
  const parts = [];
  for (let at = 8; at < bytes.length;) {
    const length = bytes.readUInt32BE(at), kind = bytes.toString("ascii", at + 4, at + 8);
    if (kind === "IDAT") parts.push(bytes.subarray(at + 8, at + 8 + length));
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(parts));
  const stride = width * channels, rgba = new Uint8Array(width * height * 4);
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    const row = new Uint8Array(stride);
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? row[x - channels] : 0, b = previous[x], c = x >= channels ? previous[x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[x] = (line[x] + predicted) & 255;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 4; ++k) rgba[(y * width + x) * 4 + k] = k < channels ? row[x * channels + k] : 255;
    previous = row;
  }
  return { width, height, rgba };
}

function luminance(r, g, b) {
  const linear = (c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4);
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The letters are the white pixels of the box; the edge round them every other pixel from
// `near` to `edge` pixels away from one (nearer, letters blend into their edge). Its brightest
// fifth stands for what is behind the letters.
function contrastIn(png, box, near, edge) {
  const x0 = Math.max(0, Math.floor(box.left)), x1 = Math.min(png.width - 1, Math.ceil(box.left + box.width));
  const y0 = Math.max(0, Math.floor(box.top)), y1 = Math.min(png.height - 1, Math.ceil(box.top + box.height));
  const white = (x, y) => {
    if (x < 0 || y < 0 || x >= png.width || y >= png.height) return false;
    const i = (y * png.width + x) * 4;
    return png.rgba[i] >= 249 && png.rgba[i + 1] >= 249 && png.rgba[i + 2] >= 249;
  };
  let ink = 0;
  const around = [];
  for (let y = y0; y <= y1; ++y)
    for (let x = x0; x <= x1; ++x) {
      if (white(x, y)) {
        ++ink;
        continue;
      }
      let nearest = edge + 1;
      for (let dy = -edge; dy <= edge; ++dy)
        for (let dx = -edge; dx <= edge; ++dx) if (white(x + dx, y + dy)) nearest = Math.min(nearest, Math.max(Math.abs(dx), Math.abs(dy)));
      if (nearest >= near && nearest <= edge) {
        const i = (y * png.width + x) * 4;
        around.push(luminance(png.rgba[i], png.rgba[i + 1], png.rgba[i + 2]));
      }
    }
  if (!ink || !around.length) return { ink, contrast: 0 };
  around.sort((a, b) => a - b);
  return { ink, contrast: 1.05 / (around[Math.floor(around.length * 0.8)] + 0.05) };
}

// Every text shown now: its size, and its contrast on a screenshot of the page.
async function expectEveryTextReads(page, moment, name) {
  const texts = await page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._brushclash_live_texts())));
  assert.ok(texts.length > 0, `${moment}: texts`);
  const png = readPng(Buffer.from(await page.screenshot({ timeout: kScreenshotWait })));
  await keepScreenshot(page, name);
  const scale = await page.evaluate(() => window.devicePixelRatio);
  const wrong = [];
  for (const t of texts) {
    if (t.size < 16 - 0.01) wrong.push(`'${t.text}' is ${t.size.toFixed(1)} CSS pixels`);
    const box = { left: t.left * scale, top: t.top * scale, width: t.width * scale, height: t.height * scale };
    // The outline is 7% of the letters' size, 2.5 pixels at least, in the drawing's pixels;
    // the page draws at 2 pixels a CSS pixel at most, and the screen stretches them to its own.
    const drawn = Math.min(scale, 2), stretch = scale / drawn;
    const near = Math.max(2, Math.ceil(2 * stretch));
    const edge = Math.max(near, Math.floor(Math.max(2.5, 0.07 * t.size * drawn) * stretch));
    const { ink, contrast } = contrastIn(png, box, near, edge);
    if (ink <= 10) wrong.push(`'${t.text}': no letters at ${JSON.stringify(t)}`);
    else if (contrast < 4.5) wrong.push(`'${t.text}': ${contrast.toFixed(2)}:1`);
  }
  assert.deepEqual(wrong, [], moment);
}

const phones = [
  { name: "390x844 at 3x", viewport: { width: 390, height: 844 }, deviceScaleFactor: 3 },
  { name: "390x844 at 1x", viewport: { width: 390, height: 844 }, deviceScaleFactor: 1 },
  { name: "844x390 sideways at 3x", viewport: { width: 844, height: 390 }, deviceScaleFactor: 3 },
];

describe("the page's texts", () => {
  for (const phone of phones)
    test(`on a ${phone.name} phone every text is 16 CSS pixels and reads 4.5:1 against what is behind it`, { timeout: 600000 }, async () => {
      const context = await run.browser.newContext({ ...phone, hasTouch: true, isMobile: true });
      const page = await openGame(context, run.url, "?trace&autopilot&seed=2");
      const slug = phone.name.replace(/[^a-z0-9]+/gi, "-");
      await advance(page, 60);
      const trace = new PageTrace(page);
      const lines = await trace.read();
      if (!lines.some((l) => l.event === "state" && l.state === "Play")) await expectEveryTextReads(page, "the start screen", `readable-${slug}-start.png`);
      await trace.waitFor((l) => l.event === "state" && l.state === "Play", 10, "of play");
      await advance(page, 60 * 8);
      const now = await trace.read();
      const ended = now.some((l) => l.event === "state" && (l.state === "Win" || l.state === "Lose"));
      if (!ended) await expectEveryTextReads(page, "in play", `readable-${slug}-play.png`);
      await trace.waitFor((l) => l.event === "state" && (l.state === "Win" || l.state === "Lose"), 60, "of a result");
      await advance(page, 90);
      await expectEveryTextReads(page, "the result screen", `readable-${slug}-result.png`);
      // The page's own offer of the record keeps off the game's controls in every shape.
      const offer = await page.locator("#save-record").boundingBox();
      assert.ok(offer, "the result screen offers the record");
      for (const c of await page.evaluate(() => window.brushclash.liveButtons()))
        assert.ok(offer.y >= c.top + c.height || offer.y + offer.height <= c.top ||
          offer.x >= c.left + c.width || offer.x + offer.width <= c.left,
          `the record's button clear of ${c.name}: ${JSON.stringify(offer)} ${JSON.stringify(c)}`);
      assert.deepEqual(page.errors, []);
      await context.close();
    });
});
