// The site on a plain static host, without the isolation headers, as a person meets it: the first
// visit in the engine's fallback mode, every later one cross-origin isolated by the service worker
// and without a network, and a new version of the site taking over whole.
import assert from 'node:assert/strict';
import { access, appendFile, cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser } from './browser.mjs';
import { Chess, GAME_WAIT, SITE, WAIT, data, playMove, screenshot, text, waitForData, test } from './play-fixtures/page.mjs';
import { startServer } from '../../web/serve.mjs';
import { writeServiceWorker } from '../../web/play/precache.mjs';

// A copy of the built site that a test may change, served without the isolation headers.
async function plainHost(t) {
  await access(path.join(SITE, 'sw.js')).catch(() => {
    throw new Error(`${SITE}/sw.js is missing: build the site with scripts/build-web`);
  });
  const scratch = await mkdtemp(path.join(tmpdir(), 'quellark-offline-'));
  const root = path.join(scratch, 'site');
  await cp(SITE, root, { recursive: true });
  const server = await startServer({ root, isolation: false });
  const browser = await launchBrowser();
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  // The engine's worker never idles in the fast mode, so it tells its mark on the console.
  const workerMarks = [];
  page.on('console', (message) => {
    const mark = /^engine worker mark (\S+)$/.exec(message.text());
    if (mark) workerMarks.push(mark[1]);
  });
  t.after(async () => {
    await browser.close();
    await server.close();
    await rm(scratch, { recursive: true, force: true });
  });
  return { scratch, root, server, page, errors, workerMarks };
}

// How the open page runs: isolated or not, the engine's mode, and its engine files' marks.
async function shown({ page, workerMarks }) {
  const state = await page.evaluate(async () => ({
    isolated: crossOriginIsolated,
    controlled: navigator.serviceWorker.controller !== null,
    caches: await caches.keys(),
    engineMark: (await import('./engine/quellark-engine.js')).siteMark ?? null,
    pageMark: document.querySelector('meta[name="site-mark"]')?.content ?? null,
  }));
  return { ...state, workerMark: workerMarks.join() || null, mode: (await data(page)).mode };
}

async function load({ page, workerMarks }, url) {
  workerMarks.length = 0;
  await (url ? page.goto(url) : page.reload());
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
  // A first visit offers the choice of game: the form's defaults are taken, as a person would.
  if ((await data(page)).welcome === 'true') {
    await page.click('#new-game');
    await waitForData(page, { phase: 'playing' });
  }
}

// Waits until the newest worker of the page's registration has settled, and says how.
async function settledUpdate(page) {
  return page.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    const worker = registration.installing ?? registration.waiting;
    if (worker) {
      // A new worker waits, 'installed', until the page asks it to take over.
      await new Promise((resolve) => {
        const check = () => ['installed', 'activated', 'redundant'].includes(worker.state) && resolve();
        worker.addEventListener('statechange', check);
        setTimeout(resolve, 60_000);
        check();
      });
    }
    return worker ? worker.state : 'no new worker';
  });
}

// A move of the person's and the engine's answer, wherever the page's game stands.
async function engineAnswers(page) {
  const { ply, fen } = await data(page);
  await playMove(page, new Chess(fen).moves({ verbose: true })[0].lan);
  await waitForData(page, { ply: Number(ply) + 2 }, GAME_WAIT);
}

// A copy of the built site marked `mark` in its page and both engine scripts, with its own
// service worker, as a new release would be.
async function release(to, mark) {
  await cp(SITE, to, { recursive: true });
  const index = path.join(to, 'index.html');
  await writeFile(index, (await readFile(index, 'utf8')).replace('<head>', `<head>\n<meta name="site-mark" content="${mark}">`));
  await appendFile(path.join(to, 'engine/quellark-engine.js'), `\nexport const siteMark = '${mark}';\n`);
  await appendFile(path.join(to, 'engine/quellark-worker.js'), `\nconsole.log('engine worker mark ${mark}');\n`);
  return writeServiceWorker(to);
}

