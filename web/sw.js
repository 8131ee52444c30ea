// Keeps one build of the game for play without a network, and answers from it first: the page
// opens as an installed app does, with no round trip for its files. A build's files carry their
// content's hash in their names (scripts/web-pack.mjs writes this build's list below), so a kept
// file is never stale. A new build is found the way the browser looks for a new worker (it
// revalidates this script, which names the build, on every visit): the new worker keeps the new
// files in the background and waits; the page offers it ("New version: tap to update") and
// sends "take-over" when the player taps. Each build keeps its files in a cache of its own;
// the older builds' caches go once a newer worker takes over.
"use strict";

const BUILD = /*build*/{"version": "unpacked", "files": {}, "sizes": {}}/*build*/;
const PREFIX = "brushclash-";
const CACHE = PREFIX + BUILD.version;
// The page is kept under the folder's address and answers every visit, whatever its options.
const PAGE = "./";
// What the page needs to play: the page and its manifest, the game's code and content, and the
// icon it shows while loading (the larger icons are the installed app's, fetched by the browser
// when it installs).
const KEPT = [PAGE, BUILD.files["manifest.webmanifest"], BUILD.files["game.js"], BUILD.files["game.wasm"],
  BUILD.files["game.data"], BUILD.files["icons/brushclash-192.png"]].filter(Boolean);
const HASHED = /\.[0-9a-f]{10}\.[A-Za-z0-9]+$/;

// A hashed file any kept build already has, or else the browser's HTTP cache, which holds what
// the page downloaded before this worker was registered (hashed files are sent to be kept for a
// year, so nothing goes over the network again); the page and the manifest are revalidated.
async function keep(cache, name) {
  if (HASHED.test(name)) {
    const kept = await caches.match(name);
    if (kept) return cache.put(name, kept);
  }
  const response = await fetch(new Request(name, { cache: HASHED.test(name) ? "default" : "no-cache" }));
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  return cache.put(name, response);
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await Promise.all(KEPT.map((name) => keep(cache, name)));
    // The first worker has no page of an older build to wait for.
    if (!self.registration.active) await self.skipWaiting();
  })());
});

self.addEventListener("message", (event) => {
  if (event.data === "take-over") self.skipWaiting();
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

async function fromKept(request) {
  const cache = await caches.open(CACHE);
  const kept = request.mode === "navigate" ? await cache.match(PAGE) : await cache.match(request, { ignoreSearch: true });
  if (kept) return kept;
  try {
    return await fetch(request);
  } catch {
    return Response.error();
  }
}

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // The worker's own script and anything outside its folder go to the network as usual.
  if (!new URL(request.url).href.startsWith(self.registration.scope)) return;
  event.respondWith(fromKept(request));
});
