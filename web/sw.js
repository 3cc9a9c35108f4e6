// The offline copy: every file the page needs, kept on install and served from the cache first.
// The build stamps the version with a digest of those files, so a new build installs a new
// worker, which replaces the cache. The worker fetches past the browser's HTTP cache, which a
// server's freshness headers (or their absence) may let hand out the old build's files.
const VERSION = '@VERSION@';
const CACHE = 'airport-' + VERSION;
const FILES = ['./', 'index.html', 'game.js', 'game.wasm', 'game.data', 'manifest.webmanifest',
               'icons/icon-192.png', 'icons/icon-512.png', 'icons/icon-maskable-512.png'];

self.addEventListener('install', (event) => {
  const fresh = FILES.map((name) => new Request(name, {cache: 'reload'}));
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(fresh)).then(() => self.skipWaiting()));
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
