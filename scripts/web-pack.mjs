// Turns the staged page (the game's code and content as emscripten links them, the page, its
// manifest, service worker and icons) into the site a static host serves: the game's files get
// names that carry a hash of their content (game.<hash>.wasm), so a host can let browsers keep
// them for good; the page and the service worker are rewritten to name them; and every file
// that compresses gets a gzip (.gz) and a brotli (.br) copy beside it, for hosts (and
// scripts/web-server.mjs) that serve the copy a browser accepts.
//   node scripts/web-pack.mjs STAGE SITE
// SITE then holds exactly this build's files: files of earlier builds are removed. The policy a
// host needs (which names are hashed, what compresses, the cache headers) is exported here for
// the server, so it is written once.
import { createHash } from "node:crypto";
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import { basename, dirname, extname, join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";

/// Files whose address must stay: the page, what the browser installs (the manifest and the
/// icons it names) and the service worker, whose address is its identity.
const KEPT_NAMES = new Set(["index.html", "manifest.webmanifest", "sw.js"]);
const KEPT_FOLDERS = ["icons/"];
/// What compresses well enough to keep compressed copies of (images are compressed already).
const COMPRESSIBLE = new Set([".html", ".js", ".mjs", ".css", ".json", ".webmanifest", ".wasm", ".data", ".svg", ".txt"]);
const HASH_LENGTH = 10;
/// A name this script gave: game.0123456789.wasm.
const HASHED = new RegExp(`\\.[0-9a-f]{${HASH_LENGTH}}\\.[A-Za-z0-9]+$`);
/// The build's facts in the page and the service worker, between these marks.
const BUILD_MARK = /\/\*build\*\/[^]*?\/\*build\*\//;

/// Whether `name` (a path in the site, "/" separated) carries its content's hash.
export function isHashed(name) {
  return HASHED.test(name);
}

export function isCompressible(name) {
  return COMPRESSIBLE.has(extname(name));
}

/// The Cache-Control a host sends for `name`: a hashed file never changes, so a browser keeps
/// it for a year without asking; anything else is asked about again on each use (with its
/// ETag, so an unchanged page costs a 304).
export function cacheControl(name) {
  return isHashed(name) ? "public, max-age=31536000, immutable" : "no-cache";
}

function filesUnder(dir, under = dir) {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...filesUnder(path, under));
    else if (entry.isFile()) out.push(relative(under, path).split(sep).join("/"));
  }
  return out.sort();
}

function keepsItsName(name) {
  return KEPT_NAMES.has(name) || KEPT_FOLDERS.some((folder) => name.startsWith(folder));
}

function contentHash(bytes) {
  return createHash("sha256").update(bytes).digest("hex").slice(0, HASH_LENGTH);
}

function hashedName(name, bytes) {
  const ext = extname(name);
  return `${name.slice(0, name.length - ext.length)}.${contentHash(bytes)}${ext}`;
}

function withBuild(text, build, file) {
  if (!BUILD_MARK.test(text)) throw new Error(`${file}: no /*build*/ mark to write the build's files into`);
  return text.replace(BUILD_MARK, () => `/*build*/${JSON.stringify(build)}/*build*/`);
}

function compressed(bytes) {
  return {
    gz: gzipSync(bytes, { level: 9 }),
    br: brotliCompressSync(bytes, {
      params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    }),
  };
}

function write(site, name, bytes) {
  const path = join(site, name);
  mkdirSync(dirname(path), { recursive: true });
  writeFileSync(path, bytes);
}

/// Packs `stage` into `site`; returns the build: { version, files: {name: served name},
/// sizes: {name: bytes} } (what the page and the service worker are told).
export function pack(stage, site) {
  const names = filesUnder(stage);
  for (const required of ["index.html", "sw.js"])
    if (!names.includes(required)) throw new Error(`${stage} holds no ${required}`);
  const bytes = new Map(names.map((name) => [name, readFileSync(join(stage, name))]));

  const files = {}, sizes = {};
  for (const name of names) {
    files[name] = keepsItsName(name) ? name : hashedName(name, bytes.get(name));
    sizes[name] = bytes.get(name).length;
  }
  // The build's version: every file's name and content, the page's and the worker's included.
  const version = contentHash(Buffer.concat(names.flatMap((name) => [Buffer.from(name + "\0"), bytes.get(name)])));
  const build = { version, files, sizes };
  for (const name of ["index.html", "sw.js"])
    bytes.set(name, Buffer.from(withBuild(bytes.get(name).toString("utf8"), build, join(stage, name))));

  mkdirSync(site, { recursive: true });
  const written = new Set();
  for (const name of names) {
    const served = files[name];
    const data = bytes.get(name);
    write(site, served, data);
    written.add(served);
    if (!isCompressible(served)) continue;
    // A hashed name's copies are the same as last build's when they are there already.
    const reuse = isHashed(served) && existsSync(join(site, served + ".gz")) && existsSync(join(site, served + ".br"));
    if (!reuse) {
      const { gz, br } = compressed(data);
      write(site, served + ".gz", gz);
      write(site, served + ".br", br);
    }
    written.add(served + ".gz");
    written.add(served + ".br");
  }
  // Earlier builds' files go, so the folder holds what this build's page names and no more.
  for (const name of filesUnder(site)) if (!written.has(name)) rmSync(join(site, name));
  return build;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [stage, site] = process.argv.slice(2);
  if (!stage || !site) {
    console.error("usage: node scripts/web-pack.mjs STAGE SITE");
    process.exit(2);
  }
  const build = pack(stage, site);
  const shown = Object.entries(build.files).filter(([name, served]) => name !== served).map(([, served]) => basename(served));
  console.log(`web-pack: build ${build.version} in ${site}: ${shown.join(", ")}`);
}
