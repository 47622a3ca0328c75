// The game review's figures and verdicts: the pure rules on scores, the search of one position
// against a scripted engine (which iteration counts), and a table of positions with a known
// verdict reviewed by the native engine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { webRequire } from './browser.mjs';
import { MATE, judgeMove, moveAccuracy, sideAccuracy, volatilityWeights, winningChances } from '../../web/chess/chances.js';
import { KINDS, QUELLARK_MARKS, judgeGame, lineQueue, reviewGame, searchPosition, uciSearch } from '../../web/review/review.js';
import { startEngine } from '../../web/review/cli/process-engine.js';
import { QUELLARK_WORTH, STRONG_WORTH, reviewWorth } from '../../web/review/worth.js';

const { Chess } = webRequire('chess.js');
const NATIVE = fileURLToPath(new URL('../../build/release/quellark', import.meta.url));
const mateIn = (plies) => MATE - plies;

test('winning chances: even at 0, symmetric, near certain far ahead, certain at a mate', () => {
  assert.equal(winningChances(0), 0);
  assert.ok(Math.abs(winningChances(300) + winningChances(-300)) < 1e-12);
  assert.ok(Math.abs(winningChances(100) - 0.1820) < 1e-3, 'a pawn ahead is about 0.18');
  assert.ok(winningChances(2000) > 0.99 && winningChances(2000) < 1);
  assert.equal(winningChances(mateIn(9)), 1);
  assert.equal(winningChances(-mateIn(2)), -1);
});

test('a move\'s accuracy is about 100 for no drop, falls with the drop and stays within 0..100', () => {
  assert.ok(Math.abs(moveAccuracy(0) - 100) < 0.01);
  assert.ok(moveAccuracy(5) > moveAccuracy(10) && moveAccuracy(10) > moveAccuracy(30));
  assert.ok(Math.abs(moveAccuracy(10) - 63.58) < 0.01);
  assert.equal(moveAccuracy(100), 0);
  assert.equal(moveAccuracy(-20), moveAccuracy(0), 'a gain counts as no drop');
});

// before and after from White's side; sign: 1 for White's move, -1 for Black's.
const VERDICTS = [
  { name: 'no loss', before: 30, after: 30, sign: 1, judgment: null },
  { name: 'a loss of just under 10 points', before: 0, after: -54, sign: 1, judgment: null },
  { name: 'a loss of 10 points', before: 0, after: -55, sign: 1, judgment: 'inaccuracy' },
  { name: 'a loss of 20 points', before: 0, after: -111, sign: 1, judgment: 'mistake' },
  { name: 'a loss of 30 points', before: 0, after: -170, sign: 1, judgment: 'blunder' },
  { name: 'Black\'s loss seen from Black\'s side', before: 0, after: 170, sign: -1, judgment: 'blunder' },
  { name: 'Black gaining', before: 0, after: -170, sign: -1, judgment: null },
  { name: 'a pawn dropped far ahead', before: 900, after: 790, sign: 1, judgment: null },
  { name: 'the only legal move, however bad', before: 0, after: -mateIn(1), sign: 1, forced: true, judgment: null },
  { name: 'the engine\'s own move', before: 0, after: -300, sign: 1, best: true, judgment: null },
  { name: 'a slower mate kept', before: mateIn(3), after: mateIn(6), sign: 1, judgment: null },
  { name: 'a mate coming anyway', before: mateIn(4), after: mateIn(2), sign: -1, judgment: null },
  { name: 'a mate missed, the game even', before: mateIn(1), after: 0, sign: 1, judgment: 'blunder', reason: 'mate-missed' },
  { name: 'a mate missed, 8 pawns up', before: mateIn(1), after: 800, sign: 1, judgment: 'mistake', reason: 'mate-missed' },
  { name: 'a mate missed, still far ahead', before: mateIn(3), after: 1500, sign: 1, judgment: 'inaccuracy', reason: 'mate-missed' },
  { name: 'a mate missed for one against', before: mateIn(5), after: -mateIn(4), sign: 1, judgment: 'blunder', reason: 'mate-missed' },
  { name: 'a mate allowed from an even game', before: 0, after: -mateIn(2), sign: 1, judgment: 'blunder', reason: 'mate-allowed' },
  { name: 'a mate allowed, 8 pawns down', before: 800, after: mateIn(2), sign: -1, judgment: 'mistake', reason: 'mate-allowed' },
  { name: 'a mate allowed, long lost', before: -1500, after: -mateIn(4), sign: 1, judgment: 'inaccuracy', reason: 'mate-allowed' },
  // The bounds, as the README words them: more than 7 pawns, more than 9.99 pawns.
  { name: 'a mate missed, exactly 7 pawns left', before: mateIn(2), after: 700, sign: 1, judgment: 'blunder', reason: 'mate-missed' },
  { name: 'a mate missed, 7.01 pawns left', before: mateIn(2), after: 701, sign: 1, judgment: 'mistake', reason: 'mate-missed' },
  { name: 'a mate missed, 9.99 pawns left', before: mateIn(2), after: 999, sign: 1, judgment: 'mistake', reason: 'mate-missed' },
  { name: 'a mate missed, 10 pawns left', before: mateIn(2), after: 1000, sign: 1, judgment: 'inaccuracy', reason: 'mate-missed' },
  { name: 'a mate allowed, exactly 7 pawns behind', before: -700, after: -mateIn(2), sign: 1, judgment: 'blunder', reason: 'mate-allowed' },
  { name: 'a mate allowed, 7.01 pawns behind', before: 701, after: mateIn(2), sign: -1, judgment: 'mistake', reason: 'mate-allowed' },
  { name: 'a mate allowed, 9.99 pawns behind', before: -999, after: -mateIn(2), sign: 1, judgment: 'mistake', reason: 'mate-allowed' },
  { name: 'a mate allowed, 10 pawns behind', before: -1000, after: -mateIn(2), sign: 1, judgment: 'inaccuracy', reason: 'mate-allowed' },
];

