// Registers the site's service worker (sw.js): after the first visit the page opens without a
// network, and cross-origin isolated, so the engine runs in its fast mode on any static host.
//
// Nothing reloads by itself. On the first visit to a host that does not send the isolation
// headers the page runs in the engine's fallback mode while the worker installs; every later load
// is isolated. A new version of the site installs in the background and takes over when it holds
// all its files; a page that is open keeps the engine it started with until it is loaded again.
// Pages opened from a file, or in a browser without service workers, go on without one.
if ('serviceWorker' in navigator && window.isSecureContext && /^https?:$/.test(location.protocol)) {
  navigator.serviceWorker.register(new URL('./sw.js', import.meta.url)).catch((error) => {
    console.warn(`Quellark: the page will not work offline: ${error.message}`);
  });
}
