// The site the build packs (scripts/web-pack.mjs): names that follow the content, compressed
// copies that decode to what they copy, a page that names this build's files, and a folder that
// holds one build only.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { after, describe, test } from "node:test";
import { brotliDecompressSync, gunzipSync } from "node:zlib";

import { isCompressible, pack } from "../../scripts/web-pack.mjs";
import { site as builtSite } from "./page_fixture.mjs";

const work = mkdtempSync(join(tmpdir(), "brushclash-pack-"));
after(() => rmSync(work, { recursive: true, force: true }));

const BUILD_MARK = '/*build*/{"version": "unpacked", "files": {}}/*build*/';

function stage(name, files) {
  const dir = join(work, name);
  for (const [path, content] of Object.entries(files)) {
    mkdirSync(dirname(join(dir, path)), { recursive: true });
    writeFileSync(join(dir, path), content);
  }
  return dir;
}

const original = {
  "index.html": `<!DOCTYPE html><title>t</title><script>const BUILD = ${BUILD_MARK};</script>`,
  "sw.js": `const BUILD = ${BUILD_MARK};\n`,
  "manifest.webmanifest": '{"name": "t", "icons": [{"src": "icons/i-192.png"}]}',
  "game.js": "var Module = Module || {};\n".repeat(40),
  "game.wasm": Buffer.from(Array.from({ length: 4096 }, (_, i) => (i * 7) % 251)),
  "game.data": '{"levels": []}'.repeat(50),
  "icons/i-192.png": Buffer.from([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]),
};

// Every copy beside a file decodes to that file.
function assertCopiesDecode(site) {
  const names = readdirSync(site, { recursive: true }).map(String);
  let checked = 0;
  for (const name of names.filter((n) => !n.endsWith(".gz") && !n.endsWith(".br") && existsSync(join(site, n + ".br")))) {
    const bytes = readFileSync(join(site, name));
    assert.ok(gunzipSync(readFileSync(join(site, name + ".gz"))).equals(bytes), `${name}.gz`);
    assert.ok(brotliDecompressSync(readFileSync(join(site, name + ".br"))).equals(bytes), `${name}.br`);
    ++checked;
  }
  return checked;
}

describe("packing a site", () => {
  const first = pack(stage("a", original), join(work, "site"));
  const files = () => readdirSync(join(work, "site"), { recursive: true }).map(String).sort();

  test("the game's files are named by their content; the page, worker, manifest and icons keep their names", () => {
    for (const name of ["game.js", "game.wasm", "game.data"]) {
      assert.match(first.files[name], /^game\.[0-9a-f]{10}\.(js|wasm|data)$/, name);
      assert.ok(readFileSync(join(work, "site", first.files[name])).equals(Buffer.from(original[name])), name);
    }
    for (const name of ["index.html", "sw.js", "manifest.webmanifest", "icons/i-192.png"]) assert.equal(first.files[name], name);
  });

  test("the page and the worker are told this build's files and sizes", () => {
    for (const name of ["index.html", "sw.js"]) {
      const text = readFileSync(join(work, "site", name), "utf8");
      const told = JSON.parse(/\/\*build\*\/(.*?)\/\*build\*\//.exec(text)[1]);
      assert.deepEqual(told, first, name);
      assert.equal(told.sizes["game.wasm"], original["game.wasm"].length);
    }
  });

  test("each compressible file has gzip and brotli copies that decode to it, images none", () => {
    const copied = files().filter((n) => !n.endsWith(".gz") && !n.endsWith(".br") && existsSync(join(work, "site", n + ".br")));
    assert.deepEqual(copied, files().filter((n) => !n.endsWith(".gz") && !n.endsWith(".br") && isCompressible(n)));
    assert.ok(!existsSync(join(work, "site", "icons/i-192.png.gz")));
    assert.equal(assertCopiesDecode(join(work, "site")), copied.length);
  });

  test("a changed file gets a new name and version, the others keep theirs, and the old file goes", () => {
    const again = pack(stage("a-again", original), join(work, "site"));
    assert.deepEqual(again, first, "the same content packs to the same names");
    const changed = pack(stage("b", { ...original, "game.data": '{"levels": [1]}' }), join(work, "site"));
    assert.notEqual(changed.files["game.data"], first.files["game.data"]);
    assert.notEqual(changed.version, first.version);
    assert.equal(changed.files["game.wasm"], first.files["game.wasm"]);
    assert.equal(changed.files["game.js"], first.files["game.js"]);
    assert.ok(!files().some((n) => n.startsWith(first.files["game.data"])), `the old build's data is gone: ${files()}`);
    assert.ok(files().includes(changed.files["game.data"] + ".br"));
    assertCopiesDecode(join(work, "site"));
  });
});

describe("the built site", () => {
  test("its compressed copies decode to the files they copy", () => {
    assert.ok(assertCopiesDecode(builtSite) >= 5, `${builtSite} holds the game's files and their copies`);
  });
});
