// Where the plain worker's engine gets its .wasm: the address after '#' in the worker's own URL
// when there is one (quellark-uci-worker.js#/assets/quellark-fallback.wasm; a relative address is
// taken from the worker script's), else the file beside the worker script. It is written as
// new URL('./file', import.meta.url) so that bundlers copy the file and put in its new address.
// The file is fetched and checked here (fetch-wasm.js), so that a missing file or a page in its
// place is named with its address and the server's answer. The single-file build replaces this
// module with one that holds the bytes themselves.
import { fetchWasm } from './fetch-wasm.js';

function wasmUrl() {
  const given = self.location.hash.slice(1);
  if (!given) return new URL('./quellark-fallback.wasm', import.meta.url).href;
  try {
    return new URL(given, self.location.href).href;
  } catch {
    throw new Error(`"${given}" after # in the worker's address is no address of the engine's .wasm ` +
      `(in a worker started from a blob, give a whole address such as https://host/quellark-fallback.wasm)`);
  }
}

// Resolves to the engine's options for its .wasm, or rejects with what went wrong.
export async function wasmOptions() {
  return { wasmBinary: await fetchWasm(wasmUrl()) };
}
