// Loads the pages of the scratch npm consumer (tests/package/npm-consumer, installed from the
// packed tarball and built by tests/package/check) in headless Chromium: the pages bundled by
// Vite, esbuild and webpack, each served with and without the isolation headers, start the
// engine in the mode that fits and get a bestmove; the plain worker bundled by Vite and webpack
// answers a go depth; the plain-worker page plays a move with string messages only. Usage: node tests/package/npm-consumer-check.mjs CONSUMER_DIR
import path from 'node:path';

import { launchBrowser } from '../web/browser.mjs';
import { startServer } from '../../web/serve.mjs';

const consumer = path.resolve(process.argv[2]);
const WAIT_MS = 120000; // only stops a hung page; start-up speed is not judged
const BESTMOVE = /^bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?$/;

const runs = [
  ['Vite bundle', 'dist-vite', '', true, 'shared'],
  ['Vite bundle', 'dist-vite', '', false, 'fallback'],
  ['esbuild bundle', 'dist-esbuild', '', true, 'shared'],
  ['esbuild bundle', 'dist-esbuild', '', false, 'fallback'],
  ['webpack bundle', 'dist-webpack', '', true, 'shared'],
  ['webpack bundle', 'dist-webpack', '', false, 'fallback'],
  ['Vite bundle of the plain worker', 'dist-vite-worker', '', true, null],
  ['Vite bundle of the plain worker', 'dist-vite-worker', '', false, null],
  ['webpack bundle of the plain worker', 'dist-webpack-worker', '', true, null],
  ['webpack bundle of the plain worker', 'dist-webpack-worker', '', false, null],
  ['plain worker', '.', 'plain.html', false, null],
];

const browser = await launchBrowser();
let failures = 0;
try {
  for (const [name, root, file, isolation, mode] of runs) {
    const title = `${name}, ${isolation ? 'with' : 'without'} isolation`;
    const server = await startServer({ root: path.join(consumer, root), isolation });
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('requestfailed', (request) => errors.push(`request failed: ${request.url()}`));
    page.on('response', (response) => { if (response.status() >= 400) errors.push(`${response.status()}: ${response.url()}`); });
    page.on('request', (request) => {
      if (!request.url().startsWith(server.url) && !request.url().startsWith('data:')) errors.push(`outside request: ${request.url()}`);
    });
    try {
      await page.goto(server.url + file);
      await page.waitForFunction(() => document.body.dataset.bestmove || document.body.dataset.error, { timeout: WAIT_MS });
      const shown = await page.evaluate(() => ({ ...document.body.dataset, log: document.getElementById('log').textContent }));
      console.log(`${title}: mode ${shown.mode ?? '-'}, ${shown.bestmove ?? shown.error}`);
      if (shown.error) throw new Error(shown.error);
      if (!BESTMOVE.test(shown.bestmove)) throw new Error(`not a bestmove line: ${shown.bestmove}`);
      if (!shown.log.includes('uciok')) throw new Error(`no uciok in:\n${shown.log}`);
      if (mode && shown.mode !== mode) throw new Error(`the engine should run in ${mode} mode`);
      if (errors.length) throw new Error(errors.join('; '));
    } catch (error) {
      failures++;
      console.log(`FAILED (${title}): ${error.message}`);
    } finally {
      await page.close();
      await server.close();
    }
  }
} finally {
  await browser.close();
}
process.exit(failures ? 1 : 0);
