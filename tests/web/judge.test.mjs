// The judge's own reading of engines and its figures (bench/judge.mjs is a benchmark; these are
// the parts whose faults would skew every figure it prints without a sign).
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { MATE } from '../../web/chess/chances.js';
import { readInfo } from '../../bench/judge/engines.mjs';
import { figures, pearson } from '../../bench/judge/figures.mjs';

test('an engine\'s info line: centipawns, mates as the review counts them, bounds and other lines ignored', () => {
  const cases = [
    ['info depth 20 seldepth 29 multipv 1 score cp -26 nodes 645999 pv g8f6 e1g1', { score: -26, pv: ['g8f6', 'e1g1'] }],
    ['info depth 30 score mate 3 nodes 10 pv d1h5', { score: MATE - 5, pv: ['d1h5'] }],
    ['info depth 30 score mate -2 nodes 10 pv e8f7', { score: -(MATE - 4), pv: ['e8f7'] }],
    ['info depth 22 score cp -38 lowerbound nodes 1000224 pv g8f6', null],
    ['info depth 22 score cp 12 upperbound nodes 1000224 pv g8f6', null],
    ['info string NNUE evaluation using nn.bin enabled', null],
    ['info depth 5 currmove e2e4 currmovenumber 1', null],
  ];
  for (const [line, read] of cases) assert.deepEqual(readInfo(line), read, line);
});

test('the figures of marks against the judge\'s: matrix, precision, recall and marks backed', () => {
  const move = (reviewer, judge) => ({ reviewer, judge, bestWithin: null, rating: 1500 });
  const moves = [
    move('blunder', 'blunder'), move('blunder', 'mistake'), move('blunder', null),
    move('mistake', 'blunder'), move('mistake', 'inaccuracy'),
    move(null, 'blunder'), move(null, null), move(null, null),
  ];
  const f = figures(moves, []);
  assert.deepEqual(f.matrix, [[2, 0, 0, 1], [0, 0, 0, 0], [0, 1, 0, 1], [1, 0, 1, 1]]);
  assert.deepEqual([f.blunder.precision.hits, f.blunder.precision.of, f.blunder.recall.hits, f.blunder.recall.of], [1, 3, 1, 3]);
  assert.deepEqual([f.mistake.precision.hits, f.mistake.precision.of, f.mistake.recall.hits, f.mistake.recall.of], [3, 5, 3, 4]);
  assert.deepEqual([f.backed.hits, f.backed.of], [4, 5], 'a mark is backed by any mark of the judge');
  assert.equal(f.bestWithin.value, null, 'no better move named');
});

test('correlation: 1 for a line, −1 against it, none for too few or a constant', () => {
  assert.ok(Math.abs(pearson([[1, 3], [2, 5], [4, 9]]) - 1) < 1e-12);
  assert.ok(Math.abs(pearson([[1, 3], [2, 1], [3, -1]]) + 1) < 1e-12);
  assert.equal(pearson([[1, 2], [2, 3]]), null);
  assert.equal(pearson([[1, 2], [2, 2], [3, 2]]), null);
});