test('on a plain host the first visit runs in the fallback mode; later ones are isolated, also offline', { timeout: 300_000 }, async (t) => {
  const host = await plainHost(t);
  const { server, page, errors } = host;
  await load(host, server.url);
  let now = await shown(host);
  assert.equal(now.isolated, false);
  assert.equal(now.mode, 'fallback');
  // The worker holds the site but takes over no page that was loaded without it.
  await page.evaluate(() => navigator.serviceWorker.ready);
  // This Chromium suspends the fallback's engine itself (JSPI): the reload gains only stop time.
  await page.waitForFunction(() => /Reload the page to let it stop at once/.test(document.getElementById('engine-mode').textContent), WAIT);
  assert.equal((await data(page)).mode, 'fallback', 'no reload by itself');
  assert.equal(await page.evaluate(() => navigator.serviceWorker.controller), null);
  assert.doesNotMatch(await text(page, '#engine-mode'), /serve\.mjs|node /, 'nothing a player cannot do');
  await screenshot(page, 'offline-first-visit');
  // Chromium's own judgement of the manifest, its icons and the worker.
  const devtools = await page.createCDPSession();
  assert.deepEqual((await devtools.send('Page.getAppManifest')).errors, []);
  assert.deepEqual((await devtools.send('Page.getInstallabilityErrors')).installabilityErrors, [], 'installable');

  await load(host);
  now = await shown(host);
  assert.equal(now.isolated, true, 'the service worker isolates the page');
  assert.equal(now.mode, 'shared');
  assert.equal(now.caches.length, 1);
  await engineAnswers(page);

  await server.close();
  await load(host);
  now = await shown(host);
  assert.equal(now.isolated, true);
  assert.equal(now.mode, 'shared');
  await engineAnswers(page);
  await screenshot(page, 'offline');
  // The manifest and its icons are kept too, so the installed page has them offline.
  const manifest = await page.evaluate(async () => {
    const response = await fetch('manifest.webmanifest');
    const { icons } = await response.json();
    const found = await Promise.all(icons.map(async (icon) => (await fetch(icon.src)).ok));
    return { sizes: icons.map((icon) => icon.sizes), found };
  });
  assert.deepEqual(manifest, { sizes: ['any', '192x192', '512x512'], found: [true, true, true] });
  assert.deepEqual(errors, []);
});

