// A review written into PGN and read back: evaluations in both notations, the annotated game
// accepted by a strict parser with its marks, words and better lines, the same review read back
// from it, and what a PGN from elsewhere gives.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { webRequire } from './browser.mjs';
import { annotatedPgn, evalText, readEval, reviewFromPgn } from '../../web/review/annotate.js';
import { MATE } from '../../web/chess/chances.js';
import { judgeGame } from '../../web/review/review.js';
import { readPgn } from '../../web/chess/pgn.js';

const { Chess } = webRequire('chess.js');

test('evaluations as PGN writes them, and back for either side to move', () => {
  const cases = [
    [35, 'w', '0.35'], [-125, 'b', '-1.25'], [0, 'w', '0.00'], [1000, 'b', '10.00'],
    [MATE - 1, 'w', '#1'], [MATE - 6, 'b', '#3'], [MATE - 5, 'w', '#3'],
    [-(MATE - 1), 'b', '#-1'], [-(MATE - 4), 'w', '#-2'], [-(MATE - 3), 'b', '#-2'],
  ];
  for (const [score, turn, text] of cases) {
    assert.equal(evalText(score), text, `${score}`);
    assert.equal(readEval(`[%clk 0:01:00] [%eval ${text}] well played`, turn), score, `${text} with ${turn} to move`);
  }
  assert.equal(readEval('[%eval 0.5,22]', 'w'), 50, 'a depth after the score');
  assert.equal(readEval('no evaluation here', 'w'), null);
});

// A short game with its scores and the engine's lines: a knight dropped, a pawn grab punished
// by a queen raid and a mate let in.
const GAME_SANS = 'e4 e5 Nf3 Nc6 Bc4 Nd4 Nxe5 Qg5 Nxf7 Qxg2 Rf1 Qxe4+ Be2 Nf3#'.split(' ');
const SCORES = [29, 1, 35, 35, 12, 12, 147, 147, -12, -155, -341, -623, -599, -(MATE - 1), -MATE];
const LINES = { 5: 'g8f6 b1c3 f6e4', 8: 'c4f7 e8e7 f7d5', 10: 'd2d3 g2h1 e1d2', 12: 'd1e2 d4e2 d2d3' };
const HEADERS = { Event: 'Review test', Site: '?', Date: '2026.12.25', Round: '1', White: 'A', Black: 'B', Result: '0-1' };

function fixture() {
  const chess = new Chess();
  const moves = GAME_SANS.map((san) => chess.move(san).lan);
  const game = { startFen: new Chess().fen(), moves };
  const evaluations = SCORES.map((score, index) => ({ score, pv: LINES[index]?.split(' ') ?? [] }));
  const review = judgeGame(game, evaluations);
  const movetext = GAME_SANS.map((san, i) => (i % 2 ? san : `${i / 2 + 1}. ${san}`) + (i === 3 ? ' {[%clk 0:04:58] book}' : '')).join(' ');
  const pgn = `${Object.entries(HEADERS).map(([k, v]) => `[${k} "${v}"]`).join('\n')}\n\n${movetext} 0-1`;
  return { game, review, read: readPgn(pgn) };
}

test('the fixture\'s verdicts: Black\'s gambit is book, then two mistakes by White and a mate let in', () => {
  const { review } = fixture();
  const marked = review.moves.map((move, i) => move.judgment && `${i}:${move.judgment}`).filter(Boolean);
  // 3... Nd4 loses 1.35 pawns by the scores, but it is a named line (the Blackburne-Kostić Gambit).
  assert.deepEqual(marked, ['8:mistake', '10:mistake', '12:blunder']);
  assert.deepEqual(review.moves.map((move) => move.book), GAME_SANS.map((_, i) => i < 6));
  assert.equal(review.moves[12].reason, 'mate-allowed');
  assert.deepEqual([review.sides.w.mistake, review.sides.w.blunder, review.sides.b.mistake], [2, 1, 0]);
  assert.ok(review.sides.b.accuracy > review.sides.w.accuracy);
});

test('the annotated game: evaluations, NAGs, words and better lines that a strict parser accepts', () => {
  const { review, read } = fixture();
  const pgn = annotatedPgn(read, review);
  const chess = new Chess();
  chess.loadPgn(pgn, { strict: true });
  assert.deepEqual(chess.history(), GAME_SANS, 'the main line is the game');
  const headers = chess.getHeaders();
  assert.equal(headers.Result, '0-1');
  assert.match(headers.WhiteAccuracy, /^\d+\.\d$/);
  assert.match(headers.BlackACPL, /^\d+$/);
  const flat = pgn.replace(/\s+/g, ' ');
  assert.match(pgn, /^\{\[%eval 0\.29\]\} 1\. e4 \{\[%eval 0\.01\]\} 1\.\.\. e5 /m);
  assert.match(flat, /3\.\.\. Nd4 \{\[%eval 1\.47\]\} 4\. Nxe5 /, 'the book move unmarked');
  assert.match(flat, /5\. Nxf7 \$2 \{\[%eval -1\.55\] Mistake\. Bxf7\+ was best\.\} \(5\. Bxf7\+ Ke7 6\. Bd5\)/);
  assert.deepEqual([headers.ECO, headers.Opening], ['C50', 'Italian Game: Blackburne-Kostić Gambit'], 'the opening named');
  assert.match(flat, /7\. Be2 \$4 \{\[%eval #-1\] Blunder\. It allows a forced mate\. Qe2 was best\.\}/);
  assert.match(flat, /2\.\.\. Nc6 \{\[%eval 0\.12\] \[%clk 0:04:58\] book\}/, 'the game\'s own comments stay');
  assert.match(pgn, /7\.\.\. Nf3# 0-1\n$/, 'no evaluation after the mate');
  assert.ok(pgn.split('\n').every((row) => row.length <= 80), 'rows of at most 80 columns');
});

test('a reviewed PGN reads back into the same review, and a second review writes the same text', () => {
  const { review, read } = fixture();
  const pgn = annotatedPgn(read, review);
  const again = readPgn(pgn);
  const back = reviewFromPgn(again);
  assert.deepEqual(back.scores, review.scores);
  assert.deepEqual(back.sides, review.sides);
  assert.deepEqual(back.moves.map((move) => [move.judgment, move.reason, move.judgment && move.best, move.judgment && move.line]),
    review.moves.map((move) => [move.judgment, move.reason, move.judgment && move.best, move.judgment && move.line]));
  assert.equal(annotatedPgn(again, back), pgn, 'nothing doubled');
});

test('a PGN from elsewhere: marks from its evaluations when it has none, and no series when one is missing', () => {
  const { review, read } = fixture();
  const plain = annotatedPgn(read, review).replace(/ \$\d+/g, '').replace(/^\[(White|Black)(Accuracy|ACPL).*\n/gm, '');
  const back = reviewFromPgn(readPgn(plain));
  assert.deepEqual(back.moves.map((move) => move.judgment), review.moves.map((move) => move.judgment));
  const gap = plain.replace('{[%eval 0.12] [%clk 0:04:58] book}', '{[%clk 0:04:58] book}');
  assert.equal(reviewFromPgn(readPgn(gap)), null);
  assert.equal(reviewFromPgn(readPgn('[Event "?"]\n\n1. e4 e5 *')), null);
});
