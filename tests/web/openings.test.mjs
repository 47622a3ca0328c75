// Opening names and the book: lines named by their last named position (a transposition
// included), the book moves of a game, the table in step with the data set, the names of real
// games against the site's own tags, the book's choice (weighted, seeded, in named lines) and the
// tags of the review's PGN.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';

import { webRequire } from './browser.mjs';
import { bookMoves, bookPlies, chooseBookMove, classify, openingTags } from '../../web/chess/openings.js';
import { tableModule } from '../../web/chess/openings/generate.mjs';
import { compareGames } from '../../bench/openings.mjs';
import { seededRandom } from '../../web/chess/levels.js';
import { START_FEN } from '../../web/chess/rules.js';
import { readPgn } from '../../web/chess/pgn.js';
import { annotatedPgn } from '../../web/review/annotate.js';
import { judgeGame } from '../../web/review/review.js';

const { Chess } = webRequire('chess.js');

// The positions of a line of SAN moves from the start: fens[0] the start, fens[i] after move i.
function fensOf(sans, fen) {
  const chess = new Chess(fen);
  return [chess.fen(), ...sans.split(' ').filter(Boolean).map((san) => (chess.move(san), chess.fen()))];
}

test('a line is named by the last position a named line reaches, also by another move order', () => {
  const cases = [
    ['e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6', 'B90', 'Sicilian Defense: Najdorf Variation', 10],
    // Out of the book after 4. Ba4 Nf6: the name stays the one of the last named position.
    // 4. Ba4 Nf6 stays on named lines' way without being named itself.
    ['e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 h3 h6 Rh2', 'C70', 'Ruy Lopez: Morphy Defense', 6],
    // The Nimzo-Indian's position reached from the English Opening's moves.
    ['c4 e6 Nc3 Nf6 d4 Bb4', 'E20', 'Nimzo-Indian Defense', 6],
    ['d4 Nf6 c4 e6 Nc3 Bb4', 'E20', 'Nimzo-Indian Defense', 6],
    ['e4', 'B00', 'King\'s Pawn Game', 1],
  ];
  for (const [sans, eco, name, ply] of cases) assert.deepEqual(classify(fensOf(sans)), { eco, name, ply }, sans);
  assert.equal(classify(fensOf('')), null, 'the start position has no name');
  assert.equal(classify(fensOf('Kf2', '4k3/8/8/8/8/8/8/4K3 w - - 0 1')), null, 'nor a position far from any line');
});

test('an en-passant square counts where the capture is legal, as the data set compares', () => {
  // 2... e5 in the Old Benoni: White's d5 pawn may take on e6, and the named position says so.
  const benoni = fensOf('d4 c5 d5 e5').at(-1);
  assert.match(benoni, / w KQkq e6 /);
  assert.deepEqual(classify([benoni]), { eco: 'A44', name: 'Benoni Defense: Old Benoni', ply: 0 });
  assert.equal(classify([benoni.replace(' e6 ', ' - ')]), null, 'the same men without the capture are another position');
});

test('book moves: those of the game from the start that stay in named lines', () => {
  assert.equal(bookPlies(fensOf('e4 e5 Nf3 Nc6 Bb5 a6 Ba4 Nf6 h3 h6 Rh2')), 8);
  assert.equal(bookPlies(fensOf('c4 e6 Nc3 Nf6 d4 Bb4 Qb3')), 7, 'a transposition stays in the book');
  // 2. Ke2 is named (the Bongcloud), 2... Ke7 is not: back in a named line later counts no more.
  assert.equal(bookPlies(fensOf('e4 e5 Ke2 Ke7 Ke1 Ke8')), 3);
  assert.equal(bookPlies(fensOf('')), 0);
});

test('the table is what the data set\'s files give', async () => {
  const table = await readFile(new URL('../../web/chess/openings/table.js', import.meta.url), 'utf8');
  assert.equal(table, await tableModule(), 'run node web/chess/openings/generate.mjs');
});

test('a game\'s own ECO and Opening tags are kept, the others classified', () => {
  const fens = fensOf('e4 c5');
  assert.deepEqual(openingTags({}, fens), { ECO: 'B20', Opening: 'Sicilian Defense' });
  assert.deepEqual(openingTags({ ECO: 'B20', Opening: 'Sicilienne' }, fens), { ECO: 'B20', Opening: 'Sicilienne' });
  assert.deepEqual(openingTags({ Opening: 'half' }, fens), { ECO: 'B20', Opening: 'Sicilian Defense' });
  assert.deepEqual(openingTags({}, fensOf('')), { ECO: '?', Opening: '?' });
});

