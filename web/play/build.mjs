// Bundles the play page into a directory of the static site (default build/web): index.html,
// play.js and play.css, with chess.js, chessground and its piece images inside. The engine
// module stays a file of its own in engine/ next to them, loaded when the page starts.
//
//   node web/play/build.mjs [OUTDIR]
import * as esbuild from 'esbuild';
import { copyFile, mkdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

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
    { in: path.join(here, 'app.js'), out: 'play' },
    { in: path.join(here, 'style.css'), out: 'play' },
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
console.log(`play page: ${path.relative(process.cwd(), outDir) || '.'}/index.html`);
