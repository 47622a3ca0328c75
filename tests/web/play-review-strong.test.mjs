// The review's two reviewers and its faults on the play page, clicked through as a person does:
// the strong reviewer fetched from the site's own copy only when chosen, named in the PGN, kept
// by the service worker (also from a first visit, and over an update of the site) and run
// offline with the same figures; the better move's arrow on the position it is played from; a
// review cut by a reload going on, the strong one in its deeper look too; the board whole in view
// beside the review at 1280x900 and the buttons and the player's clock in view on a phone on its
// side; a declined draw's note and a typed move's refusal gone when the game ends.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { launchBrowser } from './browser.mjs';
import { startServer } from '../../web/serve.mjs';
import { writeServiceWorker } from '../../web/play/precache.mjs';
import { STRONG_WORTH } from '../../web/review/worth.js';
import {
  Chess, FIXTURES, GAME_WAIT, SITE, WAIT, clickMove, data, openPage, screenshot, setField, startGame, text, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';

const SANS = 'e4 e5 Nf3 Nc6 Bc4 Nd4 Nxe5 Qg5 Nxf7 Qxg2 Rf1 Qxe4+ Be2 Nf3#'.split(' ');
const FIXTURE = `[Event "Review"]\n[White "A"]\n[Black "B"]\n[Result "0-1"]\n\n${SANS.map((san, i) => (i % 2 ? san : `${i / 2 + 1}. ${san}`)).join(' ')} 0-1`;
// 3... Nd4 is a book move of the Blackburne-Kostić Gambit, never marked.
const QUELLARK_MARKS = ['Nxf7?', 'Rf1?', 'Be2??'];

async function loadPgn(page, pgn) {
  await setField(page, '#pgn-input', pgn);
  await page.click('#load-pgn');
  if (await page.$eval('#leave-confirm', (node) => !node.hidden)) await page.click('#leave-yes');
}

const summary = (page) => page.$$eval('#review-summary tr', (rows) => rows.map((row) => [...row.children].map((cell) => cell.textContent)));
const marks = (page) => page.$$eval('#moves button.move', (buttons) => buttons.filter((b) => b.querySelector('.nag'))
  .map((b) => b.textContent.replace(/^\d+\.\s*|…\s*/g, '')));
const pgnOf = (page) => page.$eval('#pgn-output', (node) => node.value);
// The main line's evaluations, in order: the side lines of the better moves carry none.
const evals = (pgn) => [...pgn.matchAll(/\[%eval ([^\]]+)\]/g)].map((found) => found[1]);
const goCount = async (page) => (await uciLog(page)).filter((line) => line === '> go infinite').length;
const box = (page, selector) => page.$eval(selector, (node) => node.getBoundingClientRect().toJSON());

// The arrows on the board as moves ("d1e2"), read from where chessground draws them: each
// starts at its square's centre and stops short of the other's by less than half a square.
async function arrowMoves(page, count) {
  await page.waitForFunction((count) => document.querySelectorAll('#board svg.cg-shapes line').length === count, WAIT, count);
  return page.$$eval('#board svg.cg-shapes line', (lines) => {
    const white = document.body.dataset.orientation === 'white';
    const square = (x, y) => {
      const file = Math.round(Number(x) + 3.5), rank = Math.round(3.5 - Number(y));
      return 'abcdefgh'[white ? file : 7 - file] + ((white ? rank : 7 - rank) + 1);
    };
    return lines.map((line) => square(line.getAttribute('x1'), line.getAttribute('y1')) + square(line.getAttribute('x2'), line.getAttribute('y2')));
  });
}

// Along the main line from its start with the buttons under the board.
async function goToPly(page, ply) {
  await page.click('#nav-first');
  for (let at = 1; at <= ply; at++) {
    await page.click('#nav-forward');
    await waitForData(page, { viewPly: at });
  }
}

