// A review's figures on a game small enough to work out by hand from the README's formulas
// (Game review): each move's loss, mark, accuracy and centipawn loss, the volatility weights and
// each side's accuracy and average loss. The property tests in review.test.mjs hold for many
// wrong formulas; these figures hold for one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { judgeGame } from '../../web/review/review.js';
import { START_FEN } from '../../web/chess/rules.js';

// 1. f3 e6 2. g4 Qh4#, scored from White's side: 0 at the start and after f3, -50 after e6,
// Black mates in one ply after g4 (-(32000 - 1)); the last position is mate and is scored by the
// rules (-32000), whatever the engine says. No line is given, so no move is the engine's own.
// Only 1. f3 is a book move, and counts in White's figures as the others do (1... e5 2. g4 Qh4# is
// a named line, whose book moves no mark would be given to).
const MOVES = ['f2f3', 'e7e6', 'g2g4', 'd8h4'];
const SCORES = [0, 0, -50, -31999, 12345];

// Winning chances wc(cp) = 2 / (1 + e^(-0.00368208 cp)) - 1, a mate ±1:
//   wc(-50) = 2 / (1 + e^0.184104) - 1 = 2 / 2.2021408 - 1 = -0.0917929
// Loss (mover's side, -100..100 scale) = 100 (wc(before) - wc(after)); drop = loss / 2, a gain
// counting as 0; accuracy = 103.1668 e^(-0.04354 drop) - 3.1669 (0..100); cp loss =
// max(0, before - after) with scores kept within ±1000, a mate at ±1000.
//   f3:   0 -> 0: loss 0, accuracy 103.1668 - 3.1669 = 99.9999, cp loss 0
//   e6:   from Black's side 0 -> 50, a gain: loss -9.17929, accuracy 99.9999, cp loss 0
//   g4:   -50 -> mated: loss 100 (-0.0917929 - -1) = 90.8207; a mate allowed at -0.50, not
//         lost before: a blunder; drop 45.4104, accuracy 103.1668 e^-1.977167 - 3.1669 = 11.1177;
//         cp loss -50 - -1000 = 950
//   Qh4#: a mate kept: loss 0, accuracy 99.9999, cp loss 1000 - 1000 = 0
const MOVE_FIGURES = [
  { san: 'f3', book: true, judgment: null, loss: 0, accuracy: 99.9999, cpLoss: 0 },
  { san: 'e6', book: false, judgment: null, loss: -9.17929, accuracy: 99.9999, cpLoss: 0 },
  { san: 'g4', book: false, judgment: 'blunder', loss: 90.8207, accuracy: 11.1177, cpLoss: 950 },
  { san: 'Qh4#', book: false, judgment: null, loss: 0, accuracy: 99.9999, cpLoss: 0 },
];

// Weights: White's percentages 50 + 50 wc are 50, 50, 45.4104, 0, 0. Four moves make a window of
// max(2, round(4 / 10)) = 2 positions, ending after each move; its standard deviation (half the
// gap of the two values), kept within 0.5..12:
//   f3: (50, 50) -> 0 -> 0.5; e6: (50, 45.4104) -> 2.29482; g4: (45.4104, 0) -> 22.7 -> 12;
//   Qh4#: (0, 0) -> 0.5
// White: weighted (99.9999 x 0.5 + 11.1177 x 12) / 12.5 = 183.4120 / 12.5 = 14.6730;
//        harmonic 2 / (1 / 99.9999 + 1 / 11.1177) = 20.0106; accuracy (14.6730 + 20.0106) / 2
//        = 17.3418; average loss (0 + 950) / 2 = 475
// Black: both moves 99.9999, so every mean is 99.9999; average loss 0
const SIDES = {
  w: { moves: 2, accuracy: 17.3418, acpl: 475, inaccuracy: 0, mistake: 0, blunder: 1 },
  b: { moves: 2, accuracy: 99.9999, acpl: 0, inaccuracy: 0, mistake: 0, blunder: 0 },
};

const near = (actual, expected, what) => assert.ok(Math.abs(actual - expected) < 5e-4, `${what}: ${actual}, worked out ${expected}`);

test('a small game\'s verdicts, accuracies and average losses are the ones worked out by hand', () => {
  const review = judgeGame({ startFen: START_FEN, moves: MOVES }, SCORES.map((score) => ({ score, pv: [] })));
  assert.deepEqual(review.scores, [0, 0, -50, -31999, -32000], 'the mate scored by the rules');
  MOVE_FIGURES.forEach((expected, index) => {
    const move = review.moves[index];
    assert.equal(move.san, expected.san);
    assert.equal(move.book, expected.book, `${expected.san} a book move`);
    assert.equal(move.judgment, expected.judgment, `${expected.san}'s mark`);
    near(move.loss, expected.loss, `${expected.san}'s loss`);
    near(move.accuracy, expected.accuracy, `${expected.san}'s accuracy`);
    assert.equal(move.cpLoss, expected.cpLoss, `${expected.san}'s centipawn loss`);
  });
  for (const color of ['w', 'b']) {
    const { accuracy, acpl, ...counts } = review.sides[color];
    const { accuracy: worked, acpl: workedAcpl, ...workedCounts } = SIDES[color];
    near(accuracy, worked, `${color}'s accuracy`);
    assert.equal(acpl, workedAcpl, `${color}'s average centipawn loss`);
    assert.deepEqual(counts, workedCounts, `${color}'s moves and marks`);
  }
});
