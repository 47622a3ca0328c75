// Whole games on the play page against a scripted opponent that clicks and drags random legal
// moves, in both engine modes, until the game ends. The test keeps its own chess.js copy of the
// game: every engine move must be legal in it, and the page must show its position and end.
import assert from 'node:assert/strict';
import {
  Chess, GAME_WAIT, WAIT, data, moveFromUci, openPage, playMove, screenshot, seededRandom, startGame, text, uciLog, test,
} from './play-fixtures/page.mjs';

const BASE_MS = 30_000;
const END_REASONS = {
  checkmate: (game) => game.isCheckmate(),
  stalemate: (game) => game.isStalemate(),
  'insufficient-material': (game) => game.isInsufficientMaterial(),
  'threefold-repetition': (game) => game.isThreefoldRepetition(),
  'fifty-move-rule': (game) => game.isDrawByFiftyMoves(),
};

for (const { isolation, mode, color, seed } of [
  { isolation: true, mode: 'shared', color: 'w', seed: 15 },
  { isolation: false, mode: 'fallback', color: 'b', seed: 1015 },
]) {
  test(`a whole game at 0.5+0 as ${color === 'w' ? 'White' : 'Black'} against the engine in its ${mode} mode`, { timeout: 300_000 }, async () => {
    const { page, errors, close } = await openPage({ isolation });
    try {
      assert.equal((await data(page)).mode, mode);
      // This Chromium runs the fallback mode at full speed (JSPI).
      assert.match(await text(page, '#engine-mode'), isolation ? /^Engine: fast mode\./ : /^Engine: full speed\./);
      assert.match(await text(page, '#engine-mode summary + code'), isolation ? /is cross-origin isolated/ : /not cross-origin isolated/);
      await startGame(page, { color, clock: 'custom', minutes: 0.5, increment: 0 });
      const random = seededRandom(seed);
      const game = new Chess();
      let ourMoves = 0;
      for (;;) {
        const shown = await data(page);
        if (shown.phase !== 'playing') break;
        if (game.turn() !== color) {
          // The engine's move: it must arrive, be legal, and be what the board shows.
          await page.waitForFunction((ply) => Number(document.body.dataset.ply) > ply || document.body.dataset.phase !== 'playing',
            GAME_WAIT, game.history().length);
          const after = await data(page);
          if (Number(after.ply) === game.history().length) continue;
          assert.doesNotThrow(() => game.move(moveFromUci(after.lastMove)), `engine move ${after.lastMove} in ${game.fen()}`);
          assert.equal(after.fen, game.fen());
          continue;
        }
        const moves = game.moves({ verbose: true });
        const move = moves[Math.floor(random() * moves.length)];
        await playMove(page, move.lan, { drag: ourMoves % 3 === 2 });
        ourMoves++;
        game.move(move.lan);
        await page.waitForFunction((ply) => Number(document.body.dataset.ply) >= ply || document.body.dataset.phase !== 'playing',
          WAIT, game.history().length);
        if (ourMoves === 4) await screenshot(page, `game-${mode}`);
      }

      const end = await data(page);
      await screenshot(page, `game-over-${mode}`);
      assert.equal(Number(end.ply), game.history().length, 'the page and the test saw the same moves');
      assert.equal(end.fen, game.fen());
      const status = await text(page, '#status');
      if (end.reason === 'time') {
        const loser = end.result === '1-0' ? 'b' : 'w';
        const clock = await page.$eval(loser === 'w' ? '#clock-white' : '#clock-black', (node) => Number(node.dataset.ms));
        assert.equal(clock, 0, `${status}: the loser's clock shows 0`);
        assert.match(status, /on time|time ran out/);
      } else {
        assert.ok(END_REASONS[end.reason]?.(game), `the page's reason ${end.reason} holds in ${game.fen()}`);
        const expected = game.isCheckmate() ? (game.turn() === 'w' ? '0-1' : '1-0') : '1/2-1/2';
        assert.equal(end.result, expected);
        assert.match(status, game.isCheckmate() ? /wins by checkmate/ : /^Draw by/);
      }

      // Both clocks ran, and the engine was asked with them every time.
      for (const id of ['#clock-white', '#clock-black']) {
        const ms = await page.$eval(id, (node) => Number(node.dataset.ms));
        assert.ok(ms < BASE_MS, `${id} ran: ${ms} ms left`);
      }
      const log = await uciLog(page);
      const gos = log.filter((line) => line.startsWith('> go'));
      assert.ok(gos.length > 0);
      for (const line of gos) assert.match(line, /^> go wtime \d+ btime \d+ winc 0 binc 0$/);
      const engineMoves = game.history({ verbose: true }).filter((move) => move.color !== color).map((move) => move.lan);
      const bestmoves = log.filter((line) => line.startsWith('< bestmove')).map((line) => line.split(' ')[2]);
      assert.deepEqual(bestmoves.slice(-engineMoves.length), engineMoves);
      assert.deepEqual(errors, []);
    } finally {
      await close();
    }
  });
}