test('a new version of the site takes over whole; one that is half uploaded is refused', { timeout: 300_000 }, async (t) => {
  const host = await plainHost(t);
  const { scratch, root, server, page, errors } = host;
  await load(host, server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await load(host);
  const [first] = (await shown(host)).caches;
  assert.equal(await page.$eval('#update-notice', (node) => node.hidden), true, 'nothing new yet');

  // The host gets version 2, all its files at once. It waits while this page is open, even
  // across a reload, and the page offers it.
  const second = await release(path.join(scratch, 'v2'), '2');
  await cp(path.join(scratch, 'v2'), root, { recursive: true });
  assert.equal(await settledUpdate(page), 'installed');
  await page.waitForSelector('#update-notice:not([hidden])', WAIT);
  await load(host);
  let now = await shown(host);
  assert.deepEqual([now.pageMark, now.engineMark, now.workerMark, now.caches.length], [null, null, null, 2], 'version 1 whole');
  await page.waitForSelector('#update-notice:not([hidden])', WAIT);
  await screenshot(page, 'offline-update-ready');
  await Promise.all([page.waitForNavigation(WAIT), page.click('#update-reload')]);
  host.workerMarks.length = 0;
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
  now = await shown(host);
  assert.deepEqual(
    [now.pageMark, now.engineMark, now.workerMark, now.isolated, now.mode, now.caches],
    ['2', '2', '2', true, 'shared', [first.replace(/\S+$/, second)]],
    'the new page and engine, and the old version\'s files gone');
  await engineAnswers(page);

  // Version 3's worker arrives before its engine script: it must not install, and the page stays
  // on version 2 whole.
  const third = await release(path.join(scratch, 'v3'), '3');
  await cp(path.join(scratch, 'v3/sw.js'), path.join(root, 'sw.js'));
  assert.equal(await settledUpdate(page), 'redundant');
  await load(host);
  now = await shown(host);
  assert.deepEqual([now.pageMark, now.engineMark, now.workerMark, now.caches.length], ['2', '2', '2', 1]);
  await engineAnswers(page);

  // With the rest of version 3 in place, it takes over when asked.
  await cp(path.join(scratch, 'v3'), root, { recursive: true });
  assert.equal(await settledUpdate(page), 'installed');
  await page.waitForSelector('#update-notice:not([hidden])', WAIT);
  host.workerMarks.length = 0;
  await Promise.all([page.waitForNavigation(WAIT), page.click('#update-reload')]);
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
  now = await shown(host);
  assert.deepEqual([now.pageMark, now.engineMark, now.workerMark, now.caches], ['3', '3', '3', [first.replace(/\S+$/, third)]]);
  await screenshot(page, 'offline-update');
  assert.deepEqual(errors, []);
});

// The files the open page's worker keeps: [name of its cache, ...] and a way to remove one.
const dropKept = (page, file) => page.evaluate(async (file) => {
  const [name] = await caches.keys();
  await (await caches.open(name)).delete(new URL(file, location.href).href);
}, file);

test('a page load gets one version whole even when the kept copy of a file or all of them are gone', { timeout: 300_000 }, async (t) => {
  const host = await plainHost(t);
  const { scratch, root, server, page, errors } = host;
  await load(host, server.url);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await load(host);
  const kept = (await shown(host)).caches;

  // The engine's script is gone from the cache while the host still has this version: it is
  // fetched again, checked against this version's hash.
  await dropKept(page, 'engine/quellark-engine.js');
  await load(host);
  let now = await shown(host);
  assert.deepEqual([now.isolated, now.mode, now.engineMark, now.caches], [true, 'shared', null, kept]);
  await engineAnswers(page);

  // The host has moved on to version 2 (whose worker waits): a file missing from version 1's
  // cache is not taken from version 2.
  await release(path.join(scratch, 'v2'), '2');
  await cp(path.join(scratch, 'v2'), root, { recursive: true });
  await dropKept(page, 'engine/quellark-engine.js');
  await page.reload();
  // Without its engine script, the page says its engine is not running rather than run another's.
  await page.waitForSelector('body[data-engine="error"]', WAIT);
  const fetched = await page.evaluate(async () => {
    const response = await fetch('engine/quellark-engine.js');
    return { status: response.status, body: await response.text() };
  });
  assert.equal(fetched.status, 503);
  assert.doesNotMatch(fetched.body, /siteMark/);
  assert.equal(await page.$('meta[name="site-mark"]'), null, 'the page itself is still version 1');

  // Version 1's cache is deleted outright: serving from it must not make it again, empty. The
  // version cannot be served any more, so the waiting one takes over and the next load is it.
  assert.equal(await settledUpdate(page), 'installed');
  await page.evaluate(async (name) => caches.delete(name), kept[0]);
  const refused = await page.reload();
  assert.equal(refused.status(), 503);
  now = await page.evaluate(async () => caches.keys());
  assert.equal(now.includes(kept[0]), false, `caches now: ${now.join(', ')}`);
  await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration())?.waiting === null, WAIT);
  await load(host);
  const whole = await shown(host);
  assert.deepEqual([whole.pageMark, whole.engineMark, whole.workerMark, whole.mode], ['2', '2', '2', 'shared']);
  assert.deepEqual(errors.filter((message) => !/quellark-engine\.js/.test(message)), []);
});
