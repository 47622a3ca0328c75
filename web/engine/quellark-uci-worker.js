// The engine as a plain worker, for pages written for other engines' workers: it starts by
// itself, takes every message as a command string and posts every output line as a string.
//
//   const engine = new Worker(url, { type: 'module' });
//   engine.onmessage = ({ data }) => console.log(data);
//   engine.postMessage('uci');
//
// It runs the fallback build, because a worker started this way gets no shared ring; stop reaches
// a search within about 10 ms. Between the page and the engine it adds what such pages expect
// and the engine leaves out: the search limits `go depth/nodes/movetime` (limits.js). An error
// reaches the worker's error event; after "quit" or any end, the worker closes itself.
import createQuellark from './quellark-fallback.js';
import { MessageInput, runEngine } from './engine-host.js';
import { SearchLimits } from './limits.js';
import { wasmOptions } from './uci-worker-wasm.js';

const input = new MessageInput();
const encoder = new TextEncoder();
// Thrown outside every handler, so that it reaches the page's error event of this worker.
const raise = (message) => setTimeout(() => { throw new Error(`Quellark: ${message}`); });

const limits = new SearchLimits({
  toEngine: (text) => input.push(encoder.encode(text)),
  toPage: (line) => self.postMessage(line),
});

self.onmessage = ({ data }) => {
  if (typeof data !== 'string') return raise(`a command must be a string, not ${data === null ? 'null' : typeof data}`);
  limits.fromPage(data.endsWith('\n') ? data : `${data}\n`);
};

function start() {
  if (typeof WebAssembly !== 'object') return raise('this browser has no WebAssembly, which the engine needs');
  let options;
  try {
    options = wasmOptions();
  } catch (error) {
    return raise(error.message);
  }
  runEngine(createQuellark, {
    input,
    asyncify: true,
    print: (line) => limits.fromEngine(line),
    fail: raise,
    options,
  }).then((status) => {
    if (status !== null) self.close();
  });
}
start();
