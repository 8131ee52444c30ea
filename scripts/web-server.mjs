// Serves a folder (the built site, build-web/site) on 127.0.0.1, for scripts/web and the page's
// tests, as a static host should serve it: the gzip or brotli copy beside a file (web-pack.mjs
// writes them) when the browser accepts it, the cache headers of web-pack.mjs's policy, strong
// ETags and 304s. Only GET and HEAD, only regular files inside the folder's real path; any
// request it cannot serve gets a status (400, 403, 404, 405, 500), never the end of the process.
// `node scripts/web-server.mjs DIR [PORT]` serves until stopped; the module's serve() returns
// the running server and its address. Ports 8600-8699; the first free one is taken.
import { createHash } from "node:crypto";
import { open, realpath } from "node:fs/promises";
import { createServer } from "node:http";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

import { cacheControl, isCompressible } from "./web-pack.mjs";

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".webmanifest": "application/manifest+json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
  ".txt": "text/plain; charset=utf-8",
};
// The copies beside a file, the preferred first.
const ENCODINGS = [
  { name: "br", suffix: ".br" },
  { name: "gzip", suffix: ".gz" },
];
export const FIRST_PORT = 8600;
export const LAST_PORT = 8699;

class Refusal extends Error {
  constructor(status, headers = {}) {
    super(String(status));
    this.status = status;
    this.headers = headers;
  }
}

