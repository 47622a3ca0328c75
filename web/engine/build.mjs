// Bundles the plain worker into a directory of the static site (default build/web/engine), beside
// the engine's files: quellark-uci-worker.js, a module worker that loads quellark-fallback.wasm
// from beside itself (or from the address after '#' in its URL), and quellark-uci-worker-single.js,
// one classic script with the .wasm inside, for a CDN, a blob worker and importScripts(). The
// search limits module, which the embedding module imports beside it, is bundled there too: it
// reads the engine's lines with the chess core's parser (web/chess/uci-lines.js), which the site
// and the npm package would otherwise have to ship in a folder of their own.
//
//   node web/engine/build.mjs [OUTDIR]
import * as esbuild from 'esbuild';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const wasmDir = path.join(here, '../../build/wasm');
const outDir = path.resolve(process.argv[2] ?? path.join(here, '../../build/web/engine'));

// The engine's script is a product of the wasm build, not a source beside this file.
const engineBuild = {
  name: 'engine-build',
  setup(build) {
    build.onResolve({ filter: /^\.\/quellark-fallback\.js$/ }, () => ({ path: path.join(wasmDir, 'quellark-fallback.js') }));
  },
};

// The .wasm as base64 in place of the module that locates the file.
const wasm = await readFile(path.join(wasmDir, 'quellark-fallback.wasm'));
const wasmInside = {
  name: 'wasm-inside',
  setup(build) {
    build.onResolve({ filter: /^\.\/uci-worker-wasm\.js$/ }, () => ({ path: 'uci-worker-wasm', namespace: 'wasm-inside' }));
    build.onLoad({ filter: /.*/, namespace: 'wasm-inside' }, () => ({
      contents: `const bytes = Uint8Array.from(atob(${JSON.stringify(wasm.toString('base64'))}), (c) => c.charCodeAt(0));
export async function wasmOptions() { return { wasmBinary: bytes, locateFile: (file) => file }; }`,
    }));
  },
};

const common = {
  entryPoints: [path.join(here, 'quellark-uci-worker.js')],
  bundle: true,
  minify: true,
  target: ['chrome100', 'firefox100', 'safari15'],
  logLevel: 'warning',
};
await esbuild.build({ ...common, format: 'esm', outfile: path.join(outDir, 'quellark-uci-worker.js'), plugins: [engineBuild] });
// A classic script has no import.meta; with the .wasm inside, the engine's script only names its
// own directory with it.
await esbuild.build({
  ...common,
  format: 'iife',
  outfile: path.join(outDir, 'quellark-uci-worker-single.js'),
  define: { 'import.meta.url': 'self.location.href' },
  plugins: [engineBuild, wasmInside],
});
await esbuild.build({
  entryPoints: [path.join(here, 'limits.js')],
  bundle: true,
  format: 'esm',
  target: common.target,
  logLevel: common.logLevel,
  outfile: path.join(outDir, 'limits.js'),
});
console.log(`plain worker: ${path.relative(process.cwd(), outDir) || '.'}/quellark-uci-worker.js and quellark-uci-worker-single.js`);