// Where the data set of 2026 names a sample game otherwise than lichess's tags of 2021 did: lines
// renamed or added since, and one game left before its named line's last move.
const KNOWN = new Map([
  ['A40 Queen\'s Pawn Game: Englund Gambit', 'A40 Englund Gambit: Stockholm Variation'],
  ['C42 Russian Game: Three Knights Game', 'C42 Petrov\'s Defense: Three Knights Game'],
  ['C21 Danish Gambit', 'C21 Danish Gambit Accepted'],
  ['B01 Scandinavian Defense: Mieses-Kotroc Variation', 'B01 Scandinavian Defense: Valencian Variation'],
  ['B00 King\'s Pawn', 'B00 King\'s Pawn Game'],
  ['C50 Italian Game', 'C50 Italian Game: Paris Defense'],
  ['C42 Russian Game', 'C42 Petrov\'s Defense'],
]);

test('the sample of real games is named as the site named it, but for lines renamed or added since', async () => {
  const games = await compareGames(fileURLToPath(new URL('../data/lichess-openings-sample.pgn', import.meta.url)));
  assert.equal(games.length, 60);
  const differing = new Map();
  for (const game of games) {
    const theirs = `${game.eco} ${game.opening}`, ours = `${game.found.eco} ${game.found.name}`;
    if (theirs !== ours) differing.set(theirs, ours);
  }
  assert.deepEqual(differing, KNOWN);
});

test('the book: each move by the weight of the named lines through it, repeatable for a seed', () => {
  const start = new Chess().fen();
  const moves = bookMoves(start);
  assert.equal(moves.length, 20, 'every first move is named');
  const weight = Object.fromEntries(moves.map((move) => [move.uci, move.weight]));
  assert.ok(weight.e2e4 > weight.d2d4 && weight.d2d4 > weight.c2c4 && weight.c2c4 > weight.g2g4);
  const total = moves.reduce((sum, move) => sum + move.weight, 0);
  const random = seededRandom(11);
  const counts = {};
  const draws = 4000;
  for (let i = 0; i < draws; i++) {
    const uci = chooseBookMove(start, random);
    counts[uci] = (counts[uci] ?? 0) + 1;
  }
  for (const uci of ['e2e4', 'd2d4', 'c2c4']) {
    const expected = weight[uci] / total;
    assert.ok(Math.abs(counts[uci] / draws - expected) < 0.03, `${uci}: ${counts[uci] / draws} drawn, ${expected.toFixed(3)} expected`);
  }
  assert.equal(chooseBookMove(fensOf('e4 e5 Ke2 Ke7').at(-1), () => 0), null, 'out of the book');
});

// A book game of both sides from one seed: the moves until the book ends.
function bookGame(seed) {
  const random = seededRandom(seed);
  const chess = new Chess();
  const fens = [chess.fen()];
  for (let uci; (uci = chooseBookMove(chess.fen(), random));) {
    chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
    fens.push(chess.fen());
  }
  return { moves: chess.history(), fens };
}

test('book games vary from seed to seed, repeat for the same seed and stay in named lines', () => {
  const games = Array.from({ length: 30 }, (_, seed) => bookGame(seed));
  assert.deepEqual(bookGame(7), games[7]);
  const openings = new Set(games.map((game) => game.moves.slice(0, 4).join(' ')));
  assert.ok(openings.size >= 15, `${openings.size} different first four moves in 30 games`);
  for (const { moves, fens } of games) {
    assert.equal(bookPlies(fens), moves.length, moves.join(' '));
    assert.ok(classify(fens).ply === moves.length, 'a book game ends on a named line\'s last move');
  }
});

test('the review\'s PGN names the opening unless the game names it itself', () => {
  const sans = 'e4 e5 Nf3 Nc6 Bb5'.split(' ');
  const chess = new Chess();
  const moves = sans.map((san) => chess.move(san).lan);
  const review = judgeGame({ startFen: START_FEN, moves }, moves.concat('').map(() => ({ score: 20, pv: [] })));
  const tags = (pgn) => Object.fromEntries([...pgn.matchAll(/^\[(\w+) "(.*)"\]$/gm)].map((tag) => [tag[1], tag[2]]));
  const plain = tags(annotatedPgn(readPgn(`[Event "x"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 *`), review));
  assert.deepEqual([plain.ECO, plain.Opening], ['C60', 'Ruy Lopez']);
  const own = tags(annotatedPgn(readPgn(`[Event "x"]\n[ECO "C60"]\n[Opening "Spanish Game"]\n\n1. e4 e5 2. Nf3 Nc6 3. Bb5 *`), review));
  assert.deepEqual([own.ECO, own.Opening], ['C60', 'Spanish Game']);
  assert.ok(review.moves.every((move) => move.book && !move.judgment));
});
