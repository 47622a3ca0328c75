// A review written into PGN and read back: evaluations in both notations, the annotated game
// accepted by a strict parser with its marks, words and better lines, the same review read back
// from it, and what a PGN from elsewhere gives.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { webRequire } from './browser.mjs';
import { annotatedPgn, reviewFromPgn } from '../../web/review/annotate.js';
import { evalText, readEval } from '../../web/chess/comment.js';
import { MATE } from '../../web/chess/chances.js';
import { judgeGame } from '../../web/review/review.js';
import { readPgn } from '../../web/chess/pgn.js';

const { Chess } = webRequire('chess.js');

test('evaluations as PGN writes them, and back for either side to move', () => {
  const cases = [
    [35, 'w', '0.35'], [-125, 'b', '-1.25'], [0, 'w', '0.00'], [1000, 'b', '10.00'],
    [MATE - 1, 'w', '#1'], [MATE - 6, 'b', '#3'], [MATE - 5, 'w', '#3'],
    [-(MATE - 1), 'b', '#-1'], [-(MATE - 4), 'w', '#-2'], [-(MATE - 3), 'b', '#-2'], [-MATE, 'w', '#0'], [MATE, 'b', '#0'],
  ];
  for (const [score, turn, text] of cases) {
    assert.equal(evalText(score), text, `${score}`);
    assert.deepEqual(readEval(text, turn), { score, depth: null }, `${text} with ${turn} to move`);
  }
  assert.deepEqual(readEval('0.5,22', 'w'), { score: 50, depth: 22 }, 'a depth after the score');
  assert.equal(readEval('soon', 'w'), null);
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

// The fixture game as a chess site exports it after its own analysis: evaluations with its
// clocks, score pairs and verdicts in a comment of their own, marks as suffixes, better lines as
// side lines, and the player's own words among them (one beginning "Mistake.", unmarked).
const ANALYSED = `[Event "Casual rapid game"]
[Site "?"]
[Date "2026.12.20"]
[Round "-"]
[White "A"]
[Black "B"]
[Result "0-1"]

1. e4 { [%eval 0.24] [%clk 0:10:00] } 1... e5 { [%eval 0.18] [%clk 0:10:00] } 2. Nf3 { [%eval 0.2] [%clk 0:09:58] }
2... Nc6 { [%eval 0.31] [%clk 0:09:55] } 3. Bc4 { [%eval 0.1] [%clk 0:09:50] } 3... Nd4?! { (0.10 → 0.95) Inaccuracy.
Nf6 was best. } { [%eval 0.95] [%clk 0:09:41] } (3... Nf6 4. Ng5 d5 5. exd5) 4. Nxe5?? { (0.95 → -2.41) Blunder.
Nxd4 was best. } { [%eval -2.41] [%clk 0:09:30] } (4. Nxd4 exd4 5. O-O) 4... Qg5 { [%eval -2.3] [%clk 0:09:20] }
5. Nxf7 { [%eval -5.1] [%clk 0:09:00] } ; greedy
5... Qxg2 { [%eval -4.9] [%clk 0:08:58] } 6. Rf1 { Mistake. I saw it too late. } { [%eval -6.2] [%clk 0:08:40] }
6... Qxe4+ { [%eval -6.3] [%clk 0:08:31] } 7. Be2?? { (-6.30 → Mate in 1) Checkmate is now unavoidable. Qe2 was best. }
{ [%eval #-1] [%clk 0:08:10] } (7. Qe2 Nxe2) 7... Nf3# { [%clk 0:08:05] } 0-1`;

const marksOf = (review) => review.moves.map((move, i) => move.judgment && `${i}:${move.judgment}`).filter(Boolean);

test('another tool\'s analysis is read as its review, the player\'s "Mistake." no mark of it', () => {
  const review = reviewFromPgn(readPgn(ANALYSED));
  // Its ?! on 3... Nd4 stays in the record, but a book move is no mark of the review's.
  assert.deepEqual(marksOf(review), ['6:blunder', '12:blunder']);
  assert.equal(review.moves[5].book, true);
  assert.equal(review.scores[6], 95);
  assert.equal(review.moves[5].best, 'Nf6');
});

test('a new review replaces another tool\'s analysis and keeps the player\'s words and clocks', () => {
  const { review } = fixture();
  const pgn = annotatedPgn(readPgn(ANALYSED), review);
  const flat = pgn.replace(/\s+/g, ' ');
  const movetext = pgn.split('\n\n')[1];
  for (const gone of ['→', 'Inaccuracy', 'Checkmate is now unavoidable', 'Nxd4 was best', 'Ng5', 'O-O', '[%eval 0.95]', '?'])
    assert.ok(!movetext.includes(gone), `"${gone}" is gone`);
  assert.equal(flat.match(/\[%eval /g).length, 14, 'one evaluation a position, none after the mate');
  assert.match(flat, /3\.\.\. Nd4 \{\[%eval 1\.47\] \[%clk 0:09:41\]\} 4\. Nxe5 \{\[%eval 1\.47\] \[%clk 0:09:30\]\} 4\.\.\. Qg5/, 'the book move unmarked');
  assert.match(flat, /5\. Nxf7 \$2 \{\[%eval -1\.55\] \[%clk 0:09:00\] greedy Mistake\. Bxf7\+ was best\.\}/);
  assert.match(flat, /6\. Rf1 \$2 \{\[%eval -6\.23\] \[%clk 0:08:40\] Mistake\. I saw it too late\. Mistake\. d3 was best\.\}/);
  assert.match(flat, /7\. Be2 \$4 \{\[%eval #-1\] \[%clk 0:08:10\] Blunder\. It allows a forced mate\. Qe2 was best\.\} \(7\. Qe2 Nxe2 8\. d3\) 7\.\.\. Nf3# \{\[%clk 0:08:05\]\} 0-1/);
  assert.equal(annotatedPgn(readPgn(pgn), review), pgn, 'a second review writes the same');
});

test('marks with no words beside them, from a tool that writes none, are the tool\'s', () => {
  const { review } = fixture();
  const marksOnly = ANALYSED.replace(/\{ \([^}]*\}/g, '').replace(/\(3\.\.\. Nf6[^)]*\)|\(4\. Nxd4[^)]*\)|\(7\. Qe2[^)]*\)/g, '');
  const flat = annotatedPgn(readPgn(marksOnly), review).replace(/\s+/g, ' ');
  assert.match(flat, /4\. Nxe5 \{\[%eval 1\.47\] \[%clk 0:09:30\]\} 4\.\.\. Qg5/, 'its ?? on a move the review leaves unmarked is gone');
  assert.match(flat, /3\.\.\. Nd4 \{\[%eval 1\.47\] \[%clk 0:09:41\]\} 4\./, 'its ?! on a book move is gone, and no mark put');
  assert.match(flat, /7\. Be2 \$4 \{\[%eval #-1\] \[%clk 0:08:10\] Blunder\./, 'its ?? where the review marks a blunder: one symbol');
});

// A famous old game with a club annotator's symbols and words and no evaluations, and scores
// (worked out for the verdicts) that make 9...b5 a blunder and 10.Nxb5 an inaccuracy.
const ANNOTATED = `[Event "Paris"]
[Site "Paris"]
[Date "1858.??.??"]
[Round "?"]
[White "Morphy"]
[Black "Allies"]
[Result "1-0"]

1. e4 e5 2. Nf3 d6 3. d4 Bg4 $2 {Mistake. The bishop is exchanged for nothing.} 4. dxe5 Bxf3 5. Qxf3 dxe5
6. Bc4 Nf6 7. Qb3 Qe7 8. Nc3 c6 9. Bg5 b5 $2 {Black should develop.} 10. Nxb5 $1 ; the lines open
cxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7 14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ $3 Nxb8 17. Rd8# 1-0`;

function annotatedFixture() {
  const read = readPgn(ANNOTATED);
  const nodes = read.line.mainline();
  const scores = [...nodes.map((_, i) => (i < 17 ? 30 : i === 17 ? 150 : i === 18 ? 600 : 460)), 460];
  const pvs = { 17: ['b8d7'], 18: ['c4d3'] };
  const review = judgeGame({ startFen: read.line.startFen, moves: nodes.map((node) => node.uci) },
    scores.map((score, i) => ({ score, pv: pvs[i] ?? [] })));
  return { read, review };
}

test('a game\'s own symbols and words are kept: the review adds its verdict in words, never a second symbol', () => {
  const { read, review } = annotatedFixture();
  assert.deepEqual(marksOf(review), ['17:blunder', '18:inaccuracy']);
  const pgn = annotatedPgn(read, review);
  const flat = pgn.replace(/\s+/g, ' ');
  assert.match(flat, /3\.\.\. Bg4 \$2 \{\[%eval 0\.30\] Mistake\. The bishop is exchanged for nothing\.\}/);
  assert.match(flat, /9\.\.\. b5 \$2 \{\[%eval 6\.00\] Black should develop\. Blunder\. Nbd7 was best\.\} \(9\.\.\. Nbd7\) 10\. Nxb5 \$1 /);
  assert.match(flat, /10\. Nxb5 \$1 \{\[%eval 4\.60\] the lines open Inaccuracy\. Bd3 was best\.\} \(10\. Bd3\)/);
  assert.match(flat, /16\. Qb8\+ \$3 \{/);
  assert.doesNotMatch(flat, /\$\d+ \$\d+/, 'no move with two symbols');
  const again = readPgn(pgn);
  const back = reviewFromPgn(again);
  assert.deepEqual(marksOf(back), marksOf(review), 'the review\'s verdicts read back, not the annotator\'s marks');
  assert.deepEqual(back.sides, review.sides);
  assert.equal(annotatedPgn(again, review), pgn, 'a second review keeps the symbols and writes the same');
});
