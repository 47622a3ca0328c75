// On a phone the moves stand near the board, and the controls used during a game are big enough
// for a finger.
import assert from 'node:assert/strict';
import { GAME_WAIT, clickMove, openPage, screenshot, waitForData, test } from './play-fixtures/page.mjs';

test('on a phone the move list is right under the board and the game\'s controls are at least 40 px', async () => {
  const { page, close } = await openPage({ width: 390, height: 844 });
  try {
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    const box = (selector) => page.$eval(selector, (node) => node.getBoundingClientRect().toJSON());
    const board = await box('#board');
    const moves = await box('#moves-panel');
    const form = await box('#new-game-form');
    assert.ok(moves.top > board.bottom && moves.top < form.top, `the moves come before the New game form: ${moves.top}, ${form.top}`);
    assert.ok(moves.top - board.bottom < 400, `the moves are near the board: ${moves.top - board.bottom} px below it`);
    for (const id of ['nav-first', 'nav-back', 'nav-forward', 'nav-last', 'flip', 'takeback', 'resign', 'offer-draw', 'abort', 'move-submit']) {
      const { width, height } = await box(`#${id}`);
      assert.ok(width >= 40 && height >= 40, `#${id} is ${width} x ${height} px`);
    }
    const move = await box('#moves button[data-ply="1"]');
    assert.ok(move.height >= 40, `a move in the list is ${move.height} px high`);
    await screenshot(page, 'phone-game');
  } finally {
    await close();
  }
});
