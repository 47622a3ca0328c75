// Registers the site's service worker (sw.js): after the first visit the page opens without a
// network, and cross-origin isolated, so the engine runs in its fast mode on any static host.
//
// Nothing reloads by itself. On the first visit to a host that does not send the isolation
// headers the page runs in the engine's fallback mode while the worker installs; every later load
// is isolated. A new version of the site installs in the background and waits; the page then
// shows a notice with a Reload button, which lets the new version take over and loads the page
// again (the game is kept). Pages opened from a file, or in a browser without service workers,
// go on without one.
const notice = document.getElementById('update-notice');
let asked = false;

function offer(worker) {
  notice.hidden = false;
  document.getElementById('update-reload').onclick = () => {
    asked = true;
    if (worker) worker.postMessage('take over');
    else location.reload();
  };
}

async function register() {
  const registration = await navigator.serviceWorker.register(new URL('./sw.js', import.meta.url));
  // Only a page that some version already serves has a newer one to offer.
  const waiting = (worker) => navigator.serviceWorker.controller && offer(worker);
  if (registration.waiting) waiting(registration.waiting);
  registration.addEventListener('updatefound', () => {
    const worker = registration.installing;
    worker?.addEventListener('statechange', () => { if (worker.state === 'installed') waiting(worker); });
  });
  // The new version took over, asked for here or in another tab: this page still runs the old one.
  navigator.serviceWorker.addEventListener('controllerchange', () => (asked ? location.reload() : offer(null)));
}

if ('serviceWorker' in navigator && window.isSecureContext && /^https?:$/.test(location.protocol)) {
  register().catch((error) => {
    console.warn(`Quellark: the page will not work offline: ${error.message}`);
  });
}
