// The site's service worker. It keeps this version's files, so that the page and its engine open
// without a network, and it serves the site's responses with the headers that make the page
// cross-origin isolated, which the engine's fast mode needs, on any static host.
//
// precache.mjs builds it, replacing SITE_FILES with the kept files ([path, integrity], relative
// to the site) and SITE_VERSION with a hash of them all: any change to the site is a new worker,
// which the browser installs beside the old one once it holds every file.
//
// Every page load is one version whole. A new worker waits while a page of the old one is open
// (it neither skips waiting nor claims pages, which could take over a page half loaded) until the
// person asks for it from the page's notice (offline.js), or every page of the site is closed.
// It serves only its own version: a kept file missing from its cache is fetched again with that
// version's hash, which the browser checks, so a host that has moved on cannot slip in a file of
// another version.
//
// The files of ON_DEMAND_FILES (the strong reviewer's engine, large and asked for by few) are not
// fetched at install: each is kept the first time a page fetches it, checked against its hash as
// the others are, and a new version takes the copy an older one kept when its hash is the same.

const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

const scope = new URL(self.registration.scope);
// Caches belong to the whole host; the scope in the name keeps two copies of the site apart.
const CACHE_PREFIX = `quellark ${scope.pathname} `;
const CACHE = CACHE_PREFIX + SITE_VERSION;
const INTEGRITY = new Map([...SITE_FILES, ...ON_DEMAND_FILES].map(([file, integrity]) => [new URL(file, scope).href, integrity]));
const ON_DEMAND = new Set(ON_DEMAND_FILES.map(([file]) => new URL(file, scope).href));
// The hash an on-demand file was checked against, kept with its copy.
const CHECKED = 'X-Quellark-Integrity';

// An on-demand file with `integrity` that an older version of the site kept, or undefined.
async function keptBefore(file, integrity) {
  for (const name of await caches.keys()) {
    if (!name.startsWith(CACHE_PREFIX) || name === CACHE) continue;
    const kept = await caches.match(file, { cacheName: name });
    if (kept?.headers.get(CHECKED) === integrity) return kept;
  }
  return undefined;
}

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
    for (const [file, integrity] of ON_DEMAND_FILES) {
      const href = new URL(file, scope).href;
      const kept = await keptBefore(href, integrity);
      if (kept) await cache.put(href, kept);
    }
  })());
});

// The page's notice asks the waiting version to take over; the page then loads again. A page
// that this worker does not serve yet (the first visit) asks it to keep the on-demand files that
// it fetched without it.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
  if (event.data === 'keep on-demand files') {
    event.waitUntil(Promise.all(ON_DEMAND_FILES.map(async ([file, integrity]) => {
      const href = new URL(file, scope).href;
      // The browser's own cache has them from that page's fetch, if they are the right ones.
      if (!await caches.match(href, { cacheName: CACHE })) await fetchAndKeep(href, integrity, 'default').catch(() => {});
    })));
  }
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(CACHE_PREFIX) && name !== CACHE) await caches.delete(name);
    }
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
  const integrity = INTEGRITY.get(file);
  if (!integrity) return isolated(await fetch(request));
  // caches.match, unlike caches.open, does not make an empty cache of a name that is gone.
  const kept = await caches.match(file, { cacheName: CACHE });
  if (kept) return isolated(kept);
  try {
    return isolated(await (ON_DEMAND.has(file) ? fetchAndKeep(file, integrity, 'no-cache')
      : fetch(new Request(file, { cache: 'no-cache', integrity }))));
  } catch {
    // This version is gone from the host and from this browser: a newer one waiting takes over,
    // so that the reload this asks for opens it.
    if (request.mode === 'navigate') self.registration.waiting?.postMessage('take over');
    return new Response('This file of the site\'s version is neither kept nor on the server any more: reload the page.',
      { status: 503, headers: { 'Content-Type': 'text/plain; charset=utf-8' } });
  }
}

// An on-demand file fetched with its hash (`cache`: the request's cache mode), and kept with it
// when it came whole.
async function fetchAndKeep(file, integrity, cache) {
  const fetched = await fetch(new Request(file, { cache, integrity }));
  if (!fetched.ok) return fetched;
  const headers = new Headers(fetched.headers);
  headers.set(CHECKED, integrity);
  const copy = new Response(await fetched.blob(), { status: fetched.status, statusText: fetched.statusText, headers });
  // A version whose copies are gone (a newer one took over) gets no new, partial cache.
  if (await caches.has(CACHE)) await (await caches.open(CACHE)).put(file, copy.clone());
  return copy;
}

function isolated(response) {
  // An opaque response has no headers to add to.
  if (response.type === 'opaque' || response.status === 0) return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of Object.entries(ISOLATION)) headers.set(name, value);
  return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
}
