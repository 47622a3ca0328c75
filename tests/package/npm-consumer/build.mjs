// Builds the consumer's pages for production with one bundler, each with nothing but the
// configuration that the package's README asks for, into OUTDIR:
//   index.html              the module (main.js)
//   worker-bundled.html     the plain worker, bundled with the page (worker-bundled.js); Vite
//                           and webpack only, as Rollup leaves a worker's address alone
//   worker-own-bundle.html  Rollup: the plain worker bundled as an entry of its own
//   worker-copied.html      the plain worker, copied into engine/ (worker-by-address.js)
// Usage: node build.mjs vite6|vite8|webpack|rollup OUTDIR
import { cp, mkdir } from 'node:fs/promises';
import path from 'node:path';

// Each page's script, by the name a bundler gives its output.
const PAGES = { main: 'index.html', 'worker-bundled': 'worker-bundled.html', 'worker-by-address': 'worker-copied.html' };
const ROLLUP_PAGES = { main: 'index.html', 'worker-by-address': ['worker-copied.html', 'worker-own-bundle.html'] };
const ENGINE_FILES = 'node_modules/quellark/engine';
const [bundler, outArgument] = process.argv.slice(2);
const outDir = path.resolve(outArgument ?? '');

async function vite(name) {
  const { build } = await import(name);
  await build({
    configFile: false,
    logLevel: 'warn',
    build: { outDir, emptyOutDir: true, rollupOptions: { input: Object.values(PAGES) } },
  });
}

async function webpack() {
  const { default: webpack } = await import('webpack');
  const entry = Object.fromEntries(Object.keys(PAGES).map((name) => [name, `./${name}.js`]));
  const stats = await new Promise((resolve, reject) => {
    webpack({ mode: 'production', entry, output: { path: outDir } }, (error, result) => (error ? reject(error) : resolve(result)));
  });
  if (stats.hasErrors() || stats.hasWarnings()) throw new Error(stats.toString({ all: false, errors: true, warnings: true }));
  await copyPages(PAGES);
}

// Rollup bundles the pages, and the plain worker as an entry of its own; the addresses that
// name the engine's files stay as they are, so the files go beside the bundles.
async function rollup() {
  const { rollup } = await import('rollup');
  const { nodeResolve } = await import('@rollup/plugin-node-resolve');
  const onwarn = (warning) => { throw new Error(`rollup: ${warning.message}`); };
  const bundles = [
    [{ input: Object.keys(ROLLUP_PAGES).map((name) => `${name}.js`) }, { dir: outDir, format: 'es' }],
    [{ input: 'quellark/worker' }, { file: path.join(outDir, 'quellark-uci-worker.js'), format: 'es' }],
  ];
  for (const [input, output] of bundles) {
    const bundle = await rollup({ ...input, plugins: [nodeResolve({ browser: true })], onwarn });
    await bundle.write(output);
    await bundle.close();
  }
  // Beside the bundles, without the worker that Rollup made.
  await cp(ENGINE_FILES, outDir, { recursive: true, force: false });
  await copyPages(ROLLUP_PAGES);
}

async function copyPages(pages) {
  for (const page of Object.values(pages).flat()) await cp(page, path.join(outDir, page));
}

const BUNDLERS = { vite6: () => vite('vite'), vite8: () => vite('vite8'), webpack, rollup };
if (!BUNDLERS[bundler] || !outArgument) {
  console.error(`usage: node build.mjs ${Object.keys(BUNDLERS).join('|')} OUTDIR`);
  process.exit(2);
}
await mkdir(outDir, { recursive: true });
await BUNDLERS[bundler]();
// The plain worker copied, as its README says: the package's engine folder, served.
await cp(ENGINE_FILES, path.join(outDir, 'engine'), { recursive: true });
