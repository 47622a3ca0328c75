// Ways out of a game besides the board: abort before both sides have moved, a draw offer that
// the page answers for the engine by its last score; and the material each side is ahead by.
import assert from 'node:assert/strict';
import {
  GAME_WAIT, WAIT, clickMove, data, loadFen, openPage, screenshot, startGame, text, waitForData, test,
} from './play-fixtures/page.mjs';

test('abort works until both sides have moved, and ends the game without a result', async () => {
  const { page, close } = await openPage();
  try {
    await startGame(page, { color: 'b', clock: '5+3' });
    await waitForData(page, { ply: 1 }, GAME_WAIT);
    assert.equal(await page.$eval('#abort', (node) => node.disabled), false, 'only the engine has moved');
    await page.click('#abort');
    await waitForData(page, { phase: 'over', reason: 'aborted', result: '*' });
    assert.match(await page.$eval('#pgn-output', (node) => node.value), /\[Termination "abandoned"\]/);

    await startGame(page, { color: 'w', clock: '5+3' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    assert.equal(await page.$eval('#abort', (node) => node.disabled), true, 'both sides have moved');
  } finally {
    await close();
  }
});

test('a draw offer is accepted only past the opening and when the engine stands worse', async () => {
  const { page, close } = await openPage();
  try {
    for (const { fen, move, answer } of [
      { fen: '4k3/8/8/8/8/8/3Q4/4K3 w - - 0 30', move: ['e1', 'f1'], answer: 'accepted' },   // a queen down for it
      { fen: '4k3/3q4/8/8/8/8/8/4K3 w - - 0 30', move: ['e1', 'f1'], answer: /it does not stand worse \(\+\d+\.\d\d for it\)/ },
      { fen: '4k3/8/8/8/8/8/3Q4/4K3 w - - 0 5', move: ['e1', 'f1'], answer: /too early in the game \(it considers a draw from move 20 on\)/ },
      // 1. e4 e6, about even: never a draw so soon.
      { fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', move: ['e2', 'e4'], answer: /too early in the game/ },
    ]) {
      await loadFen(page, fen);
      await waitForData(page, { fen });
      await startGame(page, { color: 'w', clock: '5+3', from: 'board' });
      await clickMove(page, ...move);
      await waitForData(page, { ply: 2 }, GAME_WAIT);
      await page.click('#offer-draw');
      if (answer === 'accepted') {
        await waitForData(page, { phase: 'over', reason: 'agreement', result: '1/2-1/2' });
        assert.match(await text(page, '#status'), /Draw agreed/);
      } else {
        await page.waitForSelector('#message:not([hidden])', WAIT);
        assert.match(await text(page, '#message'), /^Quellark declines the draw: /);
        assert.match(await text(page, '#message'), answer);
        assert.equal((await data(page)).phase, 'playing');
      }
    }
  } finally {
    await close();
  }
});

test('the material each side is ahead by stands beside its name', async () => {
  const { page, close } = await openPage();
  try {
    for (const { fen, white, black } of [
      { fen: 'rnbqkbnr/ppp1pppp/8/3P4/8/8/PPPP1PPP/RNBQKBNR b KQkq - 0 2', white: '♟ +1', black: '' },
      { fen: 'rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNB1KBNR w KQkq - 0 1', white: '', black: '' },
      { fen: 'r1b1kbnr/pppppppp/8/8/8/8/PPPPPPP1/RNB1KBNR w KQkq - 0 1', white: '♞ +2', black: '♟' },
    ]) {
      await loadFen(page, fen);
      await waitForData(page, { fen });
      assert.deepEqual([await text(page, '#material-white'), await text(page, '#material-black')], [white, black], fen);
    }
    await screenshot(page, 'material');
  } finally {
    await close();
  }
});
