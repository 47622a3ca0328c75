// The engine's worker thread under Node.js, for node/quellark-engine.js. It speaks the protocol
// of the page's worker (engine/quellark-worker.js): the first message says which build to run
// and how commands arrive; every output line is posted as it is written.
import { readFile } from 'node:fs/promises';
import { parentPort } from 'node:worker_threads';

import { MessageInput, runEngine } from '../engine/engine-host.js';
import { checkWasm } from '../engine/fetch-wasm.js';
import { RingReader } from '../engine/ring.js';

const BUILDS = {
  shared: { script: '../engine/quellark.js', wasm: new URL('../engine/quellark.wasm', import.meta.url) },
  fallback: { script: '../engine/quellark-fallback.js', wasm: new URL('../engine/quellark-fallback.wasm', import.meta.url) },
};

// Under Node.js a message port's round trip can come back before the main thread's messages are
// delivered, so the page's way of yielding held back a "stop" for seconds; an immediate runs
// after them.
class ThreadMessageInput extends MessageInput {
  async yield() {
    await new Promise((resolve) => setImmediate(resolve));
    this.lastYield = performance.now();
  }
}

const post = (message) => parentPort.postMessage(message);
const fail = (message) => post({ type: 'error', message });

async function start({ mode, buffer }) {
  let input;
  if (mode === 'shared') {
    input = new RingReader(buffer);
  } else {
    input = new ThreadMessageInput();
    parentPort.on('message', (data) => {
      if (data?.type === 'input') input.push(data.bytes);
      else if (data?.type === 'close') input.close();
    });
  }
  const build = BUILDS[mode];
  // The builds are made for a Web Worker: they read their own address from self.location, and
  // get their wasm here as bytes instead of fetching it.
  globalThis.self ??= { location: { href: import.meta.url } };
  let createQuellark, wasmBinary;
  try {
    ({ default: createQuellark } = await import(build.script));
    wasmBinary = await readFile(build.wasm);
  } catch (error) {
    return fail(`the engine could not be loaded: ${error.message}`);
  }
  try {
    checkWasm(wasmBinary, build.wasm.pathname);
  } catch (error) {
    return fail(error.message);
  }
  const status = await runEngine(createQuellark, {
    input,
    asyncify: mode === 'fallback',
    print: (line) => post({ type: 'line', line }),
    fail,
    started: () => post({ type: 'started' }),
    options: { wasmBinary },
  });
  if (status !== null) post({ type: 'exit', status });
}

parentPort.once('message', (data) => {
  if (data?.type !== 'start' || !(data.mode in BUILDS)) return fail('the engine thread got no valid start message');
  start(data);
});
