// What every host of the engine shares: starting one build of the engine with its input and
// running it to its end. The host gives the input (the ring's reader, or MessageInput for the
// Asyncify build) and says where output lines and errors go.

// How long a search may run before the Asyncify build lets the event loop deliver a "stop".
const YIELD_INTERVAL_MS = 10;

// Commands as messages, for the Asyncify build: read() and yield() return promises.
export class MessageInput {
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

// Starts the engine made by `createQuellark` (a build's default export) and runs it until it
// exits; resolves to its exit status, or to null after reporting an error through `fail`.
// `asyncify` is true for the fallback build; `options` go to the build (locateFile, wasmBinary).
export async function runEngine(createQuellark, { input, asyncify, print, fail, started = () => {}, options = {} }) {
  let failed = false;
  const report = (message) => {
    if (failed) return;
    failed = true;
    fail(`the engine stopped with an error: ${message}`);
  };
  try {
    const engine = await createQuellark({
      ...options,
      quellarkInput: input,
      print,
      printErr: () => {},
      onAbort: (what) => report(what),
    });
    started();
    // Returns only when the engine has exited; with the ring it blocks this thread until then.
    return await engine.ccall('main', 'number', [], [], { async: asyncify });
  } catch (error) {
    report(error?.message ?? error);
    return null;
  }
}