test('verdicts on moves from the scores before and after', () => {
  for (const { name, before, after, sign, forced, best, judgment, reason = null } of VERDICTS) {
    const verdict = judgeMove(before, after, sign, { forced, best });
    assert.deepEqual([verdict.judgment, verdict.reason], [judgment, judgment ? reason : null], name);
  }
});

test('average centipawn loss counts scores within ±1000, mates at that bound', () => {
  assert.equal(judgeMove(2500, 1200, 1).cpLoss, 0, 'both beyond the bound');
  assert.equal(judgeMove(mateIn(1), 200, 1).cpLoss, 800);
  assert.equal(judgeMove(-200, 300, -1).cpLoss, 500);
  assert.equal(judgeMove(0, 300, 1).cpLoss, 0, 'a gain costs nothing');
});

test('a side\'s accuracy: bad moves weigh more than good ones, a lost-everything move does not zero it', () => {
  const good = Array(9).fill(98);
  const equal = Array(10).fill(1);
  const arithmetic = (98 * 9 + 40) / 10;
  assert.ok(sideAccuracy([...good, 40], equal) < arithmetic - 3);
  const wrecked = sideAccuracy([...good, 0], equal);
  assert.ok(wrecked > 40 && wrecked < 60, `${wrecked}`);
  assert.equal(sideAccuracy([], []), null);
  // The same bad move costs more where the game swings than in a calm stretch.
  assert.ok(sideAccuracy([98, 40], [0.5, 12]) < sideAccuracy([98, 40], [12, 0.5]));
});

test('moves where the game swings weigh more than moves in a calm stretch', () => {
  const percents = [50, 50, 51, 50, 50, 50, 90, 10, 80, 50, 50];
  const weights = volatilityWeights(percents);
  assert.equal(weights.length, percents.length - 1);
  assert.equal(weights[1], 0.5, 'a calm stretch weighs least');
  assert.ok(weights[6] > 10, 'the swing weighs most');
  assert.ok(weights.every((weight) => weight >= 0.5 && weight <= 12));
});

// 1. e4 e5 2. Nf3 with scores (White's side) that make 1. e4 an inaccuracy, 1... e5 a mistake and
// 2. Nf3 a blunder.
// Out of the opening book, where every move may be marked.
const MARKED_GAME = { startFen: '4k3/8/8/8/8/8/4P3/4K3 w - - 0 1', moves: ['e2e4', 'e8e7', 'e1e2'] };
const MARKED_SCORES = [0, -60, 60, -120];

