// Bundles the play page into a directory of the static site (default build/web): index.html,
// play.js and play.css, with chess.js, chessground and its piece images inside. The engine
// module stays a file of its own in engine/ next to them, loaded when the page starts. offline.js
// registers sw.js, the service worker that keeps the site's files, written last with their list.
// The strong reviewer's engine (the npm package stockfish, GPL-3.0) goes to stockfish/ with its
// licence, fetched by a browser only when a review with it is asked for.
//
//   node web/play/build.mjs [OUTDIR]
import * as esbuild from 'esbuild';
import { copyFile, mkdir, readdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeServiceWorker } from './precache.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = path.resolve(process.argv[2] ?? path.join(here, '../../build/web'));

// The sources import the module from its place in the tree, ../engine/; the site has it in
// engine/ beside the bundle.
const engineOutside = {
  name: 'engine-outside',
  setup(build) {
    build.onResolve({ filter: /^\.\.\/engine\// }, (args) => ({
      path: args.path.replace(/^\.\.\/engine\//, './engine/'),
      external: true,
    }));
  },
};

await mkdir(outDir, { recursive: true });
await esbuild.build({
  entryPoints: [
    { in: path.join(here, 'main.js'), out: 'play' },
    { in: path.join(here, 'style.css'), out: 'play' },
    { in: path.join(here, 'offline.js'), out: 'offline' },
  ],
  outdir: outDir,
  bundle: true,
  format: 'esm',
  minify: true,
  sourcemap: true,
  target: ['chrome100', 'firefox100', 'safari15'],
  plugins: [engineOutside],
  logLevel: 'warning',
});
await copyFile(path.join(here, 'index.html'), path.join(outDir, 'index.html'));
await copyFile(path.join(here, 'manifest.webmanifest'), path.join(outDir, 'manifest.webmanifest'));
await mkdir(path.join(outDir, 'icons'), { recursive: true });
for (const icon of (await readdir(path.join(here, 'icons'))).filter((name) => /\.(svg|png)$/.test(name))) {
  await copyFile(path.join(here, 'icons', icon), path.join(outDir, 'icons', icon));
}
const strongDir = path.join(outDir, 'stockfish');
const strongFrom = path.join(here, '../node_modules/stockfish');
await mkdir(strongDir, { recursive: true });
for (const [from, to] of [['bin/stockfish-19-lite-single.js'], ['bin/stockfish-19-lite-single.wasm'], ['Copying.txt', 'COPYING.txt']]) {
  await copyFile(path.join(strongFrom, from), path.join(strongDir, to ?? path.basename(from)));
}
await writeServiceWorker(outDir);
console.log(`play page: ${path.relative(process.cwd(), outDir) || '.'}/index.html`);
