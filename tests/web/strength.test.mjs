// Which level the plain worker's strength options choose: the stated Skill Level table, and the
// level whose measured rating is nearest UCI_Elo.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { levelOfElo, levelOfSkill } from '../../web/engine/strength.js';

test('Skill Level 0 to 20 maps onto levels 1 to 8, 20 being full strength', () => {
  const table = [[0, 1], [2, 1], [3, 2], [5, 2], [6, 3], [8, 3], [9, 4], [11, 4], [12, 5], [14, 5], [15, 6], [16, 6], [17, 7], [19, 7], [20, 8]];
  for (const [skill, level] of table) assert.equal(levelOfSkill(skill).id, level, `Skill Level ${skill}`);
});

test('UCI_Elo takes the level of the nearest measured rating, the weaker on a tie, and any rating has one', () => {
  // Ratings: 477, 818, 1005, 1122, 1392, 1490, 1644, 1742.
  const table = [[-100, 1], [477, 1], [647, 1], [648, 2], [911, 2], [912, 3], [1000, 3], [1300, 5], [1441, 5], [1442, 6], [1700, 8], [3000, 8]];
  for (const [elo, level] of table) assert.equal(levelOfElo(elo).id, level, `UCI_Elo ${elo}`);
});
