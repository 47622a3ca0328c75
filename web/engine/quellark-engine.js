// Embeds the engine in a page: one Web Worker per engine, UCI lines in and out.
//
//   const engine = new QuellarkEngine({ onLine: (line) => console.log(line) });
//   await engine.ready;
//   engine.send('position startpos moves e2e4');
//   engine.send('go wtime 60000 btime 60000');
//
// Two modes. 'shared' hands the worker a SharedArrayBuffer ring, so a "stop" reaches a running
// search within a poll; it needs a cross-origin isolated page. 'fallback' posts commands as
// messages to a build that looks at its messages every 10 ms of search, and works on any page: in
// a browser with JavaScript Promise Integration (WebAssembly.Suspending) a build that the browser
// suspends at its input, about as fast as the shared one; elsewhere an Asyncify build, somewhat
// slower. 'auto' (the default) takes 'shared' where it can. Under Node.js the package's
// node/quellark-engine.js gives this class a worker thread in place of the Worker.
//
// `limits: true` adds what the engine itself leaves out: `go depth/nodes/movetime` (limits.js).
// Off by default, so that the module is the engine as it stands.
import { hasJspi } from './engine-host.js';
import { createRingBuffer, RingWriter } from './ring.js';
import { SearchLimits } from './limits.js';

const MODES = ['auto', 'shared', 'fallback'];

function pickMode(requested) {
  const isolated = globalThis.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function';
  if (requested === 'shared') {
    if (!isolated) {
      throw new Error("mode 'shared' needs a cross-origin isolated page: serve it with the headers " +
        "'Cross-Origin-Opener-Policy: same-origin' and 'Cross-Origin-Embedder-Policy: require-corp', " +
        "or ask for mode 'auto'");
    }
    return { mode: 'shared', reason: 'shared mode was asked for, and the page is cross-origin isolated' };
  }
  if (requested === 'auto' && isolated) return { mode: 'shared', reason: 'the page is cross-origin isolated, so commands go through shared memory' };
  const why = requested === 'fallback' ? 'fallback mode was asked for'
    : 'the page is not cross-origin isolated (no COOP/COEP headers), so shared memory is not available';
  // The worker's build for it: the one the browser suspends where it can, else the Asyncify one.
  return hasJspi()
    ? { mode: 'fallback', build: 'jspi', reason: `${why}; the browser suspends the engine at its input (JSPI)` }
    : { mode: 'fallback', build: 'asyncify', reason: `${why}; the browser cannot suspend WebAssembly (no JSPI), so the engine is its Asyncify build` };
}

// How a page starts the engine's worker. onMessage gets each message the worker posts; onError a
// description of a worker that could not start.
const browserHost = {
  pickMode,
  startWorker(workerUrl, { onMessage, onError }) {
    // Written out in full, as bundlers recognise a worker and bundle it with its files; the
    // only such address in this module, or a bundler would copy the worker once more unbundled.
    const worker = workerUrl
      ? new Worker(workerUrl, { type: 'module' })
      : new Worker(new URL('./quellark-worker.js', import.meta.url), { type: 'module' });
    worker.onmessage = ({ data }) => onMessage(data);
    // A worker script that is missing or does not parse reports here, without any detail.
    worker.onerror = (event) => {
      event.preventDefault?.();
      onError(`the engine worker ${workerUrl ?? 'quellark-worker.js'} could not be started` +
        (event.message ? `: ${event.message}` : ' (missing or broken script)'));
    };
    return worker;
  },
};

export class QuellarkEngine {
  #worker = null;
  #ring = null;
  #encoder = new TextEncoder();
  #state = 'starting'; // 'starting' | 'running' | 'ended'
  #onLine;
  #onError;
  #onExit;
  #settle;
  #limits = null;

