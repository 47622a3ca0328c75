// The playing levels' choice of move, with a stand-in engine whose scores are set per move.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { webRequire } from './browser.mjs';
import { UciEngine } from '../referee/uci_engine.mjs';
import {
  LEVELS, FULL_STRENGTH, KING_WALK_LOSS, chooseMove, kingWalks, levelById, levelGo, moveWeights, playerName, seededRandom,
} from '../../web/chess/levels.js';

const { Chess } = webRequire('chess.js');
const ENGINE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/release/quellark');

// White to move after 1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6; the scores are made up, each move's as the
// opponent's search would give it after that move (so lower is better for White).
const FEN = 'r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4';
const REPLY_SCORES = {
  e1g1: -40,   // castles: best
  d2d3: -30,
  b1c3: -25,
  c2c3: -10,
  a2a3: 20,
  f3g5: 60,
  c4f7: 330,   // gives the bishop away
  d1e2: 0,
  h1g1: 150,
  f3e5: 280,   // knight for a pawn
};
const QUEEN_DROP = { ...REPLY_SCORES, d1e2: 900 };
const legalMoves = Object.keys(REPLY_SCORES);

// A stand-in engine: the score after a candidate from `scores`; its own move, `bestmove`, when
// asked about the position itself. Every call is kept.
function fakeEngine(scores, bestmove = 'e1g1') {
  const calls = [];
  const search = async (positionLine, goLine, position) => {
    calls.push({ positionLine, goLine, position });
    if (position.moves.length === 0) return { bestmove, score: 40, pv: [bestmove, 'f8c5'] };
    const move = position.moves.at(-1);
    return { bestmove: 'h7h6', score: scores[move], pv: ['h7h6'] };
  };
  return { search, calls };
}

const choosing = LEVELS.filter((level) => level.temperature !== null);
const game = { fen: FEN, moves: [], legalMoves, clock: { wtime: 60000, btime: 60000, winc: 0, binc: 0 } };

test('the levels run from several choosing ones through shorter clocks to full strength', () => {
  assert.equal(LEVELS.length, FULL_STRENGTH);
  assert.ok(choosing.length >= 2);
  assert.deepEqual(LEVELS.map((l) => l.id), LEVELS.map((_, i) => i + 1));
  assert.equal(levelById(FULL_STRENGTH).moveMs, null);
  assert.equal(levelById('3'), LEVELS[2]);
  assert.equal(levelById(99), undefined);
  for (const level of LEVELS) assert.ok(level.name && level.description && level.strength, level.id);
  assert.equal(playerName('Quellark 1.0', levelById(3)), 'Quellark 1.0, level 3');
});

test('every level plays a legal move and sends the position it was given', async () => {
  for (const level of LEVELS) {
    const engine = fakeEngine(REPLY_SCORES);
    const answer = await chooseMove({ ...game, moves: [] }, level, engine.search, seededRandom(level.id));
    assert.ok(legalMoves.includes(answer.move), `level ${level.id} played ${answer.move}`);
    assert.equal(answer.pv[0], answer.move);
    for (const { positionLine, position } of engine.calls)
      assert.equal(positionLine, `position fen ${FEN}${position.moves.length ? ' moves ' + position.moves.join(' ') : ''}`);
    if (level.temperature !== null) assert.deepEqual(engine.calls.map((c) => c.position.moves[0]), legalMoves);
  }
});

test('a move the engine answers that is not legal is refused, and a search given up ends the choice', async () => {
  for (const level of [levelById(FULL_STRENGTH), levelById(choosing.length + 1)]) {
    await assert.rejects(chooseMove(game, level, fakeEngine(REPLY_SCORES, 'e1c1').search), /e1c1, which is not a legal move/);
    assert.equal(await chooseMove(game, level, async () => null), null);
  }
  assert.equal(await chooseMove(game, choosing[0], async () => null, seededRandom(1)), null);
  await assert.rejects(chooseMove({ ...game, legalMoves: [] }, LEVELS[0], fakeEngine({}).search), /no legal move/);
});