test('the strong reviewer: fetched from the site only when chosen, named in the PGN, kept, and offline with the same figures', { timeout: 600_000 }, async (t) => {
  const scratch = await mkdtemp(path.join(tmpdir(), 'quellark-strong-'));
  const root = path.join(scratch, 'site');
  await cp(SITE, root, { recursive: true });
  const server = await startServer({ root, isolation: true });
  const browser = await launchBrowser();
  t.after(async () => {
    await browser.close();
    await server.close().catch(() => {});
    await rm(scratch, { recursive: true, force: true });
  });
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 900 });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  const kept = () => page.evaluate(async () => {
    const urls = [];
    for (const name of await caches.keys()) urls.push(...(await (await caches.open(name)).keys()).map((request) => request.url));
    return urls.filter((url) => url.includes('/stockfish/')).map((url) => new URL(url).pathname).sort();
  });

  const KEPT = ['/stockfish/stockfish-19-lite-single.js', '/stockfish/stockfish-19-lite-single.wasm'];
  const strongReview = async () => {
    await page.click('#review-strong');
    await waitForData(page, { review: 'running' });
    await waitForData(page, { review: 'done' }, GAME_WAIT);
  };

  // The first visit: the service worker installs meanwhile but does not serve this page.
  await page.goto(server.url);
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
  await page.evaluate(() => navigator.serviceWorker.ready);
  assert.deepEqual(await kept(), [], 'the strong engine is not fetched with the site');
  await loadPgn(page, FIXTURE);
  await waitForData(page, { ply: 14, review: 'none' });
  await strongReview();
  const first = await marks(page);
  // Learning from its review: a move tried is searched by the same engine, never by Quellark,
  // whose scores are not to be compared with its. The mistake played again is no better.
  const searches = await goCount(page);
  await page.click('#learn-start');
  await waitForData(page, { learn: 'asking' });
  const played = /played (\S+) here/.exec(await text(page, '#learn-text'))[1];
  const again = new Chess((await data(page)).fen).move(played);
  await clickMove(page, again.from, again.to);
  await waitForData(page, { learn: 'wrong' }, GAME_WAIT);
  assert.equal(await goCount(page), searches, 'no search by Quellark');
  await page.click('#learn-stop');
  await waitForData(page, { learn: 'off' });
  await page.waitForFunction(async (count) => {
    const names = await caches.keys();
    const found = await Promise.all(names.map(async (name) => (await (await caches.open(name)).keys()).filter((r) => r.url.includes('/stockfish/')).length));
    return found.reduce((a, b) => a + b, 0) === count;
  }, WAIT, KEPT.length + 1);
  assert.deepEqual(await kept(), ['/stockfish/COPYING.txt', ...KEPT], 'all of it kept once used, also on the first visit');
  // Served by the worker from now on, which keeps what it fetches for the page.
  await page.evaluate(async () => {
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      for (const request of await cache.keys()) if (request.url.includes('/stockfish/')) await cache.delete(request);
    }
  });
  await page.reload();
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
  assert.equal(await page.evaluate(() => navigator.serviceWorker.controller !== null), true, 'the site is kept');
  assert.deepEqual(await kept(), []);
  await page.click('#review-strong');
  await waitForData(page, { review: 'running' });
  assert.match(await text(page, '#review-note'), /^Reviewing with Stockfish: \d+ of 15 positions$/);
  assert.equal(await page.$eval('#review-progress', (bar) => bar.hidden), false, 'the progress shows');
  await waitForData(page, { review: 'done' }, GAME_WAIT);
  const strong = { marks: await marks(page), summary: await summary(page), pgn: await pgnOf(page) };
  assert.ok(strong.summary.every((row) => /^\d+$/.test(row[2])), `its inaccuracies counted: ${strong.summary}`);
  assert.match(strong.pgn, /\[Annotator "Stockfish 19 Lite WASM \(300000 nodes a position, 600000 for a blunder\)"\]/);
  assert.equal(await text(page, '#review-worth'), STRONG_WORTH, 'what its marks are worth, beside them');
  assert.ok(strong.marks.some((mark) => /^Be2\?/.test(mark)), `Be2, which allows a mate in one, is marked: ${strong.marks}`);
  assert.deepEqual(strong.marks, first, 'the same marks every time');
  assert.deepEqual(await kept(), KEPT, 'kept once used');
  await screenshot(page, 'review-strong');

  await page.click('#review-start');
  await waitForData(page, { review: 'running' });
  await waitForData(page, { review: 'done', engine: 'idle' }, GAME_WAIT);
  assert.deepEqual(await marks(page), QUELLARK_MARKS, 'Quellark\'s own review as before');
  assert.match(await pgnOf(page), /\[Annotator "Quellark \(500000 nodes a position\)"\]/);

  // A new version of the site takes the kept engine over from the old one: an update downloads
  // it no more.
  const index = path.join(root, 'index.html');
  await writeFile(index, (await readFile(index, 'utf8')).replace('<head>', '<head>\n<meta name="site-mark" content="next">'));
  await writeServiceWorker(root);
  await page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).update());
  await page.waitForSelector('#update-notice:not([hidden])', WAIT);
  const perVersion = await page.evaluate(async () => Promise.all((await caches.keys()).map(async (name) =>
    (await (await caches.open(name)).keys()).filter((request) => request.url.includes('/stockfish/')).length)));
  assert.deepEqual(perVersion, [KEPT.length, KEPT.length], 'the new version has them before it takes over');
  await page.click('#update-reload');
  await page.waitForFunction(() => document.querySelector('meta[name="site-mark"]')?.content === 'next', WAIT);
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
  await page.waitForFunction(async () => (await caches.keys()).length === 1, WAIT);
  assert.deepEqual(await kept(), KEPT, 'and keeps them when the old one is gone');

  await server.close();
  await page.reload();
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
  await page.click('#review-strong');
  await waitForData(page, { review: 'running' });
  await page.click('#review-cancel');
  await waitForData(page, { review: 'done' });
  assert.equal(await text(page, '#review-note'), '', 'cancelled: nothing to say');
  assert.deepEqual(await marks(page), QUELLARK_MARKS, 'a cancelled review leaves the last one');
  await strongReview();
  assert.equal(await text(page, '#review-note'), '');
  assert.deepEqual(await marks(page), strong.marks, 'offline, the same marks');
  assert.deepEqual(await summary(page), strong.summary, 'and the same figures');
  assert.deepEqual(evals(await pgnOf(page)), evals(strong.pgn), 'and the same evaluations');

  // Offline with the engine not kept (as before its first use): said in words, the review kept.
  await page.evaluate(async () => {
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      for (const request of await cache.keys()) if (request.url.includes('/stockfish/')) await cache.delete(request);
    }
  });
  await page.click('#review-strong');
  await page.waitForFunction(() => /could not be finished/.test(document.getElementById('review-note').textContent), WAIT);
  assert.match(await text(page, '#review-note'), /^The review with Stockfish could not be finished: the strong engine could not be started \(.+\); it is downloaded on its first use, which needs the network\.$/);
  assert.deepEqual(await marks(page), strong.marks, 'the last review stays');
  assert.deepEqual(errors, []);
});

