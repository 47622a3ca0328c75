#!/usr/bin/env node
// The WebAssembly engine as a UCI engine on standard input and output, for any chess interface
// or match runner: `npx quellark`, or `node .../bin/quellark.js` as the engine's command.
//
// The engine runs in a worker thread and reads its commands from the shared ring, as in a
// cross-origin isolated page; this main thread copies standard input into the ring and writes
// out the lines the engine posts. The end of input ends the engine, which exits with status 0.
// `quellark review ...` reviews games instead (quellark-review.js), with this script as its engine.
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';

import { runEngine } from '../engine/engine-host.js';
import { createRingBuffer, RingReader, RingWriter } from '../engine/ring.js';

const fail = (message) => {
  process.stderr.write(`quellark: ${message}\n`);
  process.exitCode = 1;
};

function main() {
  const buffer = createRingBuffer();
  const ring = new RingWriter(buffer);
  const worker = new Worker(new URL(import.meta.url), { workerData: { buffer } });
  let ended = false;
  const end = (status) => {
    if (ended) return;
    ended = true;
    if (status !== null) process.exitCode = status;
    ring.dispose();
    process.stdin.destroy();
    worker.terminate();
  };
  worker.on('message', (message) => {
    if (typeof message === 'string') process.stdout.write(`${message}\n`);
    else if (message.type === 'exit') end(message.status);
    else if (message.type === 'error') {
      fail(message.message);
      end(null);
    }
  });
  worker.on('error', (error) => {
    fail(`the engine thread failed: ${error.message}`);
    end(null);
  });
  // An interface that has gone away takes no more output: end as at the end of input.
  process.stdout.on('error', () => end(null));
  process.stdin.on('data', (chunk) => ring.write(chunk));
  process.stdin.on('end', () => ring.close());
}

async function engineThread({ buffer }) {
  const post = (message) => parentPort.postMessage(message);
  // The build is made for a Web Worker: it reads its own address from self.location, and gets
  // its wasm here as bytes instead of fetching it.
  globalThis.self ??= { location: { href: import.meta.url } };
  let createQuellark, wasmBinary;
  try {
    ({ default: createQuellark } = await import('../engine/quellark.js'));
    wasmBinary = await readFile(new URL('../engine/quellark.wasm', import.meta.url));
  } catch (error) {
    return post({ type: 'error', message: `the engine could not be loaded: ${error.message}` });
  }
  const status = await runEngine(createQuellark, {
    input: new RingReader(buffer),
    asyncify: false,
    print: post,
    fail: (message) => post({ type: 'error', message }),
    options: { wasmBinary },
  });
  if (status !== null) post({ type: 'exit', status });
}

if (!isMainThread) engineThread(workerData);
else if (process.argv[2] === 'review') {
  const { main: review } = await import('./quellark-review.js');
  process.exitCode = await review(process.argv.slice(3), { nodeEngine: fileURLToPath(import.meta.url) });
} else main();