test('Quellark\'s review leaves inaccuracies unmarked; another reviewer\'s scores and given marks keep them', async () => {
  const evaluations = MARKED_SCORES.map((score) => ({ score, pv: ['a2a3'] }));
  const judged = (...args) => judgeGame(MARKED_GAME, evaluations, ...args).moves.map((move) => move.judgment);
  const cases = [
    ['every kind, the default of scores from elsewhere', [null, KINDS], ['inaccuracy', 'mistake', 'blunder']],
    ['Quellark\'s marks', [null, QUELLARK_MARKS], [null, 'mistake', 'blunder']],
    ['marks given (a PGN\'s NAGs) are taken as they are', [['inaccuracy', null, 'mistake'], QUELLARK_MARKS], ['inaccuracy', null, 'mistake']],
  ];
  for (const [name, args, marks] of cases) assert.deepEqual(judged(...args), marks, name);
  const search = async (startFen, moves) => evaluations[moves.length];
  const review = await reviewGame(MARKED_GAME, search);
  assert.deepEqual(review.moves.map((move) => move.judgment), [null, 'mistake', 'blunder'], 'a review gives Quellark\'s marks by default');
  assert.deepEqual([review.sides.w.inaccuracy, review.sides.w.blunder, review.sides.b.mistake], [0, 1, 1]);
  const strong = await reviewGame(MARKED_GAME, search, { shown: KINDS });
  assert.equal(strong.moves[0].judgment, 'inaccuracy');
});

test('a blunder stands only on the deeper search of its two positions, round after round', async () => {
  const shallow = MARKED_SCORES;
  const cases = [
    // [what, the deeper search's scores, marks, positions searched deeper, progress]
    ['the deeper search agrees', shallow, [null, 'mistake', 'blunder'], [2, 3], ['4/4', '5/6', '6/6']],
    ['the loss is smaller deeper', [0, -60, 60, 50], [null, 'mistake', null], [2, 3], ['4/4', '5/6', '6/6']],
    // Deeper, 1... Ke7 is the blunder: its position before is searched deeper in a second round.
    ['a new blunder next to it', [0, -60, 400, 380], [null, 'blunder', null], [2, 3, 1], ['4/4', '5/6', '6/6', '7/7']],
  ];
  for (const [name, deep, marks, searched, progress] of cases) {
    const asked = [], seen = [];
    const search = async (startFen, moves) => ({ score: shallow[moves.length], pv: ['a2a3'] });
    const confirm = async (startFen, moves) => {
      asked.push(moves.length);
      return { score: deep[moves.length], pv: ['a2a3'] };
    };
    const review = await reviewGame(MARKED_GAME, search, { confirm, onProgress: (done, total) => seen.push(`${done}/${total}`) });
    assert.deepEqual(review.moves.map((move) => move.judgment), marks, name);
    assert.deepEqual(asked, searched, name);
    assert.deepEqual(seen.slice(3), progress, name);
  }
});

test('the words on what its marks are worth go with Quellark\'s review and the strong one at its measured budget', () => {
  const cases = [
    ['named by its Annotator', { Annotator: 'Quellark 1.0, 500000 nodes a position', WhiteAccuracy: '90.1' }, QUELLARK_WORTH],
    ['reviewed here before reviews named their reviewer', { WhiteAccuracy: '90.1', BlackACPL: '31' }, QUELLARK_WORTH],
    ['the page\'s strong review at the budget measured', { Annotator: 'Stockfish 19 Lite WASM (300000 nodes a position, 600000 for a blunder)' }, STRONG_WORTH],
    ['the strong review at a budget not measured', { Annotator: 'Stockfish 19 Lite WASM (400000 nodes a position)' }, ''],
    ['another engine\'s review', { Annotator: 'Stockfish 17, 1000000 nodes a position', WhiteAccuracy: '97.0' }, ''],
    ['another tool\'s evaluations', { Event: 'Elsewhere' }, ''],
  ];
  for (const [name, headers, words] of cases) assert.equal(reviewWorth(headers), words, name);
});

// An engine that answers `go infinite` with `iterations` (info lines); `afterStop` are printed
// between the stop and the bestmove, as lines already on their way.
function scriptedEngine({ iterations, afterStop = [], refuse = null, dies = false }) {
  const queue = lineQueue();
  const sent = [];
  return {
    sent,
    send(line) {
      sent.push(line);
      if (line === 'go infinite') {
        if (refuse) queue.push(`info string ${refuse}`);
        for (const info of iterations) queue.push(info);
        if (dies) queue.end();
      } else if (line === 'stop') {
        for (const info of afterStop) queue.push(info);
        queue.push('bestmove e2e4');
      }
    },
    next: () => queue.next(),
  };
}

