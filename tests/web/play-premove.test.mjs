// Premoves: a move set on the board during the engine's thought is played as soon as the
// engine has moved; a right click cancels one.
import assert from 'node:assert/strict';
import { GAME_WAIT, clickMove, clickSquare, data, openPage, squareCenter, startGame, waitForData, test } from './play-fixtures/page.mjs';

test('a premove is played after the engine\'s answer; a right click cancels one', async () => {
  const { page, errors, close } = await openPage();
  try {
    await startGame(page, { color: 'w', clock: '1+0' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { engine: 'thinking' });
    await clickMove(page, 'd2', 'd4');
    await page.waitForSelector('#board square.current-premove', { timeout: 10_000 });
    await waitForData(page, { ply: 3 }, GAME_WAIT);   // the engine's answer, then the premove at once
    assert.equal((await data(page)).lastMove, 'd2d4');
    await waitForData(page, { engine: 'thinking' });

    await clickMove(page, 'g1', 'f3');
    await page.waitForSelector('#board square.current-premove', { timeout: 10_000 });
    const { x, y } = await squareCenter(page, 'e5');
    await page.mouse.click(x, y, { button: 'right' });
    await page.waitForFunction(() => !document.querySelector('#board square.current-premove'), { timeout: 10_000 });
    await waitForData(page, { ply: 4 }, GAME_WAIT);
    await new Promise((resolve) => { setTimeout(resolve, 500); });
    const shown = await data(page);
    assert.equal(shown.ply, '4', 'the cancelled premove was not played');
    assert.equal(shown.phase, 'playing');
    await clickSquare(page, 'g1');
    await clickSquare(page, 'f3');
    await waitForData(page, { ply: 6 }, GAME_WAIT);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
