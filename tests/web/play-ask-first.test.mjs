// Nothing is thrown away without a question: during a game Start, Load FEN (its button or Enter
// in the field) and Load PGN ask first, next to what was clicked; No keeps the game as it was.
import assert from 'node:assert/strict';
import { GAME_WAIT, clickMove, data, openPage, screenshot, setField, startGame, text, waitForData, test } from './play-fixtures/page.mjs';

const FEN = '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1';
const PGN = '[Event "Old"]\n\n1. d4 d5 2. c4 e6 *';
const pgnOf = (page) => page.$eval('#pgn-output', (node) => node.value);
const asking = (page) => page.$eval('#leave-confirm', (node) => (node.hidden ? null : node.previousElementSibling?.id));

test('Start, Load FEN, Enter in the FEN field and Load PGN ask during a game; No keeps it, Yes does what was asked', async () => {
  const { page, errors, close } = await openPage();
  try {
    // A game nobody has moved in yet has nothing to lose: Start starts at once.
    const count = Number((await data(page)).gameCount);
    await page.click('#new-game');
    await waitForData(page, { gameCount: count + 1, phase: 'playing' });
    assert.equal(await asking(page), null);

    for (const [what, button, act, done] of [
      ['Start', 'new-game', () => page.click('#new-game'), { ply: 0, phase: 'playing' }],
      ['Load FEN', 'load-fen', async () => { await setField(page, '#fen-input', FEN); await page.click('#load-fen'); }, { fen: FEN, phase: 'free' }],
      ['Enter in the FEN field', 'load-fen', async () => { await setField(page, '#fen-input', FEN); await page.keyboard.press('Enter'); },
        { fen: FEN, phase: 'free' }],
      ['Load PGN', 'load-pgn', async () => { await setField(page, '#pgn-input', PGN); await page.click('#load-pgn'); }, { ply: 4, phase: 'free' }],
    ]) {
      await startGame(page, { color: 'w', clock: '10+5' });
      await clickMove(page, 'e2', 'e4');
      await waitForData(page, { ply: 2 }, GAME_WAIT);
      const before = { ...(await data(page)), pgn: await pgnOf(page) };
      await act();
      assert.equal(await asking(page), button, `${what}: asks next to its button`);
      assert.match(await text(page, '#leave-text'), /ends the game in progress/);
      if (button === 'load-pgn') await screenshot(page, 'ask-first');
      await page.click('#leave-no');
      assert.equal(await asking(page), null);
      await waitForData(page, { phase: 'playing', ply: 2, fen: before.fen, gameCount: before.gameCount });
      assert.equal(await pgnOf(page), before.pgn, `${what}: No keeps the game`);
      await act();
      await page.click('#leave-yes');
      await waitForData(page, done);
    }

    // What cannot be loaded is refused at once, with no question and no loss.
    await startGame(page, { color: 'w', clock: '10+5' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    await setField(page, '#fen-input', '8/8/8/8/8/8/8/8 w - - 0 1');
    await page.click('#load-fen');
    assert.equal(await asking(page), null);
    assert.match(await text(page, '#fen-problem'), /cannot be set up/);
    assert.equal((await data(page)).phase, 'playing');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
