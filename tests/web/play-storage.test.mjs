// A reload loses nothing: the game in progress, on the person's move or the engine's, and the
// settings come back from the browser's storage, each read and checked apart; a stored record
// that cannot be read is kept aside with a message; a reload while the engine starts keeps the
// game as it was; two tabs follow the newest game.
import assert from 'node:assert/strict';
import {
  COUNT_WRITES,
  FIXTURES, GAME_WAIT, WAIT, clickMove, data, openPage, screenshot, startGame, text, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';

const pgnOf = (page) => page.$eval('#pgn-output', (node) => node.value);
const clockOf = (page, id) => page.$eval(id, (node) => Number(node.dataset.ms));

async function reload(page) {
  await page.reload();
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
}

test('a game reloaded on the person\'s move goes on where it was, with its clocks', async () => {
  const { page, errors, close } = await openPage();
  try {
    await startGame(page, { color: 'w', clock: '3+2' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { ply: 4 }, GAME_WAIT);
    const before = { ...(await data(page)), pgn: await pgnOf(page), black: await clockOf(page, '#clock-black') };
    await reload(page);
    await waitForData(page, { phase: 'playing', ply: 4, fen: before.fen });
    assert.equal(await pgnOf(page), before.pgn);
    assert.equal(await text(page, '#status'), 'Your move');
    assert.equal(await clockOf(page, '#clock-black'), before.black, 'the engine\'s clock as it stood');
    const white = await clockOf(page, '#clock-white');
    assert.ok(white < 180_000 + 2000 && white > 100_000, `White's clock goes on from where it stood: ${white}`);
    assert.equal(await page.$eval('#clock-white', (node) => node.dataset.running), 'true');
    await clickMove(page, 'g1', 'f3');
    await waitForData(page, { ply: 6 }, GAME_WAIT);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a game reloaded on the engine\'s move asks it to move; the game is written when it changes, not as it is drawn', async () => {
  const { page, close } = await openPage({ init: COUNT_WRITES });
  try {
    await startGame(page, { color: 'w', clock: '15+10' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { engine: 'thinking' });
    // The page is drawn again and again (the board flipped, the moves stepped through) while
    // the game does not change.
    const writes = await page.evaluate(() => window.gameWrites);
    for (const flip of [true, false]) {
      await page.click('#flip');
      await waitForData(page, { orientation: flip ? 'black' : 'white' });
      await page.keyboard.press('Home');
      await waitForData(page, { viewPly: 0 });
      await page.keyboard.press('End');
      await waitForData(page, { viewPly: 1 });
    }
    assert.equal((await data(page)).engine, 'thinking');
    assert.equal(await page.evaluate(() => window.gameWrites), writes, 'no write while nothing changed');
    await reload(page);
    await waitForData(page, { phase: 'playing', ply: 2 }, GAME_WAIT);
    const log = await uciLog(page);
    assert.ok(log.some((line) => /^> position fen \S+ w KQkq - 0 1 moves e2e4$/.test(line)));
    assert.equal(log.filter((line) => line.startsWith('> go')).length, 1);
  } finally {
    await close();
  }
});

test('settings come back after a reload, the board\'s side too, also for a game as Black', async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.select('#color-select', 'b');
    await page.select('#clock-select', '10+5');
    await page.select('#level-select', '3');
    await page.click('#flip');
    await waitForData(page, { orientation: 'black' });
    await reload(page);
    assert.deepEqual(await page.$eval('#new-game-form', () => ['color-select', 'clock-select', 'level-select']
      .map((id) => document.getElementById(id).value)), ['b', '10+5', '3']);
    await waitForData(page, { orientation: 'black' });

    await startGame(page, { color: 'b', clock: '10+5' });
    await waitForData(page, { ply: 1, orientation: 'black' }, GAME_WAIT);
    await reload(page);
    await waitForData(page, { phase: 'playing', ply: 1, orientation: 'black' });
    assert.equal(await text(page, '#status'), 'You play Black: make your first move');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

const GAME_KEY = 'quellark-play-game';
const SETTINGS_KEY = 'quellark-play-settings';
const HEADERS = '[Event "Casual game against Quellark"]\n[Site "?"]\n[Date "2026.12.25"]\n[Round "?"]\n[White "You"]\n[Black "Quellark 1.0"]\n';
// A game as White after 1. e4 e5 at 5+3, at full strength, on the person's move.
const game = (changes = {}) => ({
  humanColor: 'w', timeControl: { baseMs: 300_000, incrementMs: 3000 }, level: 8,
  remaining: { w: 290_000, b: 297_000 }, outcome: null, ...changes,
});
const record = (pgn, changes, format = { format: 1, stamp: 1 }) => JSON.stringify({ ...format, pgn: HEADERS + pgn, game: game(changes) });
const GOOD = record('[Result "*"]\n\n1. e4 e5 *');

// Leaves `items` (key: text, or null for none) in the site's storage, from another page of the
// site, as an older page would have left them, and opens the play page on them.
async function openOn(page, server, items) {
  await page.goto(`${server.url}engine/`);
  await page.evaluate((items) => {
    localStorage.clear();
    for (const [key, value] of Object.entries(items)) if (value !== null) localStorage.setItem(key, value);
  }, items);
  await page.goto(server.url);
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
}

const asideOf = (page) => page.evaluate((key) => Object.keys(localStorage).filter((name) => name.startsWith(`${key}-unread-`))
  .map((name) => localStorage.getItem(name)), GAME_KEY);

test('a stored game that cannot be read is kept aside, untouched and shown to copy, and costs nothing else', async () => {
  const { page, server, errors, close } = await openPage();
  try {
    for (const [what, stored] of [
      ['not JSON', 'not json'],
      ['an illegal move', JSON.stringify({ pgn: '1. e4 Ke7', game: null })],
      ['a colour that is none', record('\n1. e4 e5 *', { humanColor: 'x' })],
      ['a clock time below zero', record('\n1. e4 e5 *', { remaining: { w: -5, b: 297_000 } })],
      ['a clock at 0:00 in a game not lost on time', record('\n1. e4 e5 *', { remaining: { w: 0, b: 297_000 } })],
      ['no clock at all', record('\n1. e4 e5 *', { timeControl: { baseMs: 0, incrementMs: 3000 } })],
      ['an outcome without its words', record('[Result "0-1"]\n\n1. e4 e5 0-1', { outcome: { result: '0-1' } })],
      ['a mate with no outcome', record('\n1. f3 e5 2. g4 Qh4# *')],
      ['a result its outcome does not have', record('[Result "1-0"]\n\n1. e4 e5 1-0')],
      ['a format of a newer page', record('\n1. e4 e5 *', {}, { format: 2, stamp: 1 })],
    ]) {
      await openOn(page, server, { [GAME_KEY]: stored, [SETTINGS_KEY]: JSON.stringify({ 'clock-select': '10+5' }) });
      assert.match(await text(page, '#message'), /^The game kept in this browser could not be read, so a new one begins\. Its record is kept aside/, what);
      assert.deepEqual(await asideOf(page), [stored], `${what}: kept aside as it was`);
      assert.equal(await page.$eval('#message .kept-record', (node) => node.value), stored, `${what}: shown to copy`);
      assert.equal(await page.$eval('#clock-select', (node) => node.value), '10+5', `${what}: the settings stay`);
      await waitForData(page, { phase: 'playing', ply: 0 });
      const kept = await page.evaluate((key) => JSON.parse(localStorage.getItem(key)), GAME_KEY);
      assert.match(kept.pgn, /\n\n\*$/, `${what}: the new game is kept in its place`);
    }
    await page.click('#message summary');
    await page.$eval('#message', (node) => node.scrollIntoView());
    await screenshot(page, 'kept-aside');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a stored game that cannot be read, in a storage too full to keep it aside: the page says so and shows it to copy', async () => {
  const { page, server, errors, close } = await openPage();
  try {
    const stored = 'not json';
    await page.goto(`${server.url}engine/`);
    // The storage filled up to its last character, the unreadable game in it.
    const left = await page.evaluate((key, stored) => {
      localStorage.clear();
      localStorage.setItem(key, stored);
      let index = 0;
      for (let size = 1 << 20; size >= 1;) {
        try {
          localStorage.setItem(`filler-${index++}`, 'x'.repeat(size));
        } catch {
          size >>= 1;
        }
      }
      return localStorage.getItem(key);
    }, GAME_KEY, stored);
    assert.equal(left, stored);
    await page.goto(server.url);
    await page.waitForSelector('body[data-engine="idle"]', WAIT);
    assert.match(await text(page, '#message'), /could not be read, so a new one begins\. Its record could not be kept aside \(the browser's storage is full or switched off\), so it is lost once the new game is kept: copy it from Details now to keep it\./);
    assert.equal(await page.$eval('#message .kept-record', (node) => node.value), stored);
    assert.deepEqual(await asideOf(page), []);
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), GAME_KEY), stored, 'nothing removed it');
    await waitForData(page, { phase: 'playing', ply: 0 });
    await page.click('#message summary');
    await screenshot(page, 'storage-full');
    await page.evaluate(() => localStorage.clear());
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('settings an older page left, or that cannot be read, cost at most the settings, never the game', async () => {
  const { page, server, errors, close } = await openPage();
  try {
    for (const [what, settings, message, color] of [
      ['with a boolean', JSON.stringify({ 'color-select': 'b', sound: true, thinking: 'on' }), null, 'b'],
      ['not JSON', '{"color-select": "b"', /The settings kept in this browser could not be read, so the usual ones apply\./, 'w'],
      ['of this page', JSON.stringify({ format: 1, values: { 'color-select': 'random' } }), null, 'random'],
    ]) {
      await openOn(page, server, { [GAME_KEY]: GOOD, [SETTINGS_KEY]: settings });
      await waitForData(page, { phase: 'playing', ply: 2, fen: 'rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2' });
      assert.equal(await text(page, '#status'), 'Your move', what);
      assert.equal(await page.$eval('#color-select', (node) => node.value), color, what);
      const shown = await page.$eval('#message', (node) => (node.hidden ? null : node.textContent));
      if (message) assert.match(shown, message, what);
      else assert.equal(shown, null, what);
    }
    assert.equal(await page.$eval('#show-thinking', (node) => node.checked), false, 'the last settings had no thinking');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a game reloaded while the engine starts is as it was: a resigned one takes no move, a running one gets one engine turn', async () => {
  const { page, errors, close } = await openPage({
    engineModule: `${FIXTURES}/wrapped-engine.js`, knobs: { startDelayMs: 2500 }, ready: 'body[data-engine="idle"]',
  });
  try {
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    await page.click('#resign');
    await page.click('#resign-yes');
    await waitForData(page, { phase: 'over', reason: 'resignation' });
    const pgn = await page.$eval('#pgn-output', (node) => node.value);
    await page.reload();
    await waitForData(page, { engine: 'starting', phase: 'over', result: '0-1', ply: 2 });
    assert.match(await text(page, '#status'), /wins: White resigned$/);
    await clickMove(page, 'd2', 'd4');
    await page.waitForSelector('body[data-engine="idle"]', WAIT);
    await clickMove(page, 'd2', 'd4');
    assert.deepEqual([(await data(page)).phase, (await data(page)).ply], ['over', '2']);
    assert.equal(await page.$eval('#pgn-output', (node) => node.value), pgn, 'no move after the result');
    assert.equal((await uciLog(page)).filter((line) => line.startsWith('> go')).length, 0);

    // A running game: a move before the engine runs gets exactly one answer, after ucinewgame.
    await startGame(page, { color: 'w', clock: '1+0' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    await page.reload();
    await waitForData(page, { engine: 'starting', phase: 'playing', ply: 2 });
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { ply: 4 }, GAME_WAIT);
    const log = await uciLog(page);
    assert.equal(log.filter((line) => line.startsWith('> go')).length, 1, 'one engine turn');
    assert.ok(log.indexOf('> ucinewgame') >= 0 && log.indexOf('> ucinewgame') < log.indexOf(log.find((line) => line.startsWith('> position'))),
      'the engine hears of the game before its search');
    assert.equal(await text(page, '#status'), 'Your move');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('two tabs on one game: each follows the newest game, and neither writes an older one over it', async () => {
  const { page, browser, server, errors, close } = await openPage();
  try {
    await startGame(page, { color: 'w', clock: '1+0' });
    const other = await browser.newPage();
    const otherErrors = [];
    other.on('pageerror', (error) => otherErrors.push(error.message));
    await other.goto(server.url);
    await other.waitForSelector('body[data-engine="idle"]', WAIT);
    await waitForData(other, { phase: 'playing', ply: 0 });

    // A tab in the background draws nothing until it is shown, as in any browser.
    const shown = async (tab, wanted) => {
      await tab.bringToFront();
      await waitForData(tab, wanted, GAME_WAIT);
    };
    await shown(page, { phase: 'playing' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    await shown(other, { ply: 2, fen: (await data(page)).fen });
    // A redraw in the other tab (Flip) writes nothing over the game.
    await other.click('#flip');
    await waitForData(other, { orientation: 'black' });
    await shown(page, { ply: 2 });
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { ply: 4 }, GAME_WAIT);
    await shown(other, { ply: 4, fen: (await data(page)).fen });
    // A move in the other tab: the first one follows it.
    await clickMove(other, 'g1', 'f3');
    await waitForData(other, { ply: 6 }, GAME_WAIT);
    await shown(page, { ply: 6, fen: (await data(other)).fen });
    const pgns = await Promise.all([page, other].map((each) => each.$eval('#pgn-output', (node) => node.value)));
    assert.equal(pgns[0], pgns[1]);
    const storedPgn = () => page.evaluate((key) => JSON.parse(localStorage.getItem(key)).pgn, GAME_KEY);
    assert.equal(await storedPgn(), pgns[0]);
    // The moves, their [%clk] comments aside.
    assert.match(pgns[0].replace(/\s*\{[^}]*\}/g, ''), /^1\. e4 1\.\.\. \S+ 2\. d4 2\.\.\. \S+ 3\. Nf3 3\.\.\. \S+ \*$/m);

    // A tab that missed the news (its storage events lost) flips and moves on its old game: its
    // flip writes nothing, its move writes nothing over the newer game, and it takes that one.
    const stale = await browser.newPage();
    await stale.evaluateOnNewDocument(() => window.addEventListener('storage', (event) => event.stopImmediatePropagation(), true));
    await stale.goto(server.url);
    await shown(stale, { ply: 6, engine: 'idle' });
    await shown(page, { ply: 6 });
    await clickMove(page, 'b1', 'c3');
    await waitForData(page, { ply: 8 }, GAME_WAIT);
    const newer = await page.$eval('#pgn-output', (node) => node.value);
    await shown(stale, { ply: 6 });
    await stale.click('#flip');
    await waitForData(stale, { orientation: 'black' });
    assert.equal(await storedPgn(), newer);
    await clickMove(stale, 'b1', 'c3');
    await waitForData(stale, { ply: 8, fen: (await data(page)).fen });
    assert.equal(await stale.$eval('#pgn-output', (node) => node.value), newer);
    assert.equal(await storedPgn(), newer);

    // Two tabs wrote at once and the older game landed last: the tab with the newer one writes
    // it again.
    await shown(page, { ply: 8 });
    const mine = await page.evaluate((key) => localStorage.getItem(key), GAME_KEY);
    await page.evaluate((key) => {
      const older = { ...JSON.parse(localStorage.getItem(key)), stamp: 1, pgn: '[Event "older"]\n\n1. a3 *' };
      localStorage.setItem(key, JSON.stringify(older));
      window.dispatchEvent(new StorageEvent('storage', { key, newValue: JSON.stringify(older) }));
    }, GAME_KEY);
    assert.equal(await page.evaluate((key) => localStorage.getItem(key), GAME_KEY), mine);
    assert.equal((await data(page)).ply, '8');
    assert.deepEqual([...errors, ...otherErrors], []);
  } finally {
    await close();
  }
});