const info = (depth, nodes, score, pv) => `info depth ${depth} time 1 nodes ${nodes} score cp ${score} pv ${pv}`;

test('a position\'s score is the first iteration that reaches the node budget, whatever comes later', async () => {
  const engine = scriptedEngine({
    iterations: [info(1, 40, 10, 'e2e4'), info(2, 900, 25, 'd2d4 d7d5'), info(3, 5000, 31, 'g1f3 g8f6')],
    afterStop: [info(4, 30000, -80, 'c2c4')],
  });
  const fen = new Chess().fen();
  assert.deepEqual(await searchPosition(engine, fen, [], 900), { score: 25, pv: ['d2d4', 'd7d5'] });
  assert.deepEqual(engine.sent, [`position fen ${fen}`, 'go infinite', 'stop'], 'one stop, at the chosen iteration');
});

test('scores are turned to White\'s side; the engine\'s last depth counts when it comes first', async () => {
  const engine = scriptedEngine({ iterations: [info(1, 10, 50, 'e7e5'), info(64, 200, 60, 'e7e5')] });
  const result = await searchPosition(engine, new Chess().fen(), ['e2e4'], 1_000_000);
  assert.deepEqual(result, { score: -60, pv: ['e7e5'] });
  assert.deepEqual(engine.sent.slice(0, 2), [`position fen ${new Chess().fen()} moves e2e4`, 'go infinite']);
});

test('a refused position and an engine that ends are errors, not scores', async () => {
  const fen = new Chess().fen();
  const refusing = scriptedEngine({ refuse: 'illegal move e2e5', iterations: [info(1, 10, 5, 'e2e4'), info(2, 2000, 5, 'e2e4')] });
  await assert.rejects(searchPosition(refusing, fen, ['e2e5'], 100), /refused the position: illegal move e2e5/);
  await assert.rejects(searchPosition(scriptedEngine({ iterations: [], dies: true }), fen, [], 100), /ended during the review/);
});

// Positions with a known verdict on one move, reviewed by the engine.
const POSITIONS = [
  { name: 'a move that allows mate in one', fen: 'r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3', san: 'Nf6', judgment: 'blunder', reason: 'mate-allowed' },
  { name: 'a mate in one missed', fen: 'r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4', san: 'd3', judgment: 'blunder', reason: 'mate-missed', best: 'Qxf7#' },
  { name: 'the best move', fen: 'r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4', san: 'Qxf7#', judgment: null },
  { name: 'the only legal move', fen: '6k1/5ppp/8/8/8/8/5PP1/r5K1 w - - 0 1', san: 'Kh2', judgment: null },
  { name: 'a pawn lost, still winning', fen: 'r5k1/1b3pp1/7p/8/8/8/P4PPP/3QR1K1 w - - 0 1', san: 'h3', judgment: null, cpLoss: 50 },
  { name: 'a queen given away', fen: 'r5k1/1b3pp1/7p/8/8/8/P4PPP/3QR1K1 w - - 0 1', san: 'Qd8+', judgment: 'blunder', reason: null },
];

test('positions of known verdict, reviewed by the native engine', { skip: !existsSync(NATIVE) && 'build/release/quellark is not built' }, async () => {
  const engine = await startEngine(NATIVE);
  try {
    for (const { name, fen, san, judgment, reason = null, best, cpLoss } of POSITIONS) {
      const uci = new Chess(fen).move(san).lan;
      const review = await reviewGame({ startFen: fen, moves: [uci] }, uciSearch(engine));
      const [move] = review.moves;
      assert.deepEqual([move.judgment, move.reason], [judgment, reason], name);
      if (judgment) assert.ok(move.best && move.line[0] === move.best, `${name}: a better move is named`);
      if (best) assert.equal(move.best, best, name);
      if (cpLoss) assert.ok(move.cpLoss >= cpLoss, `${name}: it costs ${move.cpLoss} centipawns`);
      const side = review.sides[move.color];
      assert.equal(side.moves, 1);
      assert.equal(side[judgment ?? 'blunder'], judgment ? 1 : 0, `${name}: counted`);
    }
  } finally {
    await engine.close();
  }
});