test('each level searches with its own clock, never more than the game\'s clock allows', () => {
  const clock = { wtime: 90000, btime: 90, winc: 100, binc: 100 };
  const byTime = (ms) => LEVELS.find((l) => l.temperature === null && l.moveMs === ms);
  const cases = [
    // level, side to move, go line
    [byTime(1), 'w', 'go wtime 31 btime 31 movestogo 30'],
    [byTime(1), 'b', 'go wtime 31 btime 31 movestogo 30'],
    [choosing[0], 'w', 'go wtime 31 btime 31 movestogo 30'],
    [levelById(FULL_STRENGTH), 'b', 'go wtime 90000 btime 90 winc 100 binc 100'],
  ];
  for (const level of LEVELS.filter((l) => l.temperature === null && l.moveMs > 3)) {
    cases.push([level, 'w', `go wtime ${30 * level.moveMs + 1} btime ${30 * level.moveMs + 1} movestogo 30`]);
    cases.push([level, 'b', 'go wtime 91 btime 91 movestogo 30']);  // 90 ms left: 3 ms a move
  }
  for (const [level, turn, expected] of cases) assert.equal(levelGo(level, clock, turn), expected, `level ${level.id}, ${turn}`);
  assert.equal(levelGo(LEVELS[4], { wtime: 10, btime: 10 }, 'w'), 'go wtime 1 btime 1 movestogo 30');
  assert.throws(() => levelGo(levelById(FULL_STRENGTH), undefined, 'w'), /clock/);
});

test('at a choosing level a move is the less likely the more it loses, and rarer at a stronger level', () => {
  const losses = [0, 10, 30, 60, 100, 150, 250];
  let previous = null;
  for (const level of choosing) {
    const weights = moveWeights(losses.map((loss) => ({ loss })), level);
    assert.ok(Math.abs(weights.reduce((a, b) => a + b) - 1) < 1e-9);
    for (let i = 1; i < losses.length; i++)
      assert.ok(weights[i] < weights[i - 1] || weights[i] === 0, `level ${level.id}: loss ${losses[i]}`);
    if (previous) assert.ok(weights[0] > previous[0], `level ${level.id} picks the best move more often than the one below`);
    previous = weights;
  }
});

test('the moves drawn follow the chances: the best most often, a bad one seldom', async () => {
  const level = choosing[0];
  const counts = Object.fromEntries(legalMoves.map((m) => [m, 0]));
  const random = seededRandom(7);
  for (let i = 0; i < 1000; i++) counts[(await chooseMove(game, level, fakeEngine(REPLY_SCORES).search, random)).move] += 1;
  // Losses 0, 100, 190 and 370 centipawns.
  assert.ok(counts.e1g1 > counts.f3g5 && counts.f3g5 > counts.h1g1 && counts.h1g1 > counts.c4f7, JSON.stringify(counts));
  assert.ok(counts.c4f7 > 0, 'the lowest level gives a piece away now and then');
});

test('above the lowest level no move that loses a queen is played while another is there', async () => {
  for (const level of choosing.slice(1)) {
    assert.ok(level.maxLoss <= 900 - 40, `level ${level.id}`);
    const random = seededRandom(level.id);
    for (let i = 0; i < 150; i++) {
      const { move } = await chooseMove(game, level, fakeEngine(QUEEN_DROP).search, random);
      assert.notEqual(move, 'd1e2', `level ${level.id}`);
      assert.ok(QUEEN_DROP[move] - QUEEN_DROP.e1g1 < level.maxLoss, `level ${level.id} played ${move}`);
    }
  }
});

test('a mate is worth more than any material, a sooner one the most; being mated is worst', async () => {
  const scores = { e1g1: -900, d2d3: -31997, b1c3: -32000, a2a3: 32000 - 2 };  // the reply's view
  const moves = Object.keys(scores);
  const engine = fakeEngine(scores);
  const level = choosing.at(-1);
  const seen = new Map();
  for (let seed = 0; seed < 40; seed++) {
    const answer = await chooseMove({ ...game, legalMoves: moves }, level, engine.search, seededRandom(seed));
    seen.set(answer.move, answer);
  }
  assert.deepEqual([...seen.keys()].sort(), ['b1c3', 'd2d3'], 'mates in 0 and 3 plies, nothing else');
  assert.deepEqual(seen.get('b1c3'), { move: 'b1c3', score: 32000, pv: ['b1c3', 'h7h6'] });
  const weights = moveWeights([{ loss: 0 }, { loss: 3 }], level);
  assert.ok(weights[0] > weights[1]);
});

test('the same seed gives the same game, another seed another one', async () => {
  const play = async (seed) => {
    const random = seededRandom(seed);
    const chosen = [];
    for (let i = 0; i < 30; i++) chosen.push((await chooseMove(game, choosing[0], fakeEngine(REPLY_SCORES).search, random)).move);
    return chosen.join(' ');
  };
  assert.equal(await play(11), await play(11));
  assert.notEqual(await play(11), await play(12));
});

