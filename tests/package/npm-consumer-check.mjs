// Loads the pages of the scratch npm consumer (tests/package/npm-consumer, installed from the
// packed tarball and built by tests/package/check) in headless Chromium, each served with and
// without the isolation headers: the production builds of Vite 6, Vite 8, webpack 5 and Rollup
// (build.mjs), each with the module, the plain worker bundled and the plain worker copied, and
// the module bundled by esbuild. Every page gets "uciok" and a bestmove, the module's in the mode
// that fits, and asks nothing of another host; the plain-worker page with nothing but strings,
// served from the project itself, plays a move too. Usage: node tests/package/npm-consumer-check.mjs CONSUMER_DIR
import path from 'node:path';

import { launchBrowser } from '../web/browser.mjs';
import { startServer } from '../../web/serve.mjs';

const consumer = path.resolve(process.argv[2]);
const WAIT_MS = 120000; // only stops a hung page; start-up speed is not judged
const BESTMOVE = /^bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?$/;

// [what, folder served, page, whether it runs the module]
const MATRIX = [];
for (const bundler of ['vite6', 'vite8', 'webpack', 'rollup']) {
  const bundled = bundler === 'rollup' ? 'worker-own-bundle.html' : 'worker-bundled.html';
  MATRIX.push(
    [`${bundler}, the module`, `dist-${bundler}`, 'index.html', true],
    [`${bundler}, the plain worker bundled`, `dist-${bundler}`, bundled, false],
    [`${bundler}, the plain worker copied`, `dist-${bundler}`, 'worker-copied.html', false],
  );
}
const PAGES = [
  ...MATRIX,
  ['esbuild, the module', 'dist-esbuild', 'index.html', true],
  ['the plain worker from node_modules, strings only', '.', 'plain.html', false],
];

// Loads one page and resolves to what went wrong, or null.
async function check(browser, server, page, module, isolation) {
  const tab = await browser.newPage();
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  tab.on('requestfailed', (request) => errors.push(`request failed: ${request.url()}`));
  tab.on('response', (response) => { if (response.status() >= 400) errors.push(`${response.status()}: ${response.url()}`); });
  tab.on('request', (request) => {
    if (!request.url().startsWith(server.url) && !request.url().startsWith('data:')) errors.push(`outside request: ${request.url()}`);
  });
  try {
    await tab.goto(server.url + page);
    await tab.waitForFunction(() => document.body.dataset.bestmove || document.body.dataset.error, { timeout: WAIT_MS });
    const shown = await tab.evaluate(() => ({ ...document.body.dataset, log: document.getElementById('log').textContent }));
    if (shown.error) return `${shown.error}${errors.length ? ` (${errors.join('; ')})` : ''}`;
    if (!BESTMOVE.test(shown.bestmove)) return `not a bestmove line: ${shown.bestmove}`;
    if (!shown.log.split('\n').includes('uciok')) return `no uciok in:\n${shown.log}`;
    const mode = isolation ? 'shared' : 'fallback';
    if (module && shown.mode !== mode) return `the module runs in ${shown.mode} mode, not ${mode}`;
    if (errors.length) return errors.join('; ');
    return null;
  } catch (error) {
    return `${error.message}${errors.length ? ` (${errors.join('; ')})` : ''}`;
  } finally {
    await tab.close();
  }
}

const browser = await launchBrowser();
let failures = 0;
try {
  for (const isolation of [true, false]) {
    const servers = new Map();
    const serve = (root) => {
      if (!servers.has(root)) servers.set(root, startServer({ root: path.join(consumer, root), isolation }));
      return servers.get(root);
    };
    try {
      // A few pages at a time: each waits mostly for its engine's start and search.
      const outcomes = [];
      for (let at = 0; at < PAGES.length; at += 4) {
        outcomes.push(...await Promise.all(PAGES.slice(at, at + 4).map(async ([what, root, page, module]) =>
          [what, await check(browser, await serve(root), page, module, isolation)])));
      }
      for (const [what, failure] of outcomes) {
        const title = `${what}, ${isolation ? 'with' : 'without'} isolation`;
        if (failure) failures++;
        console.log(failure ? `FAILED (${title}): ${failure}` : `${title}: uciok and a bestmove`);
      }
    } finally {
      for (const server of servers.values()) await (await server).close();
    }
  }
} finally {
  await browser.close();
}
process.exit(failures ? 1 : 0);
