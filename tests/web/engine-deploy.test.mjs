// Where the plain worker can be served from: its .wasm elsewhere, named after '#' in its URL; the
// single file (the .wasm inside) as a classic worker, and from a blob worker that importScripts()
// it from a second origin, as from a CDN. Two local servers on different ports are the two
// origins. A .wasm that is missing, or an HTML page in its place, is named to the page with the
// server's answer. Needs the site from scripts/build-web.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, cpSync, mkdirSync, mkdtempSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { SITE, assertSiteBuilt, launchBrowser, test } from './browser.mjs';
import { WAIT_MS, exchange, startWorker } from './plain-worker.mjs';
import { startServer } from '../../web/serve.mjs';

assertSiteBuilt();

const POSITION = 'position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -';
const SINGLE = 'quellark-uci-worker-single.js';

let browser, scratch, moved, paged, cdn, site;
before(async () => {
  browser = await launchBrowser();
  scratch = mkdtempSync(path.join(tmpdir(), 'quellark-deploy-'));
  // A copy of the site whose .wasm went to /assets/, as a bundler's output puts it.
  const movedRoot = path.join(scratch, 'moved');
  cpSync(SITE, movedRoot, { recursive: true });
  mkdirSync(path.join(movedRoot, 'assets'));
  renameSync(path.join(movedRoot, 'engine/quellark-fallback.wasm'), path.join(movedRoot, 'assets/quellark-fallback.wasm'));
  moved = await startServer({ root: movedRoot, isolation: false });
  // A copy whose .wasm is an HTML page, as a host's page for a file it does not have.
  const pagedRoot = path.join(scratch, 'paged');
  cpSync(SITE, pagedRoot, { recursive: true });
  writeFileSync(path.join(pagedRoot, 'engine/quellark-fallback.wasm'), '<!doctype html>\n<html><body>Page not found</body></html>\n');
  paged = await startServer({ root: pagedRoot, isolation: false });
  // The second origin holds nothing but the single file.
  const cdnRoot = path.join(scratch, 'cdn');
  mkdirSync(cdnRoot);
  copyFileSync(path.join(SITE, 'engine', SINGLE), path.join(cdnRoot, SINGLE));
  cdn = await startServer({ root: cdnRoot, isolation: false });
  site = await startServer({ root: SITE, isolation: false });
});
after(async () => {
  await browser?.close();
  await Promise.all([moved, paged, cdn, site].map((server) => server?.close()));
  rmSync(scratch, { recursive: true, force: true });
});

// Opens a page of `server`, starts the worker there as `start` says and plays one search.
async function play(server, start, pagePath = 'engine/') {
  const page = await browser.newPage();
  try {
    await page.goto(`${server.url}${pagePath}`);
    await start(page);
    const handshake = await exchange(page, ['uci'], /^uciok$/);
    const search = await exchange(page, [POSITION, 'go depth 2']);
    // The errors are the worker's since it started.
    return { handshake: handshake.lines, search: search.lines, errors: search.errors };
  } finally {
    await page.close();
  }
}

const PLAYED = { handshake: ['id name Quellark 1.0 QZ', 'id author Dorvanek', 'uciok'], bestmove: 'bestmove d1d8' };

function assertPlayed(result) {
  assert.deepEqual(result.errors, []);
  assert.deepEqual(result.handshake.slice(0, 2), PLAYED.handshake.slice(0, 2));
  assert.equal(result.handshake.at(-1), 'uciok');
  assert.equal(result.search.at(-1), PLAYED.bestmove);
}

test('the .wasm named after # in the worker\'s URL, from the root or relative to the worker', async () => {
  for (const address of ['/assets/quellark-fallback.wasm', '../assets/quellark-fallback.wasm', `${moved.url}assets/quellark-fallback.wasm`]) {
    assertPlayed(await play(moved, (page) => startWorker(page, `/engine/quellark-uci-worker.js#${address}`)));
  }
});

