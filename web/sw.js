// Keeps the game's files for offline play. Each request goes to the network first, so a new
// build reaches players as soon as they are online, and the copy kept from the last answer serves
// when they are not.
"use strict";

const CACHE = "brushclash";
const FILES = ["./", "index.html", "game.js", "game.wasm", "game.data", "manifest.webmanifest",
  "icons/brushclash-192.png", "icons/brushclash-512.png", "icons/brushclash-maskable-192.png",
  "icons/brushclash-maskable-512.png"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(self.clients.claim());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      // The page's address may carry options (?seed=5): the kept page serves for any of them.
      .catch(() => caches.match(request, { ignoreSearch: true }).then((kept) => kept || Response.error())));
});
