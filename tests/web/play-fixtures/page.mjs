// Drives the play page as a person does: mouse events on the board's squares, clicks on buttons,
// text typed into fields. Every wait is for something the page shows, and generous.
import { access, copyFile, mkdir, mkdtemp, readdir, rm, symlink } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after } from 'node:test';
import { launchBrowser, webRequire } from '../browser.mjs';

export { test } from '../browser.mjs';
import { startServer } from '../../../web/serve.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const SITE = path.join(root, 'build/web');
export const SCREENSHOTS = path.join(root, 'build/web-screenshots');
export const FIXTURES = path.join(root, 'tests/web/play-fixtures');
export const { Chess } = webRequire('chess.js');
export const WAIT = { timeout: 60_000 };
// A whole game at a short clock takes a while on a slow machine.
export const GAME_WAIT = { timeout: 240_000 };

// One browser serves every page of a test file, each test in a context of its own (storage,
// caches and service workers apart), so that a test pays for no browser start-up.
let shared = null;
after(async () => { await (await shared)?.close(); });
async function sharedBrowser() {
  shared ??= launchBrowser();
  return shared;
}

// The site with some of its files replaced or missing, made of links to the built one: the
// server then serves the change as it serves any file, with no interception of requests (which
// Chromium does not always carry through for a worker's requests, leaving the engine unstarted).
// `blocked` matches the paths of files left out; `engineModule` is served in place of the engine's
// module, which stays reachable as quellark-engine-real.js.
async function changedSite({ blocked, engineModule }) {
  const site = await mkdtemp(path.join(tmpdir(), 'quellark-site-'));
  const link = async (from, to) => {
    for (const entry of await readdir(from, { withFileTypes: true })) {
      const source = path.join(from, entry.name);
      const target = path.join(to, entry.name);
      const urlPath = '/' + path.relative(SITE, source).split(path.sep).join('/');
      if (blocked?.test(urlPath)) continue;
      if (entry.isDirectory()) {
        await mkdir(target);
        await link(source, target);
      } else if (engineModule && urlPath === '/engine/quellark-engine.js') {
        await copyFile(engineModule, target);
        await symlink(source, path.join(to, 'quellark-engine-real.js'));
      } else {
        await symlink(source, target);
      }
    }
  };
  await link(SITE, site);
  return site;
}

// `blocked` matches the paths of files missing on the host; `engineModule` is a file served in
// place of the engine's module; `knobs` are put in window.engineKnobs before the page runs;
// `init` is a function run in the page before its own scripts; `ready` is the selector waited
// for (null: none); `browserArgs` are further Chromium switches, for which the page gets a
// browser of its own; `firstVisit`: 'start' presses Start on the first visit's choice of game, as
// a person would to play with the form's defaults (White, 5+3, full strength), 'keep' leaves it.
// `book`: the openings chosen under New game before Start; the tests play the engine's own, which
// it thinks about from its first move, unless they are about the book's (true).
// `browser` in the result is the page's context: its newPage() opens another tab beside it.
export async function openPage({
  isolation = true, width = 1280, height = 900, blocked = null, engineModule = null, knobs = null,
  init = null, ready = undefined, browserArgs = [], firstVisit = 'start', book = false,
} = {}) {
  await access(path.join(SITE, 'index.html')).catch(() => {
    throw new Error(`${SITE}/index.html is missing: build the site with scripts/build-web`);
  });
  const changed = blocked || engineModule ? await changedSite({ blocked, engineModule }) : null;
  const server = await startServer({ root: changed ?? SITE, isolation });
  const own = browserArgs.length ? await launchBrowser(browserArgs) : null;
  const context = await (own ?? await sharedBrowser()).createBrowserContext();
  const page = await context.newPage();
  const close = async () => {
    await page.close().catch(() => {});
    await context.close().catch(() => {});
    await own?.close();
    await server.close();
    if (changed) await rm(changed, { recursive: true, force: true });
  };
  const errors = [];
  const outside = [];
  try {
    if (knobs) await page.evaluateOnNewDocument((knobs) => { window.engineKnobs = knobs; }, knobs);
    if (init) await page.evaluateOnNewDocument(init);
    await page.setViewport({ width, height });
    page.on('pageerror', (error) => errors.push(error.message));
    // Everything the page loads must come from the site itself.
    page.on('request', (request) => {
      const url = request.url();
      if (!url.startsWith(server.url) && !/^(data|blob):/.test(url)) outside.push(url);
    });
    // The site's service worker keeps the files it was built with, not the changed ones.
    if (changed) await page.setBypassServiceWorker(true);
    await page.goto(server.url);
    if (firstVisit === 'start') {
      await page.waitForFunction(() => document.body.dataset.welcome !== undefined, WAIT);
      if ((await data(page)).welcome === 'true') {
        await page.select('#book-select', book ? 'book' : 'own');
        await page.click('#new-game');
      }
    }
    const selector = ready === undefined ? (blocked ? 'body[data-engine="error"]' : 'body[data-engine="idle"]') : ready;
    if (selector) await page.waitForSelector(selector, WAIT);
  } catch (error) {
    // A page that did not open leaves nothing behind to keep the test process alive.
    await close();
    throw error;
  }
  return {
    page,
    server,
    browser: context,
    errors,
    outside,
    close,
  };
}

