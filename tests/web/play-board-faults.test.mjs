// The board, the keys and the analysis as a player meets them: a promotion dialog that belongs
// to its position, the engine's position rules, a restored form, long games, a hidden tab,
// positions without moves, and words a player understands.
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  Chess, FIXTURES, GAME_WAIT, SITE, WAIT, clickMove, data, loadFen, openPage, screenshot, seededRandom, startGame,
  text, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';
import { launchBrowser } from './browser.mjs';

const WRAPPED = `${FIXTURES}/wrapped-engine.js`;
const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

test('a pending promotion is cancelled by every change of the shown position', async () => {
  const { page, close } = await openPage();
  try {
    const fen = '7k/P7/8/8/8/8/8/K7 w - - 0 1';
    await loadFen(page, fen);
    await waitForData(page, { fen });
    await clickMove(page, 'a1', 'b1');
    await waitForData(page, { ply: 1 });
    await clickMove(page, 'h8', 'g8');
    await waitForData(page, { ply: 2 });
    await clickMove(page, 'a7', 'a8');
    await page.waitForSelector('#promotion:not([hidden])', WAIT);
    await page.keyboard.press('ArrowLeft');
    await page.waitForSelector('#promotion[hidden]', WAIT);
    await waitForData(page, { viewPly: 1, ply: 2 });

    // A New game while the dialog is up: the dialog goes, and the new game takes moves.
    await page.keyboard.press('End');
    await waitForData(page, { viewPly: 2 });
    await clickMove(page, 'a7', 'a8');
    await page.waitForSelector('#promotion:not([hidden])', WAIT);
    await startGame(page, { color: 'w', clock: '5+3' });
    await page.waitForSelector('#promotion[hidden]', WAIT);
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
  } finally {
    await close();
  }
});

test('positions are taken as the engine takes them: no castling without its rook, no search of another position', async () => {
  const { page, errors, close } = await openPage();
  try {
    await loadFen(page, 'knnnnnnn/8/8/8/8/N7/NNNNNNNN/NNNNNNNK w - - 0 1');
    await page.waitForSelector('#fen-problem:not([hidden])', WAIT);
    assert.match(await text(page, '#fen-problem'), /White has more than 16 pieces/);

    await loadFen(page, '4k3/p7/8/8/8/8/P7/4K3 w K - 0 1');
    const normal = '4k3/p7/8/8/8/8/P7/4K3 w - - 0 1';
    await waitForData(page, { fen: normal });
    await startGame(page, { color: 'w', clock: '5+3', from: 'board' });
    await clickMove(page, 'e1', 'g1');   // O-O with no rook
    await sleep(300);
    assert.equal((await data(page)).ply, '0');
    await clickMove(page, 'a2', 'a3');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    const log = await uciLog(page);
    assert.ok(log.includes(`> position fen ${normal} moves a2a3`));
    assert.ok(!log.some((line) => line.startsWith('< info string')), 'the engine refused nothing');
    const game = new Chess(normal);
    game.move('a3');
    assert.doesNotThrow(() => game.move((log.filter((line) => line.startsWith('< bestmove')).at(-1)).split(' ')[2]));
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a position the engine refuses ends that search with a message, never with an answer', async () => {
  const { page, close } = await openPage({ engineModule: WRAPPED, knobs: { refusePositions: true } });
  try {
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { phase: 'over', reason: 'engine-refused', ply: 1 });
    assert.match(await text(page, '#status'), /the engine refused this position/);

    await loadFen(page, '6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1');
    await waitForData(page, { phase: 'free' });
    await page.click('#analyse');
    await waitForData(page, { analysis: 'refused', engine: 'idle' });
    assert.match(await text(page, '#eval-summary'), /could not analyse this position/);
    assert.equal(await text(page, '#score'), '–', 'no score of another position');
  } finally {
    await close();
  }
});

