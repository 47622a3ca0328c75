// The judge's figures (bench/judge.mjs is a benchmark; these are the parts whose faults would
// skew every figure it prints without a sign). It reads engines as the review does.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { figures, pearson } from '../../bench/judge/figures.mjs';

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
