// The engine as a plain worker, for pages written for other engines' workers: it starts by
// itself, takes every message as a command string and posts every output line as a string.
//
//   const engine = new Worker(url, { type: 'module' });
//   engine.onmessage = ({ data }) => console.log(data);
//   engine.postMessage('uci');
//
// It runs the fallback build, because a worker started this way gets no shared ring; stop reaches a
// search within about 10 ms. Between the page and the engine it adds what such pages expect and the
// engine leaves out, in this order from the page: what the protocol asks during a search
// (uci-protocol.js: isready answered, other commands held until the answer), playing strength
// (strength.js, the play page's levels) and the search limits `go depth/nodes/movetime`
// (limits.js). An engine that cannot start or fails (a missing .wasm, a page in its place) is
// reported twice: as an `info string Quellark: ...` line, which a page that shows the engine's
// lines shows, and in the worker's error event, which a page that watches for errors gets. A
// command that is not a string reaches the error event only. After "quit" or any end, the worker
// closes itself.
import createQuellark from './quellark-fallback.js';
import { MessageInput, runEngine } from './engine-host.js';
import { SearchLimits } from './limits.js';
import { Strength } from './strength.js';
import { UciProtocol } from './uci-protocol.js';
import { wasmOptions } from './uci-worker-wasm.js';

const input = new MessageInput();
const encoder = new TextEncoder();
// Thrown outside every handler, so that it reaches the page's error event of this worker.
const raise = (message) => setTimeout(() => { throw new Error(`Quellark: ${message}`); });
// The engine is gone: the page hears it as a line as well.
const failed = (message) => {
  limits.dispose();
  self.postMessage(`info string Quellark: ${message.replace(/\s+/g, ' ')}`);
  raise(message);
};

const limits = new SearchLimits({
  toEngine: (text) => input.push(encoder.encode(text)),
  toPage: (line) => strength.fromEngine(line),
});
const strength = new Strength({
  toEngine: (line) => limits.fromPage(`${line}\n`),
  toPage: (line) => protocol.fromEngine(line),
});
const protocol = new UciProtocol({
  toEngine: (line) => strength.fromPage(line),
  toPage: (line) => self.postMessage(line),
});

self.onmessage = ({ data }) => {
  if (typeof data !== 'string') return raise(`a command must be a string, not ${data === null ? 'null' : typeof data}`);
  // A message is one or more whole lines.
  const lines = data.split('\n');
  if (lines.at(-1) === '') lines.pop();
  for (const line of lines) protocol.fromPage(line);
};

async function start() {
  if (typeof WebAssembly !== 'object') return failed('this browser has no WebAssembly, which the engine needs');
  let options;
  try {
    options = await wasmOptions();
  } catch (error) {
    return failed(error.message);
  }
  const status = await runEngine(createQuellark, {
    input,
    asyncify: true,
    print: (line) => limits.fromEngine(line),
    fail: failed,
    options,
  });
  if (status !== null) self.close();
}
start();