let opened;
before(async () => { opened = await openPage({ width: 1280, height: 900, engineModule: `${FIXTURES}/wrapped-engine.js` }); });
after(async () => { await opened?.close(); });

test('the better move\'s arrow stands on the position it is played from, the one before the marked move', async () => {
  const { page, errors } = opened;
  await loadPgn(page, FIXTURE);
  await waitForData(page, { ply: 14, review: 'none' });
  await page.click('#review-start');
  await waitForData(page, { review: 'done', engine: 'idle' }, GAME_WAIT);
  assert.deepEqual(await marks(page), QUELLARK_MARKS);
  for (const [ply, arrows, words] of [
    [12, ['d1e2'], /^Qxe4\+: no mistake\. Evaluation [^ ]+\. Next, Be2 is a blunder: the arrow shows Qe2\.$/],
    [13, [], /^Be2: Blunder\. It allows a forced mate\. Qe2 was best\. Evaluation #-1\.$/],
    [8, ['c4f7'], /^Qg5: no mistake\. Evaluation [^ ]+\. Next, Nxf7 is a mistake: the arrow shows Bxf7\+\.$/],
    [9, [], /^Nxf7: Mistake\. Bxf7\+ was best\./],
    [5, [], /^Bc4: a book move\. Evaluation [^ ]+\.$/],
  ]) {
    await goToPly(page, ply);
    const shown = await arrowMoves(page, arrows.length);
    assert.deepEqual(shown, arrows, `ply ${ply}`);
    assert.match(await text(page, '#review-verdict'), words);
    const { fen } = await data(page);
    for (const uci of shown) {
      const chess = new Chess(fen);
      assert.equal(chess.get(uci.slice(0, 2))?.color, chess.turn(), `${uci} starts on a piece of the side to move`);
      assert.ok(chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4) }), `${uci} is legal where it is drawn`);
    }
    if (ply === 12) await screenshot(page, 'review-arrow');
  }
  assert.deepEqual(errors, []);
});

