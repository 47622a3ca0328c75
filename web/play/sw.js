// The site's service worker. It keeps this version's files, so that the page and its engine open
// without a network, and it serves the site's responses with the headers that make the page
// cross-origin isolated, which the engine's fast mode needs, on any static host.
//
// precache.mjs builds it, replacing SITE_FILES with the kept files ([path, integrity], relative
// to the site) and SITE_VERSION with a hash of them all: any change to the site is a new worker,
// which the browser installs beside the old one and which takes over once it holds every file.

const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

const scope = new URL(self.registration.scope);
// Caches belong to the whole host; the scope in the name keeps two copies of the site apart.
const CACHE_PREFIX = `quellark ${scope.pathname} `;
const CACHE = CACHE_PREFIX + SITE_VERSION;
const KEPT = new Set(SITE_FILES.map(([file]) => new URL(file, scope).href));

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      // All or nothing, and each file the one this worker was built with: a host in the middle
      // of an upload cannot pair one version's engine script with another's wasm.
      await cache.addAll(SITE_FILES.map(([file, integrity]) =>
        new Request(new URL(file, scope), { cache: 'no-cache', integrity })));
    } catch (error) {
      await caches.delete(CACHE);
      throw error;
    }
    // Pages that are open keep what they have loaded; every load from now on is this version.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const { request } = event;
  const url = new URL(request.url);
  // Anything else goes to the network as if there were no worker, and is never kept.
  if (request.method !== 'GET' || url.origin !== scope.origin) return;
  event.respondWith(respond(request, url));
});

async function respond(request, url) {
  const file = url.origin + url.pathname + (url.pathname.endsWith('/') ? 'index.html' : '');
  const kept = KEPT.has(file) ? await (await caches.open(CACHE)).match(file) : undefined;
  return isolated(kept ?? await fetch(request));
}

function isolated(response) {
  // An opaque response has no headers to add to.
  if (response.type === 'opaque' || response.status === 0) return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of Object.entries(ISOLATION)) headers.set(name, value);
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}