// Starts the worker at `url` on a page of `server` and posts `uci` to an engine that cannot start:
// resolves to its lines and error events once both its info string and an error have come.
async function failToStart(server, url) {
  const page = await browser.newPage();
  try {
    await page.goto(`${server.url}engine/`);
    await startWorker(page, url);
    return await page.evaluate(async (waitMs) => {
      window.worker.postMessage('uci');
      const reported = () => window.workerErrors.length && window.received.some(({ line }) => line.startsWith('info string'));
      for (const begun = performance.now(); !reported() && performance.now() - begun < waitMs;) {
        await new Promise((resolve) => setTimeout(resolve, 2));
      }
      return { lines: window.received.map(({ line }) => line), errors: window.workerErrors };
    }, WAIT_MS);
  } finally {
    await page.close();
  }
}

const ADDRESS = String.raw`http://127\.0\.0\.1:\d+`;
const wasmFailures = [
  ['without the #, the .wasm missing beside the worker', () => moved, '/engine/quellark-uci-worker.js',
    String.raw`wasm file ${ADDRESS}/engine/quellark-fallback\.wasm could not be loaded \(HTTP 404 Not Found, text/plain`],
  ['the .wasm named after # missing', () => moved, '/engine/quellark-uci-worker.js#/nowhere/quellark-fallback.wasm',
    String.raw`wasm file ${ADDRESS}/nowhere/quellark-fallback\.wasm could not be loaded \(HTTP 404 Not Found`],
  ['an HTML page in place of the .wasm', () => paged, '/engine/quellark-uci-worker.js',
    String.raw`wasm file ${ADDRESS}/engine/quellark-fallback\.wasm is an HTML page \(HTTP 200 OK, application/wasm\), not WebAssembly: the server sent a page in its place`],
  ['the site\'s own page named after #, as a server that answers every address with it', () => site, '/engine/quellark-uci-worker.js#/engine/index.html',
    String.raw`wasm file ${ADDRESS}/engine/index\.html is an HTML page \(HTTP 200 OK, text/html`],
];
for (const [name, server, url, message] of wasmFailures) {
  test(`${name}: an info string and an error event that name the address and the answer`, async () => {
    const { lines, errors } = await failToStart(server(), url);
    assert.equal(errors.length, 1, errors.join(' / '));
    assert.match(errors[0], new RegExp(`Quellark: the engine's ${message}`));
    assert.equal(lines.length, 1, lines.join(' / '));
    assert.match(lines[0], new RegExp(`^info string Quellark: the engine's ${message}`));
  });
}

test('the single file runs as a classic and as a module worker, with nothing else served', async () => {
  for (const type of ['classic', 'module']) {
    // The page is the second origin's missing index: an origin and nothing else.
    assertPlayed(await play(cdn, (page) => startWorker(page, `/${SINGLE}`, type), ''));
  }
});

test('a blob worker that importScripts() the single file from a second origin plays', async () => {
  const result = await play(site, async (page) => {
    const url = await page.evaluate((script) => URL.createObjectURL(new Blob([`importScripts(${JSON.stringify(script)});`], { type: 'text/javascript' })), `${cdn.url}${SINGLE}`);
    await startWorker(page, url, 'classic');
  });
  assertPlayed(result);
});

test('a module blob worker that imports the worker: its .wasm beside the worker or after # as a whole address; a relative one is a clear error', async () => {
  const startFromBlob = (fragment) => async (page) => {
    const url = await page.evaluate((script) => URL.createObjectURL(new Blob([`import ${JSON.stringify(script)};`], { type: 'text/javascript' })), `${site.url}engine/quellark-uci-worker.js`);
    await startWorker(page, url + fragment);
  };
  assertPlayed(await play(site, startFromBlob('')));
  assertPlayed(await play(site, startFromBlob(`#${site.url}engine/quellark-fallback.wasm`)));
  const relative = await play(site, startFromBlob('#quellark-fallback.wasm'));
  assert.equal(relative.errors.length, 1, relative.errors.join(' / '));
  assert.match(relative.errors[0], /"quellark-fallback\.wasm" after # in the worker's address is no address .*give a whole address/);
});
