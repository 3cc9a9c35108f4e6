// The offline copy: every file the page needs, kept on install and served from the cache first.
// The build stamps the version with a digest of those files, so a new build installs a new
// worker, which replaces the cache.
//
// The page registers the worker once the game runs, when the browser's HTTP cache holds what
// the page has just downloaded. The install asks the server whether each file is still the
// one the browser has (`no-cache`: a revalidation with its ETag, answered by a 304 and taken
// from the HTTP cache), so a first visit downloads the game once; a file that changed, or one
// from a server that sends no validator, comes whole. The worker never keeps a stale file that
// a server's freshness headers would have let the HTTP cache hand out unasked.
const VERSION = '@VERSION@';
const CACHE = 'airport-' + VERSION;
const FILES = ['./', 'index.html', 'game.js', 'game.wasm', 'game.data', 'manifest.webmanifest',
               'icons/icon-192.png', 'icons/icon-512.png', 'icons/icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => Promise.all(FILES.map((name) => {
    // The page's two names are one file: fetched once, kept under both.
    if (name === 'index.html') return null;
    return fetch(new Request(name, {cache: 'no-cache'})).then((response) => {
      if (!response.ok) throw new Error(`${name}: ${response.status} ${response.statusText}`);
      const kept = [cache.put(name, response.clone())];
      if (name === './') kept.push(cache.put('index.html', response));
      return Promise.all(kept);
    });
  }))).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('airport-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(caches.open(CACHE).then((cache) =>
    cache.match(event.request, {ignoreSearch: true}).then((hit) => hit || fetch(event.request))));
});
