// The player's rating estimate from games against the measured levels.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { LEVELS } from '../../web/chess/levels.js';
import { estimateRating } from '../../web/play/rating.js';

const games = (level, color, counts) => Object.entries(counts).flatMap(([score, n]) => Array.from({ length: n }, () => ({ level, color, score })));

test('no finished game against a level gives no estimate', () => {
  assert.equal(estimateRating([]), null);
  assert.equal(estimateRating([{ level: 99, color: 'w', score: 'win' }]), null);
});

// 75% against level 4 (1122 ± 38): the Elo model's difference is 400·log10(3) = 190.8, widened by
// the level's own error to 192.6 (the logistic scale divided by sqrt(1 + π/8·(38·ln10/400)²)); the
// prior around 1200 (spread 400) pulls about one point back. Information: 100·k²·p(1-p) ≈ 6.1e-4,
// so the error is about 40. Forty draws against level 5 (1392): information 40·k²/4 ≈ 3.3e-4 and
// the prior's 6.25e-6, error about 54.8; the prior pulls 192/160000 / 3.4e-4 ≈ 3.6 points back.
test('a long match gives the Elo difference of its score, with the error of its length', () => {
  const table = [
    { name: '75 of 100', list: [...games(4, 'w', { win: 50, loss: 0 }), ...games(4, 'b', { win: 25, loss: 25 })], rating: 1313.4, error: 40.3 },
    { name: 'even against level 5', list: games(5, 'w', { draw: 40 }), rating: 1388.5, error: 54.8 },
  ];
  for (const { name, list, rating, error } of table) {
    const got = estimateRating(list);
    assert.ok(Math.abs(got.rating - rating) < 3, `${name}: rating ${got.rating}`);
    assert.ok(Math.abs(got.error - error) < 3, `${name}: error ${got.error}`);
    assert.equal(got.games, list.length);
  }
});

test('all wins or all losses stay finite, beyond the opponent, and name the level for even games', () => {
  const top = estimateRating(games(LEVELS.length, 'w', { win: 6 }));
  assert.ok(top.rating > LEVELS.at(-1).rating && top.rating < 3000, `${top.rating}`);
  assert.equal(top.evenLevel, LEVELS.length);
  const bottom = estimateRating(games(1, 'b', { loss: 6 }));
  assert.ok(bottom.rating < LEVELS[0].rating && bottom.rating > -1000, `${bottom.rating}`);
  assert.equal(bottom.evenLevel, 1);
  // More games, surer figure.
  assert.ok(estimateRating(games(3, 'w', { win: 20, loss: 20 })).error < estimateRating(games(3, 'w', { win: 2, loss: 2 })).error);
});

test('results are counted per level and colour', () => {
  const got = estimateRating([...games(2, 'w', { win: 2, loss: 1 }), ...games(2, 'b', { draw: 1 }), ...games(6, 'b', { loss: 3 })]);
  assert.deepEqual(got.byLevel, [
    { level: 2, w: { win: 2, draw: 0, loss: 1 }, b: { win: 0, draw: 1, loss: 0 } },
    { level: 6, w: { win: 0, draw: 0, loss: 0 }, b: { win: 0, draw: 0, loss: 3 } },
  ]);
});
