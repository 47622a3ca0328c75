// Games at a level below full strength, as a player picks one: legal moves, the level's own small
// clock in every go, the engine's thinking hidden during the game, the level in the PGN.
import assert from 'node:assert/strict';
import {
  Chess, GAME_WAIT, clickMove, data, moveFromUci, openPage, screenshot, startGame, text, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';

for (const { level, moves } of [
  { level: '5', moves: [['e2', 'e4'], ['d2', 'd4'], ['g1', 'f3']] },   // the engine's own move on a small clock
  { level: '1', moves: [['e2', 'e4'], ['d2', 'd4']] },                 // a move chosen among scored ones
]) {
  test(`a game at level ${level}: legal moves on the level's clock, thinking hidden, the level in the PGN`, async () => {
    const { page, errors, close } = await openPage();
    try {
      await page.select('#level-select', level);
      assert.match(await text(page, '#level-about'), /Strength: /);
      await startGame(page, { color: 'w', clock: '5+3' });
      const game = new Chess();
      for (const [index, [from, to]] of moves.entries()) {
        if (!game.moves({ verbose: true }).some((move) => move.from === from && move.to === to)) break;
        await clickMove(page, from, to);
        game.move({ from, to });
        await waitForData(page, { ply: 2 * index + 2 }, GAME_WAIT);
        const shown = await data(page);
        assert.doesNotThrow(() => game.move(moveFromUci(shown.lastMove)), `the engine's ${shown.lastMove} is legal`);
        assert.equal(shown.fen, game.fen());
      }
      if (level === '5') await screenshot(page, 'level');
      const gos = (await uciLog(page)).filter((line) => line.startsWith('> go'));
      assert.ok(gos.length >= 2);
      for (const go of gos) assert.equal(go, '> go wtime 31 btime 31 movestogo 30');
      if (level === '1') assert.ok(gos.length > moves.length, 'each legal move scored by a search of its own');
      assert.equal(await page.$$eval('#iterations tr', (rows) => rows.length), 0, 'no engine line shown');
      assert.match(await text(page, '#eval-summary'), /thinking is hidden/);
      const pgn = await page.$eval('#pgn-output', (node) => node.value);
      assert.match(pgn, new RegExp(`\\[Black "Quellark 1\\.0, level ${level}"\\]`));
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}

test('the engine\'s thinking at a level below full strength shows when the person asks for it, and the choice is kept', async () => {
  const { page, close } = await openPage();
  try {
    await page.select('#level-select', '6');
    await page.click('#show-thinking');
    await startGame(page, { color: 'w', clock: '5+3' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    await page.waitForFunction(() => document.querySelectorAll('#iterations tr').length > 0, { timeout: 10_000 });
    assert.doesNotMatch(await text(page, '#eval-summary'), /hidden/);
    await page.reload();
    await page.waitForSelector('body[data-engine="idle"]');
    assert.equal(await page.$eval('#show-thinking', (box) => box.checked), true);
  } finally {
    await close();
  }
});
