// Runs one engine in a Web Worker (a module worker). The page's first message says which build
// to run and how commands arrive; from then on every output line is posted as it is written.
//   page -> worker: {type: 'start', mode: 'shared', buffer}   commands through the ring
//                   {type: 'start', mode: 'fallback'}         commands as 'input'/'close' messages
//                   {type: 'input', bytes} / {type: 'close'}  (fallback only)
//   worker -> page: {type: 'started'}, {type: 'line', line}, {type: 'exit', status},
//                   {type: 'error', message}
import { RingReader } from './ring.js';

const BUILDS = { shared: './quellark.js', fallback: './quellark-fallback.js' };
// How long a search may run before the fallback lets the event loop deliver a "stop".
const YIELD_INTERVAL_MS = 10;

const post = (message) => self.postMessage(message);
const fail = (message) => post({ type: 'error', message });

// Commands as worker messages, for the Asyncify build: read() and yield() return promises.
class MessageInput {
  constructor() {
    this.chunks = [];
    this.closed = false;
    this.wake = null;
    this.lastYield = performance.now();
    // A message port round trip lets queued messages in without a timer's minimum delay.
    this.channel = new MessageChannel();
    this.resumeYield = null;
    this.channel.port1.onmessage = () => this.resumeYield?.();
  }

  push(bytes) {
    if (bytes.length) this.chunks.push(bytes);
    this.wake?.();
  }

  close() {
    this.closed = true;
    this.wake?.();
  }

  waiting() {
    return this.chunks.length > 0 || this.closed;
  }

  async read(view) {
    while (!this.chunks.length && !this.closed) await new Promise((resolve) => (this.wake = resolve));
    this.wake = null;
    this.lastYield = performance.now();
    let count = 0;
    while (this.chunks.length && count < view.length) {
      const chunk = this.chunks[0];
      const taken = Math.min(chunk.length, view.length - count);
      view.set(chunk.subarray(0, taken), count);
      count += taken;
      if (taken === chunk.length) this.chunks.shift();
      else this.chunks[0] = chunk.subarray(taken);
    }
    return count;
  }

  yieldDue() {
    return performance.now() - this.lastYield >= YIELD_INTERVAL_MS;
  }

  async yield() {
    await new Promise((resolve) => {
      this.resumeYield = resolve;
      this.channel.port2.postMessage(0);
    });
    this.resumeYield = null;
    this.lastYield = performance.now();
  }
}

async function start({ mode, buffer }) {
  if (typeof WebAssembly !== 'object') return fail('this browser has no WebAssembly, which the engine needs');
  let input;
  if (mode === 'shared') {
    if (!(buffer instanceof SharedArrayBuffer)) return fail("mode 'shared' needs a SharedArrayBuffer from the page");
    input = new RingReader(buffer);
  } else {
    input = new MessageInput();
    self.onmessage = ({ data }) => {
      if (data?.type === 'input') input.push(data.bytes);
      else if (data?.type === 'close') input.close();
    };
  }
  let createQuellark;
  try {
    ({ default: createQuellark } = await import(BUILDS[mode]));
  } catch (error) {
    return fail(`the engine script ${new URL(BUILDS[mode], import.meta.url)} could not be loaded: ${error.message}`);
  }
  let failed = false;
  const options = {
    quellarkInput: input,
    print: (line) => post({ type: 'line', line }),
    printErr: () => {},
    onAbort: (what) => {
      failed = true;
      fail(`the engine stopped with an error: ${what}`);
    },
  };
  try {
    const engine = await createQuellark(options);
    post({ type: 'started' });
    // Returns only when the engine has exited; in shared mode it blocks this worker until then.
    const status = await engine.ccall('main', 'number', [], [], { async: mode === 'fallback' });
    post({ type: 'exit', status });
  } catch (error) {
    if (!failed) fail(`the engine stopped with an error: ${error?.message ?? error}`);
  }
}

self.onmessage = ({ data }) => {
  if (data?.type !== 'start' || !(data.mode in BUILDS)) return fail('the engine worker got no valid start message');
  start(data);
};
