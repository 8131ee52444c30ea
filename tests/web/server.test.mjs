// The page's server (scripts/web-server.mjs) as its own process, on a small packed site: what a
// browser gets (the compressed copy it accepts, cache headers, ETags and 304s), and hostile
// requests, each answered with a status while the process goes on serving.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from "node:fs";
import { connect, createServer } from "node:net";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { brotliDecompressSync, gunzipSync } from "node:zlib";

import { pack } from "../../scripts/web-pack.mjs";
import { root } from "./page_fixture.mjs";

const work = mkdtempSync(join(tmpdir(), "brushclash-server-"));
const site = join(work, "site");
const script = "var Module = {};\n".repeat(200);
let server, port, socketFile;

// A small site as the build packs it, with what a careless folder can hold besides: links out of
// it, a folder named like a file, a file that cannot be read (a socket).
async function makeSite() {
  const stage = join(work, "stage");
  mkdirSync(stage);
  writeFileSync(join(stage, "index.html"), '<!DOCTYPE html><script>const BUILD = /*build*/{}/*build*/;</script>');
  writeFileSync(join(stage, "sw.js"), "const BUILD = /*build*/{}/*build*/;");
  writeFileSync(join(stage, "game.js"), script);
  const build = pack(stage, site);
  mkdirSync(join(work, "outside"));
  writeFileSync(join(work, "outside", "secret.txt"), "not for the web\n");
  symlinkSync(join(work, "outside", "secret.txt"), join(site, "secret.txt"));
  symlinkSync(join(work, "outside"), join(site, "linked"));
  mkdirSync(join(site, "level.json", "index.html"), { recursive: true });
  socketFile = createServer().listen(join(site, "broken.js"));
  await new Promise((done) => socketFile.once("listening", done));
  return build;
}

// One request as raw bytes, so nothing on the way tidies up its target; resolves to
// { status, headers, body } once the server closes the connection.
function rawRequest(method, target, headers = {}) {
  return new Promise((done, fail) => {
    const socket = connect(port, "127.0.0.1");
    const chunks = [];
    socket.on("data", (c) => chunks.push(c));
    socket.on("error", fail);
    socket.on("end", () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf("\r\n\r\n");
      const head = all.subarray(0, split < 0 ? all.length : split).toString("latin1").split("\r\n");
      const status = Number((/^HTTP\/1\.1 (\d{3})/.exec(head[0]) || [])[1]);
      const fields = Object.fromEntries(head.slice(1).map((l) => [l.slice(0, l.indexOf(":")).toLowerCase(), l.slice(l.indexOf(":") + 1).trim()]));
      done({ status, headers: fields, body: split < 0 ? Buffer.alloc(0) : all.subarray(split + 4) });
    });
    const lines = [`${method} ${target} HTTP/1.1`, "Host: 127.0.0.1", "Connection: close",
      ...Object.entries(headers).map(([k, v]) => `${k}: ${v}`)];
    // Written, not ended: the server closes the connection once it has answered.
    socket.write(lines.join("\r\n") + "\r\n\r\n");
  });
}

let build;
before(async () => {
  build = await makeSite();
  server = spawn(process.execPath, [join(root, "scripts/web-server.mjs"), site, "8650"], { stdio: ["ignore", "pipe", "pipe"] });
  port = await new Promise((done, fail) => {
    server.stdout.on("data", (d) => {
      const m = /127\.0\.0\.1:(\d+)/.exec(String(d));
      if (m) done(Number(m[1]));
    });
    server.once("exit", (code) => fail(new Error(`the server ended at once (${code})`)));
  });
});
after(async () => {
  if (server && server.exitCode === null) server.kill();
  if (socketFile) socketFile.close();
  rmSync(work, { recursive: true, force: true });
});

