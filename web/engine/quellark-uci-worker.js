// The engine as a plain worker, for pages written for other engines' workers: it starts by
// itself, takes every message as a command string and posts every output line as a string.
//
//   const engine = new Worker(url);
//   engine.onmessage = ({ data }) => console.log(data);
//   engine.postMessage('uci');
//
// It runs the fallback build, because a worker started this way gets no shared ring; stop reaches
// a search within about 10 ms. An error reaches the worker's error event; after "quit" or any
// end, the worker closes itself.
import createQuellark from './quellark-fallback.js';
import { MessageInput, runEngine } from './engine-host.js';

const input = new MessageInput();
const encoder = new TextEncoder();
// Thrown outside every handler, so that it reaches the page's error event of this worker.
const raise = (message) => setTimeout(() => { throw new Error(`Quellark: ${message}`); });

self.onmessage = ({ data }) => {
  if (typeof data !== 'string') return raise(`a command must be a string, not ${data === null ? 'null' : typeof data}`);
  input.push(encoder.encode(data.endsWith('\n') ? data : `${data}\n`));
};

if (typeof WebAssembly !== 'object') {
  raise('this browser has no WebAssembly, which the engine needs');
} else {
  runEngine(createQuellark, {
    input,
    asyncify: true,
    print: (line) => self.postMessage(line),
    fail: raise,
    options: { locateFile: () => new URL('./quellark-fallback.wasm', import.meta.url).href },
  }).then((status) => {
    if (status !== null) self.close();
  });
}
