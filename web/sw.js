// Keeps the whole game in the browser's cache so it starts with no network once loaded.
// offline-files.js, written by the build, names every file of the page and a version made from
// their contents; a new build changes it, so the browser installs this worker again and the
// new files replace the old ones in one go.
/* global QUILLAMON_OFFLINE */
'use strict';

importScripts('offline-files.js');

const PREFIX = 'quillamon-';
const CACHE = PREFIX + QUILLAMON_OFFLINE.version;
const scope = new URL(self.registration.scope);
const PAGE = new URL('index.html', scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    // Fresh from the network: a copy in the HTTP cache may belong to the previous build.
    await cache.addAll(QUILLAMON_OFFLINE.files.map((f) => new Request(f, {cache: 'reload'})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith(PREFIX) && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== scope.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page with any query (?autoplay=1&seed=5) is the one page.
    if (request.mode === 'navigate') {
      const url = new URL(request.url);
      if (url.href.startsWith(scope.href) &&
          (url.pathname === scope.pathname || url.pathname.endsWith('/index.html'))) {
        const page = await cache.match(PAGE);
        if (page) return page;
      }
    }
    const hit = await cache.match(request);
    if (hit) return hit;
    return fetch(request);
  })());
});

self.addEventListener('message', (event) => {
  // The page asks whether everything is in the cache (tests wait for this).
  if (!event.data || event.data.type !== 'quillamon-offline-status') return;
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    let missing = 0;
    for (const f of QUILLAMON_OFFLINE.files)
      if (!(await cache.match(new URL(f, scope).href))) ++missing;
    event.source.postMessage({
      type: 'quillamon-offline-status',
      version: QUILLAMON_OFFLINE.version,
      files: QUILLAMON_OFFLINE.files.length,
      missing,
    });
  })());
});