test('a review cut by a reload goes on from where it was, with the same figures', async () => {
  const { page, errors } = opened;
  await waitForData(page, { review: 'done' });
  const figures = await summary(page);
  // The engine answers 5 of the review's searches and never starts the next, so that the reload
  // cuts the review there whatever the machine's speed.
  const searched = (await uciLog(page)).filter((line) => line.startsWith('> go')).length;
  await page.evaluate((from) => { window.engineKnobs = { holdGoFrom: from }; }, searched + 6);
  await page.click('#review-start');
  await page.waitForFunction(() => document.getElementById('review-progress').value === 5, GAME_WAIT);
  // What the reloaded page says of the review, however soon it is done.
  const { identifier } = await page.evaluateOnNewDocument(() => {
    window.reviewNotes = [];
    addEventListener('DOMContentLoaded', () => {
      const note = document.getElementById('review-note');
      new MutationObserver(() => window.reviewNotes.push(note.textContent)).observe(note, { childList: true, characterData: true, subtree: true });
    });
  });
  await page.reload();
  await waitForData(page, { review: 'done', engine: 'idle' }, GAME_WAIT);
  await page.removeScriptToEvaluateOnNewDocument(identifier);
  assert.ok((await page.evaluate(() => window.reviewNotes)).some((note) => /^Reviewing: \d+ of 15 positions$/.test(note)), 'the progress shows');
  assert.equal(await goCount(page), 14 - 5, 'the positions done before the reload are not searched again');
  assert.deepEqual(await summary(page), figures);
  assert.deepEqual(await marks(page), QUELLARK_MARKS);
  assert.equal(await text(page, '#review-note'), '');
  await page.reload();
  await waitForData(page, { review: 'done', engine: 'idle' });
  assert.equal(await goCount(page), 0, 'a finished review does not start again');
  assert.deepEqual(errors, []);
});

