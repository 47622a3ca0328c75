// Runs one engine in a Web Worker (a module worker). The page's first message says which build
// to run and how commands arrive; from then on every output line is posted as it is written.
//   page -> worker: {type: 'start', mode: 'shared', buffer}   commands through the ring
//                   {type: 'start', mode: 'fallback', jspi}   commands as 'input'/'close' messages,
//                                                             to the JSPI build if `jspi`, else
//                                                             to the Asyncify build
//                   {type: 'input', bytes} / {type: 'close'}  (fallback only)
//   worker -> page: {type: 'started'}, {type: 'line', line}, {type: 'exit', status},
//                   {type: 'error', message}
import { MessageInput, hasJspi, runEngine } from './engine-host.js';
import { fetchWasm } from './fetch-wasm.js';
import { RingReader } from './ring.js';

// Written as `new URL('./file', import.meta.url)` so that bundlers copy the files and give their
// new addresses; the engine script is loaded as it stands, and gets its wasm as bytes.
const BUILDS = {
  shared: { script: new URL('./quellark.js', import.meta.url), wasm: new URL('./quellark.wasm', import.meta.url) },
  jspi: { script: new URL('./quellark-jspi.js', import.meta.url), wasm: new URL('./quellark-jspi.wasm', import.meta.url) },
  asyncify: { script: new URL('./quellark-fallback.js', import.meta.url), wasm: new URL('./quellark-fallback.wasm', import.meta.url) },
};

const post = (message) => self.postMessage(message);
const fail = (message) => post({ type: 'error', message });

async function start({ mode, buffer, jspi }) {
  if (typeof WebAssembly !== 'object') return fail('this browser has no WebAssembly, which the engine needs');
  let input;
  if (mode === 'shared') {
    if (!(buffer instanceof SharedArrayBuffer)) return fail("mode 'shared' needs a SharedArrayBuffer from the page");
    input = new RingReader(buffer);
  } else {
    if (jspi && !hasJspi()) return fail('the JSPI build needs a browser with WebAssembly.Suspending and WebAssembly.promising');
    input = new MessageInput();
    self.onmessage = ({ data }) => {
      if (data?.type === 'input') input.push(data.bytes);
      else if (data?.type === 'close') input.close();
    };
  }
  const name = mode === 'shared' ? 'shared' : jspi ? 'jspi' : 'asyncify';
  const build = BUILDS[name];
  // Both files at once; the wasm's failure names its address and the server's answer.
  const wasm = fetchWasm(build.wasm.href);
  wasm.catch(() => {}); // awaited below, unless the script fails first
  let createQuellark, wasmBinary;
  try {
    ({ default: createQuellark } = await import(/* webpackIgnore: true */ /* @vite-ignore */ build.script.href));
  } catch (error) {
    return fail(`the engine script ${build.script} could not be loaded: ${error.message}`);
  }
  try {
    wasmBinary = await wasm;
  } catch (error) {
    return fail(error.message);
  }
  const status = await runEngine(createQuellark, {
    input,
    asyncify: name === 'asyncify',
    jspi: name === 'jspi',
    print: (line) => post({ type: 'line', line }),
    fail,
    started: () => post({ type: 'started' }),
    options: { wasmBinary },
  });
  if (status !== null) post({ type: 'exit', status });
}

self.onmessage = ({ data }) => {
  if (data?.type !== 'start' || !['shared', 'fallback'].includes(data.mode)) return fail('the engine worker got no valid start message');
  start(data);
};
