// Where the plain worker's engine gets its .wasm: the address after '#' in the worker's own URL
// when there is one (quellark-uci-worker.js#/assets/quellark-fallback.wasm; a relative address is
// taken from the worker script's), else the file beside the worker script. It is written as
// new URL('./file', import.meta.url) so that bundlers copy the file and put in its new address.
// The single-file build replaces this module with one that holds the bytes themselves.
export function wasmOptions() {
  const given = self.location.hash.slice(1);
  if (!given) return { locateFile: () => new URL('./quellark-fallback.wasm', import.meta.url).href };
  let url;
  try {
    url = new URL(given, self.location.href);
  } catch {
    throw new Error(`"${given}" after # in the worker's address is no address of the engine's .wasm ` +
      `(in a worker started from a blob, give a whole address such as https://host/quellark-fallback.wasm)`);
  }
  return { locateFile: () => url.href };
}
