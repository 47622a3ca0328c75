// Where the plain worker can be served from: its .wasm elsewhere, named after '#' in its URL; the
// single file (the .wasm inside) as a classic worker, and from a blob worker that importScripts()
// it from a second origin, as from a CDN. Two local servers on different ports are the two
// origins. Needs the site from scripts/build-web.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, cpSync, mkdirSync, mkdtempSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { SITE, assertSiteBuilt, launchBrowser, test } from './browser.mjs';
import { exchange, startWorker } from './plain-worker.mjs';
import { startServer } from '../../web/serve.mjs';

assertSiteBuilt();

const POSITION = 'position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -';
const SINGLE = 'quellark-uci-worker-single.js';

let browser, scratch, moved, cdn, site;
before(async () => {
  browser = await launchBrowser();
  scratch = mkdtempSync(path.join(tmpdir(), 'quellark-deploy-'));
  // A copy of the site whose .wasm went to /assets/, as a bundler's output puts it.
  const movedRoot = path.join(scratch, 'moved');
  cpSync(SITE, movedRoot, { recursive: true });
  mkdirSync(path.join(movedRoot, 'assets'));
  renameSync(path.join(movedRoot, 'engine/quellark-fallback.wasm'), path.join(movedRoot, 'assets/quellark-fallback.wasm'));
  moved = await startServer({ root: movedRoot, isolation: false });
  // The second origin holds nothing but the single file.
  const cdnRoot = path.join(scratch, 'cdn');
  mkdirSync(cdnRoot);
  copyFileSync(path.join(SITE, 'engine', SINGLE), path.join(cdnRoot, SINGLE));
  cdn = await startServer({ root: cdnRoot, isolation: false });
  site = await startServer({ root: SITE, isolation: false });
});
after(async () => {
  await browser?.close();
  await Promise.all([moved, cdn, site].map((server) => server?.close()));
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

test('without the # the worker looks beside itself, and a missing .wasm is an error event', async () => {
  const result = await play(moved, (page) => startWorker(page, '/engine/quellark-uci-worker.js'));
  assert.equal(result.errors.length, 1, result.errors.join(' / '));
  assert.match(result.errors[0], /Quellark: /);
});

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