test('a strong review cut by a reload while it looks again at its blunders goes on from there, with the same marks', { timeout: 600_000 }, async () => {
  const { page, errors } = opened;
  await waitForData(page, { review: 'done' });
  // The strong engine's searches, as the page sends them; with holdDeeper, every deeper search
  // after the first is held back, so that the reload cuts the review there whatever the speed.
  const { identifier } = await page.evaluateOnNewDocument(() => {
    window.strongGoes = [];
    const send = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      if (typeof message === 'string' && message.startsWith('go nodes')) {
        if (window.holdDeeper && message === 'go nodes 600000' && window.strongGoes.includes(message)) return undefined;
        window.strongGoes.push(message);
      }
      return send.call(this, message, ...rest);
    };
  });
  try {
    await page.reload();
    await waitForData(page, { engine: 'idle', review: 'done' });
    await page.click('#review-strong');
    await waitForData(page, { review: 'running' });
    await waitForData(page, { review: 'done' }, GAME_WAIT);
    const whole = { marks: await marks(page), goes: await page.evaluate(() => window.strongGoes) };
    const deeper = whole.goes.filter((go) => go === 'go nodes 600000').length;
    assert.deepEqual([whole.goes.length - deeper, deeper > 1], [SANS.length, true], `each position once, then more than one deeper search: ${whole.goes}`);

    await page.evaluate(() => { window.holdDeeper = true; window.strongGoes = []; });
    await page.click('#review-strong');
    await page.waitForFunction((first) => document.getElementById('review-progress').value === first, GAME_WAIT, SANS.length + 2);
    await page.reload();
    await waitForData(page, { review: 'done', engine: 'idle' }, GAME_WAIT);
    const after = await page.evaluate(() => window.strongGoes);
    assert.deepEqual(after, Array(deeper - 1).fill('go nodes 600000'), 'only the deeper searches not done before the reload');
    assert.deepEqual(await marks(page), whole.marks);
    assert.deepEqual(errors, []);
  } finally {
    await page.removeScriptToEvaluateOnNewDocument(identifier);
  }
});

test('at 1280x900 the review and the learning sit beside the board, which stays whole in view', async () => {
  const { page } = opened;
  await waitForData(page, { review: 'done' });
  await page.evaluate(() => window.scrollTo(0, 0));
  await page.click('#learn-start');
  await waitForData(page, { learn: 'asking' });
  const board = await box(page, '#board');
  const prompt = await box(page, '#learn-text');
  const graph = await box(page, '#review-graph');
  assert.ok(board.top >= 0 && board.bottom <= 900, `the board is whole in view (${board.top} to ${board.bottom})`);
  for (const [name, shown] of [['the prompt', prompt], ['the graph', graph]]) {
    assert.ok(shown.left >= board.right && shown.top >= 0 && shown.bottom <= 900, `${name} beside the board, in view`);
  }
  await screenshot(page, 'review-learn-1280');
  await page.click('#learn-stop');
  await waitForData(page, { learn: 'off' });
});

test('on a phone on its side the buttons under the board and the player\'s own clock are whole in view', async () => {
  const { page } = opened;
  for (const [width, height] of [[844, 390], [740, 360]]) {
    await page.setViewport({ width, height });
    await page.evaluate(() => window.scrollTo(0, 0));
    for (const id of ['clock-white', 'nav-first', 'flip']) {
      const shown = await box(page, `#${id}`);
      assert.ok(shown.top >= 0 && shown.bottom <= height && shown.right <= width, `${width}x${height}: #${id} in view (bottom ${shown.bottom})`);
    }
    await screenshot(page, `phone-landscape-review-${width}`);
  }
  await page.setViewport({ width: 1280, height: 900 });
});

test('a declined draw\'s note and a typed move\'s refusal go when the game ends', async () => {
  const { page } = opened;
  await startGame(page, { color: 'w', clock: '5+3' });
  await clickMove(page, 'e2', 'e4');
  await waitForData(page, { ply: 2 }, GAME_WAIT);
  await page.click('#offer-draw');
  await page.waitForSelector('#message:not([hidden])', WAIT);
  assert.match(await text(page, '#message'), /^Quellark declines the draw: it is too early/);
  await page.click('#nav-back');
  await waitForData(page, { viewPly: 1 });
  await setField(page, '#move-input', 'Nf3');
  await page.click('#move-submit');
  await page.waitForSelector('#move-problem:not([hidden])', WAIT);
  assert.match(await text(page, '#move-problem'), /^The board shows an earlier position/);
  await page.click('#resign');
  await page.click('#resign-yes');
  await waitForData(page, { phase: 'over' });
  assert.equal(await page.$eval('#message', (node) => node.hidden), true, 'no note of a game that is over');
  assert.equal(await page.$eval('#move-problem', (node) => node.hidden), true, 'nor of its turn');
});
