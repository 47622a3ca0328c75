// The game against the engine as logic, with a stand-in for the engine's driver whose start-up
// and answers the test controls: a game whole before the engine runs, the flag asked before a
// move, the clocks of a take back, one staleness sign.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Game } from '../../web/play/game.js';
import { Line } from '../../web/chess/line.js';
import { FULL_STRENGTH, levelById } from '../../web/chess/levels.js';
import { readPgn, writePgn } from '../../web/chess/pgn.js';
import { START_FEN } from '../../web/chess/rules.js';

// A driver whose newGame() settles when the test says the engine has started, and whose
// searches wait for the test's answer.
function standIn() {
  let started;
  const ready = new Promise((resolve) => { started = resolve; });
  const driver = {
    searches: [], newGames: 0, stops: 0,
    start: () => started(),
    newGame: async () => { driver.newGames++; await ready; },
    stop: async () => { driver.stops++; for (const search of driver.searches.splice(0)) search.answer(null); },
    search({ go }) {
      return new Promise((resolve) => {
        driver.searches.push({ go: typeof go === 'function' ? go() : go, answer: resolve });
      });
    },
  };
  return driver;
}

const tick = () => new Promise((resolve) => { setTimeout(resolve, 0); });

function gameOn(line, { humanColor = 'w', baseMs = 300_000, incrementMs = 3000, driver = standIn() } = {}) {
  const game = new Game({
    line, humanColor, timeControl: { baseMs, incrementMs }, level: levelById(FULL_STRENGTH), driver,
    onMove: () => {}, onChange: () => {}, onTick: () => {}, panel: { clear() {}, info() {} }, showThinking: () => false,
  });
  return { game, driver };
}

test('a resigned game restored before the engine runs is over at once and takes no move, then or later', async () => {
  const { line } = readPgn('1. e4 e6 {Black wins: White resigned} 0-1');
  const { game, driver } = gameOn(line);
  const outcome = { result: '0-1', reason: 'resignation', termination: 'normal', text: 'Black wins: White resigned' };
  game.resume({ remaining: { w: 290_000, b: 300_000 }, outcome });
  assert.deepEqual([game.phase, game.outcome.result, game.humanToMove], ['over', '0-1', false]);
  assert.equal(game.humanMove({ from: 'd2', to: 'd4' }), null, 'no move while the engine starts');
  driver.start();
  await tick();
  assert.equal(game.humanMove({ from: 'd2', to: 'd4' }), null, 'nor once it runs');
  assert.deepEqual([line.lastOf(line.root).ply, driver.searches.length], [2, 0]);
  assert.match(writePgn(line, {}, game.outcome.result), /1\. e4 e6 \{Black wins: White resigned\} 0-1$/);
});

test('a move before the engine runs starts exactly one engine turn, after the engine has heard of the new game', async () => {
  const line = new Line(START_FEN);
  line.play(line.root, 'e4');
  line.play(line.lastOf(line.root), 'e5');
  const { game, driver } = gameOn(line);
  game.resume({ remaining: { w: 299_000, b: 300_000 }, outcome: null });
  assert.ok(game.humanMove({ from: 'g1', to: 'f3' }));
  await tick();
  assert.equal(driver.searches.length, 0, 'the engine\'s turn waits for the engine');
  driver.start();
  await tick();
  assert.deepEqual([driver.newGames, driver.searches.length], [1, 1]);
  assert.match(driver.searches[0].go, /^go wtime \d+ btime 300000 winc 3000 binc 3000$/);
  game.dispose();
});

test('a restored game on the engine\'s move asks for it once, and an answer that came after a take back is dropped', async () => {
  const line = new Line(START_FEN);
  line.play(line.root, 'e4');
  const { game, driver } = gameOn(line);
  game.resume({ remaining: { w: 300_000, b: 300_000 }, outcome: null });
  driver.start();
  await tick();
  assert.equal(driver.searches.length, 1);
  const late = driver.searches[0];
  game.takeBack();
  late.answer({ move: 'e7e5' });   // the engine's move comes in before its stop is answered
  await tick();
  assert.deepEqual([line.lastOf(line.root).ply, game.phase], [0, 'playing']);
  game.dispose();
});

test('a move after the flag fell never enters the record; the verdict is the position\'s where it fell, its comment kept', async () => {
  // White could take Black's rook, the only man Black could mate with, but too late.
  const line = new Line('4k3/8/8/8/8/8/3r4/3QK3 w - - 0 40');
  line.play(line.root, 'Qc1');
  line.play(line.lastOf(line.root), 'Rd1+');
  const { game } = gameOn(line, { baseMs: 60_000 });
  game.resume({ remaining: { w: 20, b: 60_000 }, outcome: null });
  const until = performance.now() + 40;
  while (performance.now() < until);   // the clock's tick cannot run meanwhile
  assert.equal(game.humanMove('Qxd1'), null);
  assert.deepEqual([game.outcome.result, game.outcome.reason, game.outcome.text], ['0-1', 'time', 'Black wins on time']);
  const last = line.lastOf(line.root);
  assert.equal(last.san, 'Rd1+', 'the late capture is not in the record');
  assert.match(writePgn(line, {}, '0-1'), /Rd1\+ \{Black wins on time\} 0-1$/);
});

test('take back puts the clocks back to the times of the position taken back to', async () => {
  const line = new Line(START_FEN);
  const { game, driver } = gameOn(line, { baseMs: 300_000, incrementMs: 3000 });
  driver.start();
  const times = [];
  for (const [mine, reply] of [['e2e4', 'e7e5'], ['g1f3', 'b8c6'], ['f1c4', 'g8f6']]) {
    game.humanMove({ from: mine.slice(0, 2), to: mine.slice(2) });
    await tick();
    const wait = performance.now() + 30;
    while (performance.now() < wait);
    driver.searches.shift().answer({ move: reply });
    await tick();
    times.push({ ...game.clock.remaining });
  }
  await game.takeBack();
  assert.equal(line.lastOf(line.root).ply, 4);
  assert.equal(game.clock.remaining.b, times[1].b, 'Black\'s clock as it stood after its second move');
  // White's clock stood at its time then (its running part starts anew), whatever the machine's speed.
  assert.deepEqual([game.clock.remaining.w, game.clock.running], [times[1].w, 'w'], 'White\'s clock as it stood then, running again');
  await game.takeBack();
  await game.takeBack();
  assert.equal(line.lastOf(line.root).ply, 0);
  assert.deepEqual(game.clock.remaining, { w: 300_000, b: 300_000 }, 'at the start the clocks are full again');
  game.dispose();
});
