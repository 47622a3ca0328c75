// The play page's features, each through the board and the buttons as a person uses them.
import assert from 'node:assert/strict';
import {
  Chess, FIXTURES, GAME_WAIT, WAIT, clickMove, clickSquare, data, loadFen, openPage, playMove, screenshot, setField,
  startGame, text, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';
import { whiteWinPercent } from '../../web/chess/chances.js';

const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

// Waits until the UCI log holds a line matching `pattern` after its first `after` lines.
async function waitForLog(page, pattern, after = 0) {
  await page.waitForFunction((source, after) => {
    const lines = document.getElementById('uci-log').textContent.split('\n').slice(after);
    return lines.some((line) => new RegExp(source).test(line));
  }, WAIT, pattern.source, after);
}

// The engine's search that `go` began ended with a stop and its bestmove, in that order.
function assertStoppedAfter(log, go) {
  const start = log.lastIndexOf(go);
  assert.ok(start >= 0, `${go} in the log`);
  const rest = log.slice(start + 1);
  const stop = rest.indexOf('> stop');
  assert.ok(stop >= 0, `a stop after ${go}`);
  assert.ok(rest.slice(stop + 1).some((line) => line.startsWith('< bestmove')), 'the bestmove after the stop');
}

test('the page opens ready for a first move as White, and plays the engine\'s answer', async () => {
  const { page, errors, outside, close } = await openPage();
  try {
    const shown = await data(page);
    assert.equal(shown.phase, 'playing');
    assert.equal(shown.orientation, 'white');
    assert.equal(shown.fen, START);
    assert.match(await text(page, '#engine-mode summary + code'), /cross-origin isolated/);
    assert.match(await text(page, '#engine-mode'), /^Engine: fast mode\. It thinks at full speed/);
    await screenshot(page, 'start');
    await playMove(page, 'e2e4', { drag: true });
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    const log = await uciLog(page);
    assert.ok(log.includes('> position fen ' + START + ' moves e2e4'));
    assert.ok(log.includes('> go wtime 60000 btime 60000 winc 0 binc 0'), 'the first move is untimed, on a short budget');
    assert.deepEqual(errors, []);
    assert.deepEqual(outside, []);
  } finally {
    await close();
  }
});

test('take back while the engine thinks stops it first and drops its move; after its answer it takes both back', async () => {
  const { page, errors, close } = await openPage();
  try {
    // At 15+10 the engine's second move takes many seconds (its first is short): the take back
    // surely comes during its thought.
    await startGame(page, { color: 'w', clock: '15+10' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2, engine: 'idle' }, GAME_WAIT);
    const answered = (await data(page)).fen;
    const before = (await uciLog(page)).length;
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { engine: 'thinking' });
    await waitForLog(page, /^< info depth 2 /, before);
    await page.click('#takeback');
    await waitForData(page, { ply: 2, engine: 'idle', phase: 'playing', fen: answered });
    const log = await uciLog(page);
    assertStoppedAfter(log, log.findLast((line) => line.startsWith('> go ')));
    assert.equal(await page.$$eval('#moves button', (buttons) => buttons.length), 2);
    assert.equal(await text(page, '#status'), 'Your move');

    // After the engine has answered, a take back removes its move and the person's.
    await startGame(page, { color: 'w', clock: '1+0' });
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    const moves = await page.$$eval('#moves button', (buttons) => buttons.map((button) => button.dataset.uci));
    assert.equal(moves[0], 'd2d4');
    const game = new Chess();
    game.move('d4');
    assert.doesNotThrow(() => game.move(moves[1]));
    assert.equal((await data(page)).fen, game.fen());

    await page.click('#takeback');
    await waitForData(page, { ply: 0, fen: START, engine: 'idle' });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a pawn promotes to the piece picked in the dialog; Escape takes the move back', async () => {
  const { page, close } = await openPage();
  try {
    const fen = '7k/P7/8/8/8/8/8/K7 w - - 0 1';
    await loadFen(page, fen);
    await waitForData(page, { phase: 'free', fen });
    await clickMove(page, 'a7', 'a8');
    await page.waitForSelector('#promotion:not([hidden])', WAIT);
    await screenshot(page, 'promotion');
    await page.keyboard.press('Escape');
    await page.waitForSelector('#promotion[hidden]', WAIT);
    assert.equal((await data(page)).fen, fen);

    await playMove(page, 'a7a8n');
    await waitForData(page, { ply: 1, lastMove: 'a7a8n' });
    assert.equal((await data(page)).fen, 'N6k/8/8/8/8/8/8/K7 b - - 0 1');
    assert.equal(await text(page, '#moves button[data-ply="1"]'), 'a8=N');
  } finally {
    await close();
  }
});

test('a game the engine repeats into ends as a draw by threefold repetition', async () => {
  const { page, close } = await openPage();
  try {
    // Black's king has one legal move on g8 and on h8, so the engine must shuffle with it.
    const fen = '6k1/7p/7P/8/8/8/8/K4R2 w - - 0 1';
    await loadFen(page, fen);
    await waitForData(page, { fen });
    await startGame(page, { color: 'w', clock: '1+0', from: 'board' });
    const ours = ['a1a2', 'a2a1', 'a1a2', 'a2a1'];
    for (const [index, move] of ours.entries()) {
      await clickMove(page, move.slice(0, 2), move.slice(2));
      await waitForData(page, { ply: 2 * index + 2 }, GAME_WAIT);
    }
    await waitForData(page, { phase: 'over', result: '1/2-1/2', reason: 'threefold-repetition' });
    assert.equal(await text(page, '#status'), 'Draw by threefold repetition');
    assert.match(await page.$eval('#pgn-output', (node) => node.value), /\[Result "1\/2-1\/2"\][^]*1\/2-1\/2$/);
  } finally {
    await close();
  }
});

test('a flag fall ends the game: a win on time, or a draw when the other side cannot mate', async () => {
  const { page, close } = await openPage();
  try {
    for (const { fen, move, result, status } of [
      { fen: START, move: 'e2e4', result: '0-1', status: /^Black wins on time$/ },
      { fen: '4k3/8/8/8/8/8/3P4/4K3 w - - 0 1', move: 'd2d3', result: '1/2-1/2', status: /^Draw: White's time ran out, but Black cannot mate$/ },
    ]) {
      await loadFen(page, fen);
      await waitForData(page, { phase: 'free', fen });
      await startGame(page, { color: 'w', clock: 'custom', minutes: 0.1, increment: 0, from: 'board' });
      await clickMove(page, move.slice(0, 2), move.slice(2));
      await waitForData(page, { ply: 2 }, GAME_WAIT);
      await page.waitForFunction(() => document.getElementById('clock-white').dataset.running === 'true', WAIT);
      await waitForData(page, { phase: 'over', reason: 'time', result });
      assert.match(await text(page, '#status'), status);
      assert.equal(await page.$eval('#clock-white', (node) => node.dataset.ms), '0');
      assert.equal(await page.$eval('#clock-white', (node) => node.textContent), '0:00.0');
      assert.match(await page.$eval('#pgn-output', (node) => node.value), /\[Termination "time forfeit"\]/);
    }
  } finally {
    await close();
  }
});

test('analysis shows a mate in one as #1 for White and #-1 for Black', async () => {
  const { page, close } = await openPage();
  try {
    for (const { fen, score } of [
      { fen: '6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1', score: '#1' },
      { fen: 'r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1', score: '#-1' },
    ]) {
      await loadFen(page, fen);
      await waitForData(page, { fen });
      if (!(await page.$eval('#analyse', (box) => box.checked))) await page.click('#analyse');
      await page.waitForFunction((score) => document.getElementById('score').textContent === score, WAIT, score);
      if (score === '#1') await screenshot(page, 'analysis-mate');
    }
    await page.click('#analyse');
    await waitForData(page, { engine: 'idle' });
  } finally {
    await close();
  }
});

test('analysis runs go infinite, follows the moves made on the board, and stops when switched off', async () => {
  const { page, errors, close } = await openPage();
  try {
    await loadFen(page, START);
    await waitForData(page, { phase: 'free' });
    await page.click('#analyse');
    await waitForData(page, { engine: 'analysing' });
    await waitForLog(page, /^> go infinite$/);
    await page.waitForFunction(() => document.querySelectorAll('#iterations tr').length >= 2, WAIT);
    await screenshot(page, 'analysis');

    // A move on the board stops the search of the old position and starts one of the new.
    const before = (await uciLog(page)).length;
    await clickMove(page, 'g1', 'f3');
    await waitForData(page, { ply: 1 });
    await waitForLog(page, /^> position fen rnbqkbnr\/pppppppp\/8\/8\/8\/8\/PPPPPPPP\/RNBQKBNR w KQkq - 0 1 moves g1f3$/, before);
    await page.waitForFunction(() => /^1\.\.\. /.test(document.getElementById('pv').textContent), WAIT);
    let log = (await uciLog(page)).slice(before);
    assert.ok(log.indexOf('> stop') < log.findIndex((line) => line.startsWith('< bestmove')));
    assert.ok(log.findIndex((line) => line.startsWith('< bestmove')) < log.findIndex((line) => line.startsWith('> position')));

    await page.click('#analyse');
    await waitForData(page, { engine: 'idle' });
    log = await uciLog(page);
    assertStoppedAfter(log, '> go infinite');
    assert.ok(log.at(-1).startsWith('< bestmove'), 'nothing was sent after the last bestmove');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the score bar stands at White\'s winning chance on the review\'s curve', async () => {
  const { page, errors, close } = await openPage();
  try {
    // Black without its queen: a score far enough from 0 for two curves to part.
    await loadFen(page, 'rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
    await page.click('#analyse');
    await page.waitForFunction(() => Number(document.getElementById('score').dataset.depth) >= 5, WAIT);
    const { score, height } = await page.evaluate(() => ({
      score: document.getElementById('score').textContent, height: document.getElementById('score-bar-white').style.height,
    }));
    const cp = Math.round(Number(score) * 100);
    assert.ok(cp > 500, `White far ahead: ${score}`);
    assert.equal(height, `${whiteWinPercent(cp).toFixed(1)}%`, `the bar at ${score}`);
    await page.click('#analyse');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a bad FEN is refused with a message and the board stays as it was', async () => {
  const { page, close } = await openPage();
  try {
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    const before = await data(page);
    for (const { fen, reason } of [
      { fen: 'not a position', reason: /no field for the en-passant square/ },
      { fen: 'rnbq1bnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQ - 0 1', reason: /Black has 0 kings instead of one/ },
      { fen: '4k2R/8/8/8/8/8/8/4K3 w - - 0 1', reason: /Black is in check but it is White's move/ },
    ]) {
      await loadFen(page, fen);
      // The reason stands next to the field, which keeps what was typed.
      await page.waitForSelector('#fen-problem:not([hidden])', WAIT);
      const message = await text(page, '#fen-problem');
      assert.match(message, /This position cannot be set up/);
      assert.equal(await page.$eval('#fen-input', (node) => node.value), fen);
      assert.match(message, reason);
      const after = await data(page);
      assert.deepEqual([after.fen, after.ply, after.phase], [before.fen, before.ply, before.phase]);
    }
    await screenshot(page, 'bad-fen');
  } finally {
    await close();
  }
});

test('a bad PGN is refused with a message and the board stays as it was', async () => {
  const { page, close } = await openPage();
  try {
    const before = await data(page);
    for (const pgn of ['1. e4 e5 2. Ke3 *', 'this is no game', '[Event "x"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Bxc6 Bxc6']) {
      await setField(page, '#pgn-input', pgn);
      await page.click('#load-pgn');
      await page.waitForSelector('#pgn-problem:not([hidden])', WAIT);
      assert.match(await text(page, '#pgn-problem'), /This PGN cannot be read/);
      const after = await data(page);
      assert.deepEqual([after.fen, after.ply, after.phase], [before.fen, before.ply, before.phase]);
    }
  } finally {
    await close();
  }
});

test('the PGN the page writes has its headers and reads back into the same game', async () => {
  const { page, close } = await openPage();
  try {
    await startGame(page, { color: 'w', clock: '1+0' });
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    await clickMove(page, 'c2', 'c4');
    await waitForData(page, { ply: 4 }, GAME_WAIT);
    await page.click('#resign');
    await page.click('#resign-yes');
    await waitForData(page, { phase: 'over', result: '0-1', reason: 'resignation' });
    const written = await page.$eval('#pgn-output', (node) => node.value);
    const game = new Chess();
    game.loadPgn(written);
    const headers = game.getHeaders();
    assert.equal(headers.Event, 'Casual game against Quellark');
    assert.match(headers.Date, /^\d{4}\.\d\d\.\d\d$/);
    assert.deepEqual([headers.White, headers.Black, headers.Result, headers.TimeControl, headers.Termination],
      ['You', 'Quellark 1.0, level 8', '0-1', '60+0', 'normal']);
    assert.match(written, /^1\. d4 \{\[%clk 0:01:00\]\} 1\.\.\. \w+ \{\[%clk 0:01:00\]\} 2\. c4 \{\[%clk 0:00:\d\d\]\}/m, 'each move with its clock');
    assert.match(written, /\{\[%clk 0:00:\d\d\] Black wins: White resigned\} 0-1$/);
    const fenAtEnd = (await data(page)).fen;
    assert.equal(game.fen(), fenAtEnd);

    await loadFen(page, START);
    await waitForData(page, { fen: START, ply: 0 });
    await setField(page, '#pgn-input', written);
    await page.click('#load-pgn');
    await waitForData(page, { phase: 'free', ply: 4, fen: fenAtEnd, result: '0-1' });
    assert.deepEqual(await page.$$eval('#moves button', (buttons) => buttons.map((button) => button.textContent)), game.history());
    assert.equal(await page.$eval('#pgn-output', (node) => node.value), written);
  } finally {
    await close();
  }
});

test('a PGN read with side lines inside side lines, annotations and comments is drawn in its order and written back whole', async () => {
  const { page, errors, close } = await openPage();
  try {
    const pgn = '[Event "Study"]\n[Result "0-1"]\n\n{An old line} 1. e4 $1 e5 (1... c5 {the Sicilian} 2. Nf3 (2. c3 d5) 2... d6) 2. Nf3 Nc6?! 0-1';
    await setField(page, '#pgn-input', pgn);
    await page.click('#load-pgn');
    await waitForData(page, { phase: 'free', ply: 4, result: '0-1' });
    const list = await page.$eval('#moves', (node) => [...node.children].map((row) => row.textContent.replace(/\s+/g, ' ').trim()));
    assert.deepEqual(list, ['An old line', '1.e4!e5', '(1… c5 the Sicilian 2. Nf3 (2. c3 d5) 2… d6)', '2.Nf3Nc6?!']);
    // Each button in a side line takes the board to its own position.
    await page.click('#moves li.variations button[data-uci="d7d6"]');
    await waitForData(page, { lastMove: 'd7d6', viewPly: 4, fen: 'rnbqkbnr/pp2pppp/3p4/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 0 3' });
    await page.click('#moves li.variations button[data-uci="c2c3"]');
    await waitForData(page, { lastMove: 'c2c3', viewPly: 3 });
    const written = await page.$eval('#pgn-output', (node) => node.value);
    assert.match(written, /\[Result "0-1"\]/);
    assert.match(written, /\[Termination "normal"\]/, 'a decided game read without its Termination ended normally');
    assert.match(written, /\{An old line\} 1\. e4 \$1 e5 \(1\.\.\. c5 \{the Sicilian\} 2\. Nf3 \(2\. c3 d5\) 2\.\.\. d6\)\s2\. Nf3 Nc6 \$6 0-1$/);
    await page.$eval('#moves-panel', (node) => node.scrollIntoView());
    await screenshot(page, 'moves-nested');
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('clicking a move and the arrow keys show the positions of the game', async () => {
  const { page, close } = await openPage();
  try {
    const sans = ['e4', 'c5', 'Nf3', 'd6', 'd4', 'cxd4'];
    await setField(page, '#pgn-input', '1. e4 c5 2. Nf3 d6 3. d4 cxd4 *');
    await page.click('#load-pgn');
    await waitForData(page, { ply: 6, viewPly: 6 });
    const game = new Chess();
    const fens = [game.fen(), ...sans.map((san) => (game.move(san), game.fen()))];
    await page.click('#moves button[data-ply="3"]');
    await waitForData(page, { viewPly: 3, fen: fens[3] });
    await page.keyboard.press('ArrowLeft');
    await waitForData(page, { viewPly: 2, fen: fens[2] });
    await page.keyboard.press('Home');
    await waitForData(page, { viewPly: 0, fen: fens[0] });
    await page.keyboard.press('ArrowRight');
    await waitForData(page, { viewPly: 1, fen: fens[1], lastMove: 'e2e4' });
    await page.keyboard.press('End');
    await waitForData(page, { viewPly: 6, fen: fens[6] });

    // A move from an earlier position starts a side line there, and the game keeps its moves.
    await page.keyboard.press('ArrowLeft');
    await waitForData(page, { viewPly: 5 });
    await clickMove(page, 'g8', 'f6');
    await waitForData(page, { ply: 6, lastMove: 'g8f6' });
    assert.equal(await text(page, '#moves button[aria-current="true"]'), '3… Nf6');
    assert.match(await page.$eval('#pgn-output', (node) => node.value), /3\. d4 cxd4 \(3\.\.\. Nf6\) \*$/);
  } finally {
    await close();
  }
});

test('the board flips, and fits a phone screen', async () => {
  const { page, close } = await openPage({ width: 390, height: 844 });
  try {
    const box = await page.$eval('#board cg-board', (node) => node.getBoundingClientRect().toJSON());
    assert.ok(box.left >= 0 && box.right <= 390, `the board lies within the screen: ${JSON.stringify(box)}`);
    assert.ok(box.width > 300, `the board uses the screen: ${box.width} px`);
    await screenshot(page, 'phone');
    await page.click('#flip');
    await waitForData(page, { orientation: 'black' });
    // Squares are found through the new orientation: the person's move still lands.
    await clickSquare(page, 'g1');
    await clickSquare(page, 'f3');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    assert.equal((await data(page)).fen.split(' ')[0].split('/')[5], '5N2');
  } finally {
    await close();
  }
});

test('an engine that cannot start is said plainly, and the board still works', async () => {
  const { page, close } = await openPage({ blocked: /quellark-engine\.js$/, firstVisit: 'keep' });
  try {
    assert.match(await text(page, '#message'), /engine could not start/);
    assert.match(await text(page, '#engine-mode'), /not running/);
    await page.click('#new-game');
    await waitForData(page, { phase: 'over', reason: 'engine-failure' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { phase: 'free', ply: 1 });
    assert.equal(await page.$eval('#analyse', (box) => box.disabled), true);
    await screenshot(page, 'engine-failure');
  } finally {
    await close();
  }
});

test('an engine move that chess.js rejects ends the game with a message, and the board keeps the last legal position', async () => {
  const { page, close } = await openPage({ engineModule: `${FIXTURES}/scripted-engine.js` });
  try {
    for (const bestmove of ['e7e4', 'a1a1']) {
      await startGame(page, { color: 'w', clock: '1+0' });
      await page.evaluate((move) => { window.scriptedBestmove = move; }, bestmove);
      await clickMove(page, 'e2', 'e4');
      await waitForData(page, { phase: 'over', reason: 'illegal-engine-move', result: '1-0' });
      const status = await text(page, '#status');
      assert.match(status, new RegExp(`The engine sent ${bestmove === 'a1a1' ? 'no move' : bestmove}, which is not a legal move here`));
      const shown = await data(page);
      assert.deepEqual([shown.ply, shown.fen], ['1', 'rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1']);
    }
  } finally {
    await close();
  }
});
