// The browser edition's service worker (written to the pages folder as sw.js by
// plugin.js, which puts the build's file list and version in place of the marker below).
//
// At install it copies every file of its build into a cache of its own, named by the
// build's version; from then on it answers the pages' requests for those files from that
// cache alone, so a window never mixes files of two builds. A new build installs beside
// the running one and waits: open windows keep being served by the old worker and its
// cache until every window of the program has closed; then the new worker takes over and
// deletes the old caches. Requests to other origins and for anything that is not a file
// of the build go to the network untouched.
const build = __VELMORA_BUILD__; // { version, files: paths relative to the worker }

const scope = self.registration.scope;
// Caches of this program at this address; another copy elsewhere on the origin keeps its own.
const cachePrefix = `velmora-pages ${scope} `;
const cacheName = cachePrefix + build.version;
const fileUrls = new Set(build.files.map((file) => new URL(file, scope).href));
const mainPage = new URL('index.html', scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil(
    (async () => {
      const cache = await caches.open(cacheName);
      try {
        // Straight from the server, past the HTTP cache, so an older copy of a page
        // never joins this build's assets.
        await cache.addAll(build.files.map((file) => new Request(new URL(file, scope), { cache: 'reload' })));
      } catch (error) {
        // A half-filled cache would mix builds later: drop it; the running worker stays.
        await caches.delete(cacheName);
        throw error;
      }
    })(),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    (async () => {
      for (const name of await caches.keys()) {
        if (name.startsWith(cachePrefix) && name !== cacheName) await caches.delete(name);
      }
      // On the first visit this takes the page that registered the worker at once.
      await self.clients.claim();
    })(),
  );
});

/** The cached file a request asks for (query and fragment aside), or null. */
function cacheKey(request) {
  if (request.method !== 'GET') return null;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return null;
  url.search = '';
  url.hash = '';
  const key = url.href === scope ? mainPage : url.href;
  return fileUrls.has(key) ? key : null;
}

async function fromCache(request, key) {
  const cache = await caches.open(cacheName);
  const hit = await cache.match(key);
  // Only when the browser has evicted the cache: the network, as without a worker.
  return hit ?? fetch(request);
}

self.addEventListener('fetch', (event) => {
  const key = cacheKey(event.request);
  if (key) event.respondWith(fromCache(event.request, key));
});