export const data = (page) => page.evaluate(() => ({ ...document.body.dataset }));
export const text = (page, selector) => page.$eval(selector, (node) => node.textContent);

// Waits until the body's data attributes match all of `wanted` (values compared as strings).
export async function waitForData(page, wanted, options = WAIT) {
  try {
    await page.waitForFunction(
      (entries) => entries.every(([key, value]) => document.body.dataset[key] === value),
      options, Object.entries(wanted).map(([key, value]) => [key, String(value)]));
  } catch (error) {
    const shown = await data(page).catch(() => ({}));
    error.message += `: waited for ${JSON.stringify(wanted)}, the page shows ${JSON.stringify(shown)}`;
    throw error;
  }
}

// Where `square` is on the screen, with the board scrolled into view first, as a person would.
// The board learns of a scroll from its event, a frame later: a click sent at once would land on
// the squares of before the scroll, as no person's could.
export async function squareCenter(page, square) {
  return page.evaluate(async (square) => {
    document.getElementById('board').scrollIntoView({ block: 'nearest' });
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const rect = document.querySelector('#board cg-board').getBoundingClientRect();
    const white = document.body.dataset.orientation === 'white';
    const file = square.charCodeAt(0) - 97;
    const rank = Number(square[1]) - 1;
    const column = white ? file : 7 - file;
    const row = white ? 7 - rank : rank;
    return { x: rect.left + (column + 0.5) * rect.width / 8, y: rect.top + (row + 0.5) * rect.height / 8 };
  }, square);
}

export async function clickSquare(page, square) {
  const { x, y } = await squareCenter(page, square);
  await page.mouse.click(x, y);
}

export async function clickMove(page, from, to) {
  await clickSquare(page, from);
  await clickSquare(page, to);
}

export async function dragMove(page, from, to) {
  const start = await squareCenter(page, from);
  const end = await squareCenter(page, to);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.mouse.move((start.x + end.x) / 2, (start.y + end.y) / 2, { steps: 5 });
  await page.mouse.move(end.x, end.y, { steps: 5 });
  await page.mouse.up();
}

// A move in coordinate notation made on the board, through the promotion dialog when it has a
// fifth letter.
export async function playMove(page, uci, { drag = false } = {}) {
  const [from, to, promotion] = [uci.slice(0, 2), uci.slice(2, 4), uci[4]];
  await (drag ? dragMove : clickMove)(page, from, to);
  if (promotion) {
    await page.waitForSelector('#promotion:not([hidden])', WAIT);
    await page.click(`#promotion button[data-role="${promotion}"]`);
  }
}

// As a person does: into the field first, then its text selected and typed over. Emptied before
// it has the focus, a field that shows the board's position could be refilled by the page.
export async function setField(page, selector, value) {
  await page.focus(selector);
  await page.$eval(selector, (node) => node.select());
  await page.type(selector, value);
}

// `book`: the openings, as openPage's.
export async function startGame(page, { color = 'w', clock = '5+3', minutes, increment, from = 'initial', book = false } = {}) {
  await page.select('#color-select', color);
  await page.select('#book-select', book ? 'book' : 'own');
  await page.select('#clock-select', clock);
  if (clock === 'custom') {
    await setField(page, '#custom-minutes', String(minutes));
    await setField(page, '#custom-increment', String(increment));
  }
  await page.select('#start-select', from);
  const before = Number((await data(page)).gameCount ?? 0);
  await page.click('#new-game');
  // During a game Start asks first; the helper answers yes.
  if (await page.$eval('#leave-confirm', (node) => !node.hidden).catch(() => false)) await page.click('#leave-yes');
  await page.waitForFunction((count) => Number(document.body.dataset.gameCount) > count, WAIT, before);
}

export async function loadFen(page, fen) {
  await setField(page, '#fen-input', fen);
  await page.click('#load-fen');
  // During a game Load FEN asks first; the helper answers yes.
  if (await page.$eval('#leave-confirm', (node) => !node.hidden).catch(() => false)) await page.click('#leave-yes');
}

export async function uciLog(page) {
  return (await text(page, '#uci-log')).split('\n').filter(Boolean);
}

export async function screenshot(page, name) {
  await mkdir(SCREENSHOTS, { recursive: true });
  // The board's last move has done its animation.
  await new Promise((resolve) => { setTimeout(resolve, 300); });
  await page.screenshot({ path: path.join(SCREENSHOTS, `${name}.png`) });
}

export function moveFromUci(uci) {
  return { from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] };
}

// A small seeded generator, so that a failing game can be played again move for move.
export function seededRandom(seed) {
  let value = seed >>> 0;
  return () => {
    value = (value + 0x6d2b79f5) >>> 0;
    let mixed = Math.imul(value ^ (value >>> 15), value | 1);
    mixed ^= mixed + Math.imul(mixed ^ (mixed >>> 7), mixed | 61);
    return ((mixed ^ (mixed >>> 14)) >>> 0) / 2 ** 32;
  };
}

// Run in a page before its own scripts (openPage's `init`, evaluateOnNewDocument): counts the
// page's writes of its game record in window.gameWrites.
export const COUNT_WRITES = () => {
  const set = Storage.prototype.setItem;
  window.gameWrites = 0;
  Storage.prototype.setItem = function setItem(key, value) {
    if (key === 'quellark-play-game') window.gameWrites++;
    return set.call(this, key, value);
  };
};