/// The path the request names, decoded ("/index.html"); a Refusal(400) for one that is not a
/// path: an absolute-form target that does not parse, bad percent-escapes, a NUL.
function requestPath(target) {
  let raw = target;
  if (!raw.startsWith("/")) {
    try {
      raw = new URL(raw).pathname;
    } catch {
      throw new Refusal(400);
    }
  }
  raw = raw.replace(/[?#].*$/s, "");
  let path;
  try {
    path = decodeURIComponent(raw);
  } catch {
    throw new Refusal(400);
  }
  if (path.includes("\0")) throw new Refusal(400);
  return path;
}

function inside(root, path) {
  return path === root || path.startsWith(root + sep);
}

/// The file to serve for `path` under the folder whose real path is `root`: its real path,
/// checked to be inside the folder after every link is followed; a folder's index.html.
async function located(root, path) {
  const named = join(root, path);
  if (!inside(root, named)) throw new Refusal(403);
  let real;
  try {
    real = await realpath(named);
  } catch {
    throw new Refusal(404);
  }
  if (!inside(root, real)) throw new Refusal(403);
  return real;
}

/// An open regular file: { handle, size, mtimeMs, ino }, or null when there is none at `path`.
async function openFile(path) {
  let handle;
  try {
    handle = await open(path, "r");
  } catch {
    return null;
  }
  const info = await handle.stat();
  if (!info.isFile()) {
    await handle.close();
    return info.isDirectory() ? { folder: true } : null;
  }
  return { handle, size: info.size, mtimeMs: info.mtimeMs, ino: info.ino };
}

// Content hashes by file and version of it, so an unchanged file is read to hash once.
const hashes = new Map();
async function etagOf(path, file, encoding) {
  const key = `${path}\0${file.ino}\0${file.size}\0${file.mtimeMs}`;
  let hash = hashes.get(key);
  if (!hash) {
    const digest = createHash("sha256");
    for await (const chunk of file.handle.createReadStream({ start: 0, autoClose: false })) digest.update(chunk);
    hash = digest.digest("base64url").slice(0, 22);
    hashes.set(key, hash);
  }
  return `"${hash}${encoding ? "-" + encoding : ""}"`;
}

function accepted(request) {
  const header = String(request.headers["accept-encoding"] || "");
  const refused = new Set(), offered = new Set();
  for (const part of header.split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    if (!name) continue;
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    (q && Number(q.slice(2)) === 0 ? refused : offered).add(name);
  }
  return (name) => !refused.has(name) && (offered.has(name) || (offered.has("*") && !refused.has("*")));
}

function matches(ifNoneMatch, etag) {
  if (!ifNoneMatch) return false;
  if (ifNoneMatch.trim() === "*") return true;
  return ifNoneMatch.split(",").some((tag) => tag.trim() === etag);
}

async function respond(root, request, response) {
  if (request.method !== "GET" && request.method !== "HEAD") throw new Refusal(405, { Allow: "GET, HEAD" });
  let path = await located(root, requestPath(request.url));
  let file = await openFile(path);
  if (file && file.folder) {
    path = await located(root, join(path.slice(root.length), "index.html"));
    file = await openFile(path);
  }
  if (!file || file.folder) throw new Refusal(404);

  const name = path.slice(root.length + 1).split(sep).join("/");
  const headers = { "Content-Type": TYPES[extname(name)] || "application/octet-stream", "Cache-Control": cacheControl(name) };
  let encoding = null;
  if (isCompressible(name)) {
    headers.Vary = "Accept-Encoding";
    const accepts = accepted(request);
    for (const candidate of ENCODINGS) {
      if (!accepts(candidate.name)) continue;
      // A copy counts only as the same file's, inside the folder too.
      const copy = await openFile(path + candidate.suffix).catch(() => null);
      if (!copy || copy.folder) continue;
      const real = await realpath(path + candidate.suffix).catch(() => "");
      if (!inside(root, real)) {
        await copy.handle.close();
        continue;
      }
      await file.handle.close();
      file = copy;
      encoding = candidate.name;
      headers["Content-Encoding"] = encoding;
      break;
    }
  }
  try {
    headers.ETag = await etagOf(path, file, encoding);
    if (matches(request.headers["if-none-match"], headers.ETag)) {
      delete headers["Content-Type"];
      response.writeHead(304, headers).end();
      return;
    }
    headers["Content-Length"] = file.size;
    response.writeHead(200, headers);
    if (request.method === "HEAD") {
      response.end();
      return;
    }
    const stream = file.handle.createReadStream({ start: 0, end: Math.max(0, file.size - 1), autoClose: true });
    file = null;
    if (headers["Content-Length"] === 0) {
      stream.destroy();
      response.end();
      return;
    }
    // A read that fails after the headers went can only cut the answer short.
    stream.on("error", () => response.destroy());
    stream.pipe(response);
  } finally {
    if (file) await file.handle.close();
  }
}

function handler(root) {
  return (request, response) => {
    respond(root, request, response).catch((e) => {
      const status = e instanceof Refusal ? e.status : 500;
      if (!(e instanceof Refusal)) console.error(`web: ${request.method} ${request.url}: ${e.message}`);
      if (response.headersSent) {
        response.destroy();
        return;
      }
      response.writeHead(status, { "Content-Type": "text/plain; charset=utf-8", ...(e.headers || {}) });
      response.end(request.method === "HEAD" ? undefined : `${status}\n`);
    });
  };
}

function listen(server, port) {
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => {
      server.off("error", fail);
      done();
    });
  });
}

/// Serves `dir` on the first free port from `port` to LAST_PORT; resolves to { server, url }.
export async function serve(dir, port = FIRST_PORT) {
  const root = await realpath(resolve(dir));
  const server = createServer(handler(root));
  for (let p = port; p <= LAST_PORT; ++p) {
    try {
      await listen(server, p);
      return { server, url: `http://127.0.0.1:${p}/` };
    } catch (e) {
      if (e.code !== "EADDRINUSE") throw e;
    }
  }
  throw new Error(`no free port from ${port} to ${LAST_PORT}`);
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error("usage: node scripts/web-server.mjs DIR [PORT]");
    process.exit(2);
  }
  const { server, url } = await serve(dir, port ? Number(port) : FIRST_PORT);
  console.log(`web: Brush Clash is served at ${url} (Ctrl-C stops it)`);
  const stop = () => server.close(() => process.exit(0));
  process.on("SIGINT", stop);
  process.on("SIGTERM", stop);
}
