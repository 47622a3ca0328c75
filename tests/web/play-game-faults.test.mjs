// A game against the engine as a player meets it: a finished game kept as it ended, the clocks'
// rules (first moves untimed, a move after the flag, start-up not charged), take back, resign.
import assert from 'node:assert/strict';
import {
  Chess, FIXTURES, GAME_WAIT, WAIT, clickMove, data, openPage, screenshot, startGame, text, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';

const WRAPPED = `${FIXTURES}/wrapped-engine.js`;
const pgnOf = (page) => page.$eval('#pgn-output', (node) => node.value);
const gos = async (page) => (await uciLog(page)).filter((line) => line.startsWith('> go'));

test('a finished game stays as it ended: a move from one of its positions starts a side line', async () => {
  const { page, errors, close } = await openPage();
  try {
    await startGame(page, { color: 'w', clock: '5+3' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { ply: 4 }, GAME_WAIT);
    await page.click('#resign');
    await page.click('#resign-yes');
    await waitForData(page, { phase: 'over', reason: 'resignation' });
    const kept = await pgnOf(page);
    const game = new Chess();
    game.loadPgn(kept);
    const reply = game.history({ verbose: true })[1].lan;

    await page.keyboard.press('Home');
    await page.keyboard.press('ArrowRight');
    await waitForData(page, { viewPly: 1 });
    const other = reply === 'h7h6' ? ['a7', 'a6'] : ['h7', 'h6'];
    await clickMove(page, ...other);
    await waitForData(page, { viewPly: 2, lastMove: other.join('') });
    const written = await pgnOf(page);
    const san = other[1] === 'a6' ? 'a6' : 'h6';
    // The same game with the side line in it: every move, the Result, Termination and Event (the
    // rows of the movetext may wrap elsewhere).
    const words = (pgn) => pgn.replace(/\s+/g, ' ');
    assert.equal(words(written).replace(` (1... ${san})`, ''), words(kept));
    assert.match(words(written), new RegExp(`1\\. e4 \\{\\[%clk 0:05:00\\]\\} 1\\.\\.\\. \\S+ \\{\\[%clk 0:05:00\\]\\} \\(1\\.\\.\\. ${san}\\) 2\\. d4 `));
    assert.match(await text(page, '#status'), /side line; the game stays as it ended/);
    // The engine's last thinking was about the game's position, not this one: no score is shown as the board's.
    assert.equal(await page.$eval('#thinking-other', (node) => node.hidden), false);
    assert.equal(await page.$eval('#score', (node) => getComputedStyle(node).visibility), 'hidden');
    const share = await page.$eval('#score-bar-white', (node) => node.offsetHeight / node.parentNode.offsetHeight);
    assert.ok(Math.abs(share - 0.5) < 0.02, `the bar stands even, not at ${share}`);
    await screenshot(page, 'side-line');

    // The game's last position takes no move; the page says why.
    await page.keyboard.press('ArrowUp');
    await page.click('#moves li:not(.variations) button[data-ply="4"]');
    await waitForData(page, { viewPly: 4, ply: 4 });
    // Right after the engine's move its thinking is about the board again.
    assert.equal(await page.$eval('#thinking-other', (node) => node.hidden), true);
    assert.equal(await page.$eval('#score', (node) => getComputedStyle(node).visibility), 'visible');
    await clickMove(page, 'g1', 'f3');
    await page.waitForSelector('#message:not([hidden])', WAIT);
    assert.match(await text(page, '#message'), /The game is over/);
    assert.equal(await pgnOf(page), written);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('each side\'s first move is untimed, as White and as Black, and again after taking back to it', async () => {
  const { page, close } = await openPage();
  try {
    await startGame(page, { color: 'b', clock: '1+0' });
    await waitForData(page, { ply: 1 }, GAME_WAIT);
    assert.equal(await page.$eval('#clock-white', (node) => node.dataset.ms), '60000', 'the engine\'s first move');
    await clickMove(page, 'e7', 'e6');
    await waitForData(page, { ply: 3 }, GAME_WAIT);
    let go = (await gos(page)).at(-1);
    assert.equal(go, '> go wtime 60000 btime 60000 winc 0 binc 0', 'both first moves untimed');
    await page.click('#takeback');
    await waitForData(page, { ply: 1, engine: 'idle' });
    assert.equal(await page.$eval('#clock-black', (node) => node.dataset.running), 'false');
    const black = await page.$eval('#clock-black', (node) => node.dataset.ms);
    await new Promise((resolve) => { setTimeout(resolve, 1000); });
    await clickMove(page, 'c7', 'c6');
    await waitForData(page, { ply: 3 }, GAME_WAIT);
    go = (await gos(page)).at(-1);
    // Untimed: Black's clock as it was after the take back (shown rounded, sent cut).
    const btime = Number(go.match(/^> go wtime \d+ btime (\d+) winc 0 binc 0$/)?.[1]);
    assert.ok(Math.abs(btime - Number(black)) <= 1, `the first move after taking back to it is untimed: ${go}, ${black}`);
  } finally {
    await close();
  }
});

test('the engine\'s start-up is not charged to its clock, and go carries the times it is sent with', async () => {
  const { page, close } = await openPage({ engineModule: WRAPPED, knobs: { startDelayMs: 1500 }, ready: 'body[data-phase="playing"]' });
  try {
    await clickMove(page, 'e2', 'e4');   // before the engine has started
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    assert.equal(await page.$eval('#clock-black', (node) => node.dataset.ms), '300000');
    await clickMove(page, 'd2', 'd4');
    await page.waitForFunction(() => document.body.dataset.engine === 'thinking', WAIT);
    const white = Number(await page.$eval('#clock-white', (node) => node.dataset.ms));
    const go = (await gos(page)).at(-1).match(/^> go wtime (\d+) btime (\d+) winc 3000 binc 3000$/);
    assert.ok(go, 'a timed go');
    assert.equal(Number(go[2]), 300000, 'the engine\'s clock as it was when go was sent');
    // The page shows whole milliseconds rounded, go sends them cut.
    assert.ok(Math.abs(Number(go[1]) - white) <= 1, `White's clock as it stopped with the move, increment included: ${go[1]}, ${white}`);
  } finally {
    await close();
  }
});

test('a move made after the flag fell is not accepted: the game ends on time', async () => {
  const { page, close } = await openPage();
  try {
    await startGame(page, { color: 'w', clock: 'custom', minutes: 0.1, increment: 5 });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    await page.waitForFunction(() => document.getElementById('clock-white').dataset.running === 'true', WAIT);
    // A busy page: the clock's tick cannot run, and the person's clicks wait behind it.
    const busy = page.evaluate(() => { const until = performance.now() + 6500; while (performance.now() < until); });
    await clickMove(page, 'd2', 'd4');
    await busy;
    await waitForData(page, { phase: 'over', reason: 'time', result: '0-1' });
    assert.equal((await data(page)).ply, '2', 'the late move is not in the game');
    assert.equal(await page.$eval('#clock-white', (node) => node.dataset.ms), '0', 'no increment for it');
  } finally {
    await close();
  }
});

test('resign asks first; take back is dropped when a new game starts during it; each game begins with ucinewgame', async () => {
  const { page, close } = await openPage();
  try {
    await startGame(page, { color: 'w', clock: '15+10' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { engine: 'thinking' });
    await page.click('#resign');
    assert.equal((await data(page)).phase, 'playing', 'one click does not resign');
    await page.waitForSelector('#resign-confirm:not([hidden])', WAIT);
    await screenshot(page, 'resign-confirm');
    await page.click('#resign-no');
    assert.equal((await data(page)).phase, 'playing');

    // Take back, and before the engine's stop is answered a new game: the new game stays as new.
    const before = Number((await data(page)).gameCount);
    await page.click('#takeback');
    await page.click('#new-game');
    await waitForData(page, { gameCount: before + 1, ply: 0, phase: 'playing', engine: 'idle' });
    await new Promise((resolve) => { setTimeout(resolve, 500); });
    assert.deepEqual([(await data(page)).ply, await text(page, '#status')], ['0', 'You play White: make your first move']);
    const log = await uciLog(page);
    assert.ok(log.lastIndexOf('> ucinewgame') > log.lastIndexOf('> stop'), 'ucinewgame after the old search ended');
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    assert.match((await uciLog(page)).filter((line) => line.startsWith('> position')).at(-1), / moves d2d4$/);
  } finally {
    await close();
  }
});