test('a custom clock the browser restores empty is replaced, and the board takes the first move', async () => {
  // Some browsers (Firefox) put the form's last values back while the page is parsed, before
  // its scripts run; Chromium does it later. This puts them back as the former do.
  const restore = () => {
    new MutationObserver(() => {
      const select = document.getElementById('clock-select');
      const minutes = document.getElementById('custom-minutes');
      if (select && minutes && !minutes.dataset.restored) {
        select.value = 'custom';
        minutes.value = '';
        minutes.dataset.restored = 'yes';
      }
    }).observe(document, { childList: true, subtree: true });
  };
  const { page, errors, close } = await openPage({ init: restore, firstVisit: 'keep' });
  try {
    assert.equal(await page.$eval('#custom-minutes', (node) => node.dataset.restored), 'yes');
    assert.match(await text(page, '#message'), /custom clock in the form could not be used/);
    await page.click('#new-game');
    await waitForData(page, { phase: 'playing' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    assert.match(await page.$eval('#pgn-output', (node) => node.value), /\[TimeControl "300\+3"\]/);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a 300-ply game steps back and forth through its positions', async () => {
  const { page, close } = await openPage();
  try {
    // A random game of 300 plies, from the first seed whose game lasts that long.
    let game;
    for (let seed = 1; !game; seed++) {
      const random = seededRandom(seed);
      const candidate = new Chess();
      while (candidate.history().length < 300 && !candidate.isGameOver()) {
        const moves = candidate.moves();
        candidate.move(moves[Math.floor(random() * moves.length)]);
      }
      if (candidate.history().length === 300) game = candidate;
    }
    await page.$eval('#pgn-input', (node, pgn) => { node.value = pgn; }, game.pgn());
    await page.click('#load-pgn');
    await waitForData(page, { ply: 300, viewPly: 300 });
    const fens = [];
    const replay = new Chess();
    fens.push(replay.fen());
    for (const san of game.history()) fens.push((replay.move(san), replay.fen()));
    await page.click('#nav-back');
    for (let ply = 299; ply >= 295; ply--) {
      await waitForData(page, { viewPly: ply, fen: fens[ply] });
      await page.keyboard.press('ArrowLeft');
    }
    await page.keyboard.press('Home');
    await waitForData(page, { viewPly: 0, fen: fens[0] });
    await page.click('#moves button[data-ply="200"]');
    await waitForData(page, { viewPly: 200, fen: fens[200] });
  } finally {
    await close();
  }
});

test('analysis pauses while the page is hidden and goes on when it is shown again', async () => {
  const { page, browser, close } = await openPage();
  try {
    await loadFen(page, 'r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3');
    await page.click('#analyse');
    await waitForData(page, { engine: 'analysing' });
    const other = await browser.newPage();
    await other.bringToFront();
    // Stopped and answered: an iteration that ended before the engine read the stop may still
    // print its info line between the two. A hidden page draws no frames, so the wait polls by
    // the clock rather than by frames.
    await page.waitForFunction(() => {
      const lines = document.getElementById('uci-log').textContent.trim().split('\n');
      const sent = lines.filter((line) => line.startsWith('> '));
      return sent.at(-1) === '> stop' && lines.at(-1).startsWith('< bestmove');
    }, { ...WAIT, polling: 100 });
    const paused = (await uciLog(page)).length;
    await sleep(1500);
    assert.equal((await uciLog(page)).length, paused, 'nothing sent or searched while hidden');
    await page.bringToFront();
    await waitForData(page, { engine: 'analysing', analysis: 'running' });
    assert.equal((await uciLog(page)).slice(paused).filter((line) => line === '> go infinite').length, 1);
  } finally {
    await close();
  }
});

test('navigation keys work after ticking Analyse, and never with a modifier', async () => {
  const { page, close } = await openPage();
  try {
    await page.$eval('#pgn-input', (node) => { node.value = '1. e4 e5 2. Nf3 Nc6 *'; });
    await page.click('#load-pgn');
    await waitForData(page, { viewPly: 4 });
    await page.click('#analyse');           // the focus stays on the box
    await page.keyboard.press('ArrowLeft');
    await waitForData(page, { viewPly: 3 });
    await page.evaluate(() => {
      window.leftPrevented = null;
      window.addEventListener('keydown', (event) => { if (event.altKey) window.leftPrevented = event.defaultPrevented; });
    });
    await page.keyboard.down('Alt');
    await page.keyboard.press('ArrowLeft');
    await page.keyboard.up('Alt');
    await sleep(200);
    assert.equal((await data(page)).viewPly, '3');
    assert.equal(await page.evaluate(() => window.leftPrevented), false, 'Alt+← is left to the browser');
    await page.focus('#fen-input');
    await page.keyboard.press('ArrowLeft');  // moves the caret in the field, not the game
    await sleep(200);
    assert.equal((await data(page)).viewPly, '3');
    await page.click('#analyse');
  } finally {
    await close();
  }
});

test('a mated or stalemated position under analysis says the game is over and sends the engine nothing', async () => {
  const { page, close } = await openPage();
  try {
    await loadFen(page, 'R5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 1 1');
    await waitForData(page, { phase: 'free' });
    const before = (await uciLog(page)).length;
    await page.click('#analyse');
    await waitForData(page, { analysis: 'over', engine: 'idle' });
    assert.match(await text(page, '#eval-summary'), /The game is over in this position/);
    assert.match(await text(page, '#status'), /White wins by checkmate/);
    await screenshot(page, 'analysis-over');
    await loadFen(page, '7k/5Q2/6K1/8/8/8/8/8 b - - 0 1');
    await waitForData(page, { analysis: 'over', engine: 'idle', fen: '7k/5Q2/6K1/8/8/8/8/8 b - - 0 1' });
    assert.match(await text(page, '#status'), /Draw by stalemate/);
    assert.ok(!(await uciLog(page)).slice(before).some((line) => line.startsWith('> go')));
  } finally {
    await close();
  }
});

test('an engine that does not start or does not answer stop ends in a message, not a waiting page', async () => {
  // The page's own clock for the start-up limit runs a hundred times fast, so that the test
  // need not wait the minute a slow machine is given.
  const fastLimit = () => {
    const setTimeoutAsUsual = window.setTimeout;
    window.setTimeout = (callback, ms, ...rest) => setTimeoutAsUsual(callback, ms >= 60_000 ? ms / 100 : ms, ...rest);
  };
  const silent = await openPage({ engineModule: WRAPPED, knobs: { silentStart: true }, init: fastLimit, ready: null });
  try {
    await silent.page.waitForSelector('body[data-engine="error"]', WAIT);
    // The message may be drawn a moment after the state.
    await silent.page.waitForFunction(() => /engine could not start/.test(document.getElementById('message').textContent), WAIT);
    assert.match(await text(silent.page, '#message details code'), /did not finish its start-up/);
  } finally {
    await silent.close();
  }
  const { page, close } = await openPage({ engineModule: WRAPPED });
  try {
    // The engine's second move at 15+10 takes many seconds (its first is short).
    await startGame(page, { color: 'w', clock: '15+10' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2, engine: 'idle' }, GAME_WAIT);
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { engine: 'thinking' });
    await page.evaluate(() => { window.engineKnobs = { ignoreStop: true }; });
    await page.click('#takeback');
    await waitForData(page, { engine: 'error', phase: 'over', reason: 'engine-failure' });
    await page.waitForFunction(() => /did not answer stop/.test(document.querySelector('#message details code')?.textContent), WAIT);
    assert.doesNotMatch(await text(page, '#status'), /Taking back/);
  } finally {
    await close();
  }
});

test('words a player understands: the engine\'s failure with its detail behind a click, and a page opened as a file', async () => {
  const { page, close } = await openPage({ blocked: /quellark-engine\.js$/, firstVisit: 'keep' });
  try {
    const message = await text(page, '#message .message-text');
    assert.match(message, /engine could not start or stopped working/);
    assert.doesNotMatch(message, /magic|wasm|Quellark:/i, 'no developer words in the message');
    assert.equal(await page.$eval('#message details', (node) => node.open), false);
    await page.click('#message details summary');
    assert.equal(await page.$eval('#message details', (node) => node.open), true);
    await screenshot(page, 'engine-failure-detail');
  } finally {
    await close();
  }
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    await page.goto(`file://${path.join(SITE, 'index.html')}`);
    await page.waitForSelector('#served-note:not([hidden])', WAIT);
    assert.match(await text(page, '#served-note'), /must be served by a web server.*node web\/serve\.mjs/s);
    await screenshot(page, 'file-page');
  } finally {
    await browser.close();
  }
});
