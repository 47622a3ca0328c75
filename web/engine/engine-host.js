// What every host of the engine shares: starting one build of the engine with its input and
// running it to its end. The host gives the input (the ring's reader, or MessageInput for the
// JSPI and Asyncify builds) and says where output lines and errors go.

// How long a search may run before a build with message input lets the event loop deliver a
// "stop".
const YIELD_INTERVAL_MS = 10;

// Commands as messages, for the JSPI and Asyncify builds: read() and yield() return promises.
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

// True where the browser can suspend WebAssembly at a promise (JavaScript Promise Integration).
export const hasJspi = () => typeof WebAssembly === 'object' &&
  typeof WebAssembly.Suspending === 'function' && typeof WebAssembly.promising === 'function';

// The JSPI build's imports whose JavaScript returns a promise.
const SUSPENDING_IMPORTS = ['web_read', 'web_yield'];

// Instantiates the JSPI build from `bytes` in place of its script's own loader: its input imports
// become suspending ones, which pause the program's whole stack until their promise settles, and
// main a promising export, which returns a promise of its exit status. The build keeps its import
// and export names, so they are looked up by name; `report` gets a failure.
function instantiateJspi(bytes, report) {
  return (imports, receiveInstance) => {
    const env = { ...imports.env };
    (async () => {
      const missing = SUSPENDING_IMPORTS.filter((name) => typeof env[name] !== 'function');
      if (missing.length) throw new Error(`the JSPI build has no import ${missing.join(', ')}`);
      for (const name of SUSPENDING_IMPORTS) env[name] = new WebAssembly.Suspending(env[name]);
      const { instance } = await WebAssembly.instantiate(bytes, { ...imports, env });
      if (typeof instance.exports.main !== 'function') throw new Error('the JSPI build exports no main');
      receiveInstance({ exports: { ...instance.exports, main: WebAssembly.promising(instance.exports.main) } });
    })().catch((error) => report(error?.message ?? error));
    return {};
  };
}

// Starts the engine made by `createQuellark` (a build's default export) and runs it until it
// exits; resolves to its exit status, or to null after reporting an error through `fail`.
// `asyncify` is true for the Asyncify build, `jspi` for the JSPI build; `options` go to the build
// (locateFile, wasmBinary, which the JSPI build needs).
export async function runEngine(createQuellark, { input, asyncify = false, jspi = false, print, fail, started = () => {}, options = {} }) {
  let failed = false;
  let reportLoad;
  const loadFailed = new Promise((resolve) => (reportLoad = resolve));
  const report = (message) => {
    if (failed) return;
    failed = true;
    fail(`the engine stopped with an error: ${message}`);
  };
  try {
    const loader = jspi ? { instantiateWasm: instantiateJspi(options.wasmBinary, reportLoad) } : {};
    const engine = await Promise.race([createQuellark({
      ...options,
      ...loader,
      quellarkInput: input,
      print,
      printErr: () => {},
      onAbort: (what) => report(what),
    }), loadFailed.then((message) => { throw new Error(message); })]);
    started();
    // Returns only when the engine has exited; with the ring it blocks this thread until then.
    // The JSPI build's main returns a promise by itself.
    return await engine.ccall('main', 'number', [], [], { async: asyncify });
  } catch (error) {
    report(error?.message ?? error);
    return null;
  }
}