  // `host` is how the worker is started and the mode picked: a page's Worker by default.
  constructor({ onLine = () => {}, onError = () => {}, onExit = () => {}, mode = 'auto', workerUrl, limits = false } = {}, host = browserHost) {
    this.#onLine = onLine;
    if (limits) this.#limits = new SearchLimits({ toEngine: (text) => this.#write(text), toPage: (line) => this.#onLine(line) });
    this.#onError = onError;
    this.#onExit = onExit;
    let resolveReady, rejectReady;
    this.ready = new Promise((resolve, reject) => {
      resolveReady = resolve;
      rejectReady = reject;
    });
    // Nobody need await `ready` for an error to reach onError.
    this.ready.catch(() => {});
    this.#settle = { resolve: resolveReady, reject: rejectReady };

    try {
      if (!MODES.includes(mode)) throw new Error(`unknown engine mode '${mode}' (use ${MODES.join(', ')})`);
      const picked = host.pickMode(mode);
      this.mode = picked.mode;
      this.modeReason = picked.reason;
      // Which build runs: 'shared', or in the fallback mode 'jspi' (full speed) or 'asyncify'.
      this.build = picked.build ?? (picked.mode === 'shared' ? 'shared' : 'asyncify');
      if (typeof WebAssembly !== 'object') throw new Error('this browser has no WebAssembly, which the engine needs');
      this.#worker = host.startWorker(workerUrl, {
        onMessage: (message) => this.#receive(message),
        onError: (message) => this.#fail(message),
      });
      if (this.mode === 'shared') {
        const buffer = createRingBuffer();
        this.#ring = new RingWriter(buffer);
        this.#worker.postMessage({ type: 'start', mode: 'shared', buffer });
      } else {
        this.#worker.postMessage({ type: 'start', mode: 'fallback', jspi: this.build === 'jspi' });
      }
    } catch (error) {
      this.mode ??= null;
      this.modeReason ??= null;
      this.build ??= null;
      // Reported after the constructor returns, so the caller's handlers see it like any other.
      queueMicrotask(() => this.#fail(error.message));
    }
  }

  // True from construction until the engine has exited, failed or been terminated.
  get running() {
    return this.#state !== 'ended';
  }

  // Sends one command line; the newline is added.
  send(line) {
    this.sendText(`${line}\n`);
  }

  // Sends text as it stands, for lines that arrive in pieces.
  sendText(text) {
    if (this.#state === 'ended') throw new Error('the engine is not running');
    if (this.#limits) this.#limits.fromPage(String(text));
    else this.#write(String(text));
  }

  #write(text) {
    if (this.#state === 'ended' || !text) return;
    const bytes = this.#encoder.encode(text);
    if (this.#ring) this.#ring.write(bytes);
    else this.#worker?.postMessage({ type: 'input', bytes }, [bytes.buffer]);
  }

  // Ends the engine's input, as closing a pipe does: the engine finishes what it does and exits.
  closeInput() {
    if (this.#state === 'ended') return;
    // A last line without its newline is still a command, as at the end of a pipe.
    if (this.#limits) this.#write(this.#limits.end());
    if (this.#ring) this.#ring.close();
    else this.#worker?.postMessage({ type: 'close' });
  }

  // Ends the worker at once, even in the middle of a search.
  terminate() {
    this.#end();
    // Whoever awaits `ready` learns that it will not come (no-op once it has).
    this.#settle.reject(new Error('Quellark: the engine was terminated before it started'));
  }

  #receive(message) {
    switch (message?.type) {
      case 'started':
        if (this.#state === 'starting') this.#state = 'running';
        this.#settle.resolve();
        break;
      case 'line':
        if (this.#limits) this.#limits.fromEngine(message.line);
        else this.#onLine(message.line);
        break;
      case 'exit':
        this.#end();
        this.#settle.reject(new Error(`the engine exited with status ${message.status} before it started`));
        this.#onExit(message.status);
        break;
      case 'error':
        this.#fail(message.message);
        break;
    }
  }

  #fail(message) {
    if (this.#state === 'ended') return;
    this.#end();
    const error = new Error(`Quellark: ${message}`);
    this.#settle.reject(error);
    this.#onError(error);
  }

  #end() {
    this.#state = 'ended';
    this.#limits?.dispose();
    // A worker in shared mode does not return to its event loop by itself, and a browser ends
    // such a worker only after a grace period: the abandoned ring makes it return at once.
    this.#ring?.abandon();
    this.#worker?.terminate();
  }
}
