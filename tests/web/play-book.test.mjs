// The engine's move in a game with the opening book: a named line's move while the game stands on
// one, no search; the game's seed makes the same record choose the same again, another seed
// another line; out of the book the level's own search, its random choices seeded too.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { webRequire } from './browser.mjs';
import { gameSeed, opponentMove } from '../../web/play/opponent.js';
import { FULL_STRENGTH, levelById } from '../../web/chess/levels.js';
import { bookMoves } from '../../web/chess/openings.js';

const { Chess } = webRequire('chess.js');
const START = new Chess().fen();
const CLOCK = () => ({ wtime: 60_000, btime: 60_000, winc: 0, binc: 0 });

// A driver that answers every search with the first legal move, scored by how late it comes in
// the list of legal moves, and counts the searches.
function engine() {
  const driver = {
    searches: 0,
    async search({ fen, moves, go, onInfo }) {
      driver.searches++;
      if (typeof go === 'function') go();
      const chess = new Chess(fen);
      for (const uci of moves) chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
      const legal = chess.moves({ verbose: true }).map((move) => move.lan);
      const score = (legal.length * 37) % 50;
      onInfo(`info depth 3 time 1 nodes 100 score cp ${score} pv ${legal[0]}`);
      return { move: legal[0] };
    },
  };
  return driver;
}

// The engine's move after `sans` from the start, in a game seeded `seed`.
async function reply(sans, { seed, level = levelById(FULL_STRENGTH), book = true, driver = engine() }) {
  const chess = new Chess();
  const moves = sans.map((san) => chess.move(san).lan);
  let went = 0;
  const answer = await opponentMove({
    driver, level, fen: START, moves, before: chess.fen(), clock: CLOCK, onGo: () => went++, onInfo: () => {}, book, seed,
  });
  return { ...answer, searches: driver.searches, went, fen: chess.fen() };
}

test('on a named line the engine plays a book move at once, without a search', async () => {
  for (const level of [levelById(1), levelById(5), levelById(FULL_STRENGTH)]) {
    const answer = await reply(['e4', 'c5', 'Nf3'], { seed: 3, level });
    assert.equal(answer.book, true, level.name);
    assert.ok(bookMoves(answer.fen).some((move) => move.uci === answer.move), `${answer.move} goes on along a named line`);
    assert.deepEqual([answer.searches, answer.went], [0, 1], 'no search; the clock started once');
  }
});

test('the same game record replies the same; other games reply otherwise, mostly with the common moves', async () => {
  const seed = gameSeed({ GameId: 'abcd1234' });
  assert.equal(gameSeed({ GameId: 'abcd1234' }), seed);
  const first = await reply(['d4'], { seed });
  for (let i = 0; i < 3; i++) assert.equal((await reply(['d4'], { seed })).move, first.move);
  const replies = [];
  for (let id = 0; id < 40; id++) replies.push((await reply(['d4'], { seed: gameSeed({ GameId: `game${id}` }) })).move);
  const counts = {};
  for (const move of replies) counts[move] = (counts[move] ?? 0) + 1;
  assert.ok(Object.keys(counts).length >= 3, JSON.stringify(counts));
  assert.ok(counts.g8f6 + counts.d7d5 > 20, `1... Nf6 and 1... d5 most often: ${JSON.stringify(counts)}`);
});

test('out of the book the level searches, full strength its own move and a choosing level seeded by the game', async () => {
  const out = ['e4', 'e5', 'Ke2', 'Ke7'];
  const strong = await reply(out, { seed: 1 });
  assert.deepEqual([strong.book, strong.searches > 0], [undefined, true]);
  const choices = async (seed) => (await reply(out, { seed, level: levelById(1) })).move;
  assert.equal(await choices(5), await choices(5), 'the same seed chooses the same');
  const seen = new Set();
  for (let seed = 0; seed < 12; seed++) seen.add(await choices(seed));
  assert.ok(seen.size > 1, 'other seeds choose otherwise');
  const without = await reply([], { seed: 1, book: false });
  assert.ok(without.searches > 0 && !without.book, 'a game without the book searches from the first move');
});