test('short of time a choosing level plays the engine\'s quick move', async () => {
  const engine = fakeEngine(REPLY_SCORES, 'd2d3');
  const clock = { wtime: 1500, btime: 60000, winc: 0, binc: 0 };
  const answer = await chooseMove({ ...game, clock }, choosing[0], engine.search, seededRandom(1));
  assert.equal(answer.move, 'd2d3');
  assert.deepEqual(engine.calls.map((c) => c.goLine), ['go wtime 31 btime 31 movestogo 30']);
});

test('the side to move follows from the FEN and the moves played from it', async () => {
  const calls = [];
  const search = async (positionLine, goLine) => (calls.push({ positionLine, goLine }), { bestmove: 'e7e5', score: 0, pv: [] });
  const clock = { wtime: 60000, btime: 150, winc: 0, binc: 0 };
  const start = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
  await chooseMove({ fen: start, moves: ['e2e4'], legalMoves: ['e7e5'], clock }, LEVELS.find((l) => l.moveMs > 5), search);
  assert.deepEqual(calls, [{ positionLine: `position fen ${start} moves e2e4`, goLine: 'go wtime 151 btime 151 movestogo 30' }]);
});

test('a king step without a reason is one a choosing level counts as a loss: not castling, not out of check, not without queens', async () => {
  for (const [position, walks] of [
    [FEN, ['e1e2', 'e1f1']],
    ['rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq - 0 2', ['e1e2']],
    ['rnb1kbnr/pppp1ppp/8/4p3/4PP1q/8/PPPP2PP/RNBQKBNR w KQkq - 1 3', []],   // in check: the king may have to go
    ['4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1', []],                                  // no queens: an endgame's king walks
  ]) assert.deepEqual([...kingWalks(position)].sort(), walks, position);
  // A king step the search scores best still costs KING_WALK_LOSS, so another move comes first.
  const scores = { ...REPLY_SCORES, e1f1: -60 };
  const engine = fakeEngine(scores);
  const counts = {};
  const random = seededRandom(5);
  for (let i = 0; i < 200; i++) {
    const { move } = await chooseMove({ ...game, legalMoves: [...legalMoves, 'e1f1'], position: FEN }, choosing[1], engine.search, random);
    counts[move] = (counts[move] ?? 0) + 1;
  }
  assert.ok((counts.e1f1 ?? 0) < 200 * Math.exp(-(KING_WALK_LOSS - 20) / choosing[1].temperature) * 3, `e1f1 ${counts.e1f1} times`);
  assert.ok((counts.e1f1 ?? 0) < counts.e1g1 / 4, 'far less often than castling, which the search scores a little lower');
});

// Games of a level against level 5 with the native engine as their search, each seeded.
async function kingStepsInOpenings(levelId, games, moves) {
  const engine = new UciEngine(ENGINE, 'engine');
  engine.start();
  await engine.handshake(60_000);
  const search = async (positionLine, goLine) => {
    const reply = await engine.think(positionLine, goLine, 60_000);
    return { bestmove: reply.bestmove === 'a1a1' ? null : reply.bestmove, score: reply.score ?? 0, pv: reply.pv ?? [] };
  };
  const start = new Chess().fen();
  const steps = [];
  for (let g = 0; g < games; g++) {
    const random = seededRandom(1000 + g);
    const board = new Chess();
    const played = [];
    for (let ply = 0; ply < 2 * moves && !board.isGameOver(); ply++) {
      const level = levelById(ply % 2 === g % 2 ? levelId : 5);
      const position = board.fen();
      const walks = kingWalks(position);
      const legal = board.moves({ verbose: true }).map((move) => move.lan);
      const { move } = await chooseMove({ fen: start, moves: played, legalMoves: legal, position }, level, search, random);
      if (level.id === levelId && walks.has(move)) steps.push(`game ${g}: ${board.moveNumber()}. ${move}`);
      board.move({ from: move.slice(0, 2), to: move.slice(2, 4), promotion: move[4] });
      played.push(move);
    }
  }
  await engine.quit(60_000);
  return steps;
}

test('levels 1 and 2 keep their king at home in the opening, in seeded games', { skip: !existsSync(ENGINE) && 'build/release/quellark is not built' }, async () => {
  // 16 games of 12 moves each; before the king's steps cost anything, level 1 made 8 and level 2 5.
  for (const [levelId, most] of [[1, 2], [2, 1]]) {
    const steps = await kingStepsInOpenings(levelId, 16, 12);
    assert.ok(steps.length <= most, `level ${levelId}: ${steps.length} king steps in 192 moves: ${steps.join(', ')}`);
  }
});
