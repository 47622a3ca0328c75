// The plain worker as a bundled page starts it: the bundler copies the worker and its .wasm, and
// the worker finds the .wasm at its new address. `go depth` is the worker's own addition. The
// outcome goes to document.body.dataset for the check (tests/package/npm-consumer-check.mjs).
const engine = new Worker(new URL('quellark/worker', import.meta.url), { type: 'module' });
const log = document.getElementById('log');
engine.onerror = (event) => { document.body.dataset.error = event.message || 'worker error'; };
engine.onmessage = ({ data }) => {
  log.textContent += `${data}\n`;
  if (data === 'uciok') {
    engine.postMessage('position startpos moves e2e4 e7e5');
    engine.postMessage('go depth 3');
  } else if (data.startsWith('bestmove')) document.body.dataset.bestmove = data;
};
engine.postMessage('uci');
