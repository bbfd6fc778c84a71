// SPDX-License-Identifier: MIT
// The page's service worker: it keeps the page's files in the browser's cache, so that after
// one visit Orvane starts without a network, and the browser can install it as an app. The
// build writes this version's files and a hash of their contents in (web/cmake/stamp_sw.cmake):
// a new build is a new worker, which fetches the new files on the next visit, takes over at
// once and deletes the cache of the old ones. It also serves the files with the headers of
// cross-origin isolation, for hosts that cannot send them.
'use strict';

const VERSION = '@ORVANE_WEB_VERSION@';
const CACHE = 'orvane-' + VERSION;
const FILES = [@ORVANE_WEB_FILES@];

self.addEventListener('install', event => {
  // Past the browser's own cache: a new version's files, never an old copy of them.
  event.waitUntil(caches.open(CACHE)
                      .then(cache => cache.addAll(FILES.map(f => new Request(f, {cache: 'reload'}))))
                      .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
                      .then(keys => Promise.all(keys.filter(k => k.startsWith('orvane-') && k !== CACHE)
                                                    .map(k => caches.delete(k))))
                      .then(() => self.clients.claim()));
});

self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // Every page of the site is the one page, whatever its query (?keypad=1, ...).
    const key = request.mode === 'navigate' ? new URL('./', self.registration.scope).href : url.href;
    const kept = await cache.match(key, {ignoreSearch: true});
    return isolated(kept || await fetch(request));
  })());
});

// The page's files as a cross-origin isolated page gets them, which is what lets the page run
// the threaded build: a static host that sends no such headers still gets it from the second
// visit on.
function isolated(response) {
  if (response.status === 0 || response.headers.get('Cross-Origin-Embedder-Policy')) return response;
  const headers = new Headers(response.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  return new Response(response.body, {status: response.status, statusText: response.statusText, headers});
}