describe("what a browser gets", () => {
  test("the compressed copy it accepts, or the file as it is, each with its own strong ETag", async () => {
    const name = "/" + build.files["game.js"];
    const cases = [
      { accept: "gzip, deflate, br", encoding: "br", decode: brotliDecompressSync },
      { accept: "gzip", encoding: "gzip", decode: gunzipSync },
      { accept: "br;q=0, gzip;q=0.8", encoding: "gzip", decode: gunzipSync },
      { accept: "", encoding: undefined, decode: (b) => b },
    ];
    const tags = new Set();
    for (const c of cases) {
      const r = await rawRequest("GET", name, c.accept ? { "Accept-Encoding": c.accept } : {});
      assert.equal(r.status, 200, c.accept);
      assert.equal(r.headers["content-encoding"], c.encoding, c.accept);
      assert.equal(r.headers.vary, "Accept-Encoding");
      assert.equal(r.headers["content-type"], "text/javascript; charset=utf-8");
      assert.equal(r.headers["cache-control"], "public, max-age=31536000, immutable");
      assert.equal(Number(r.headers["content-length"]), r.body.length);
      assert.equal(c.decode(r.body).toString(), script, `the ${c.encoding || "plain"} body is the file`);
      assert.match(r.headers.etag, /^"[^"]+"$/, "a strong ETag");
      tags.add(`${c.encoding}:${r.headers.etag}`);
    }
    assert.equal(new Set([...tags].map((t) => t.split(":")[1])).size, 3, `one ETag per encoding: ${[...tags]}`);
  });

  test("the page is asked about on each visit, and an unchanged one costs a 304", async () => {
    const first = await rawRequest("GET", "/", { "Accept-Encoding": "br" });
    assert.equal(first.status, 200);
    assert.equal(first.headers["cache-control"], "no-cache");
    const again = await rawRequest("GET", "/", { "Accept-Encoding": "br", "If-None-Match": first.headers.etag });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    assert.equal(again.headers.etag, first.headers.etag);
    const other = await rawRequest("GET", "/", { "Accept-Encoding": "br", "If-None-Match": '"another"' });
    assert.equal(other.status, 200);
    const head = await rawRequest("HEAD", "/index.html", { "Accept-Encoding": "br" });
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);
    assert.equal(head.headers.etag, first.headers.etag);
  });
});

describe("hostile requests", () => {
  // Each answered with a status; the server still serves the page after each one.
  const cases = [
    { what: "a bad percent-escape", method: "GET", target: "/%", status: 400 },
    { what: "a cut-off UTF-8 escape", method: "GET", target: "/%E2%82", status: 400 },
    { what: "a path that reads as a host", method: "GET", target: "//", status: 200 },
    { what: "an absolute target that does not parse", method: "GET", target: "http://[", status: 400 },
    { what: "a link to a file outside the folder", method: "GET", target: "/secret.txt", status: 403 },
    { what: "a file under a link to a folder outside", method: "GET", target: "/linked/secret.txt", status: 403 },
    { what: "a folder named like a file, holding a folder named like a page", method: "GET", target: "/level.json/", status: 404 },
    { what: "a file that cannot be read", method: "GET", target: "/broken.js", status: 404 },
    { what: "a write", method: "POST", target: "/index.html", status: 405 },
    { what: "a replacement", method: "PUT", target: "/index.html", status: 405 },
    { what: "a removal", method: "DELETE", target: "/index.html", status: 405 },
    { what: "a trace", method: "TRACE", target: "/", status: 405 },
  ];
  for (const c of cases) {
    test(`${c.what} (${c.method} ${c.target}): ${c.status}`, async () => {
      const r = await rawRequest(c.method, c.target);
      assert.equal(r.status, c.status);
      assert.ok(!r.body.toString().includes("not for the web"), "nothing from outside the folder");
      if (c.status === 405) assert.equal(r.headers.allow, "GET, HEAD");
      assert.equal(server.exitCode, null, "the server is still running");
      assert.equal((await rawRequest("GET", "/")).status, 200, "and still serves the page");
    });
  }
});
