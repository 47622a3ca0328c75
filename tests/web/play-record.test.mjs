// The play page's record of the game: moves built once into a tree whose first children are the
// game, side lines beside it, and PGN that reads back into the same tree.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { webRequire } from './browser.mjs';
import { Line, walk } from '../../web/chess/line.js';
import { MAX_NESTING, readPgn, writePgn } from '../../web/chess/pgn.js';
import { START_FEN } from '../../web/chess/rules.js';

const { Chess } = webRequire('chess.js');
const HEADERS = { Event: 'Test', Site: '?', Date: '2026.12.25', Round: '?', White: 'A', Black: 'B' };

function playAll(line, from, sans) {
  let node = from;
  for (const san of sans) node = line.play(node, san);
  return node;
}

test('each node holds its SAN, UCI, FEN and check, and the rules end where they end', () => {
  const line = new Line(START_FEN);
  const mate = playAll(line, line.root, ['f3', 'e5', 'g4', 'Qh4#']);
  const chess = new Chess();
  for (const san of ['f3', 'e5', 'g4', 'Qh4#']) chess.move(san);
  assert.deepEqual([mate.san, mate.uci, mate.fen, mate.check, mate.ply], ['Qh4#', 'd8h4', chess.fen(), true, 4]);
  assert.equal(mate.end.reason, 'checkmate');
  assert.equal(mate.end.result, '0-1');
  assert.equal(line.play(mate.parent, 'Qh4#'), mate, 'a move played again is the node it was');
  assert.equal(line.play(line.root, 'e5'), null, 'an illegal move makes no node');
});

test('a threefold repetition counts the positions of its own line only', () => {
  const line = new Line(START_FEN);
  const shuffle = ['Nf3', 'Nf6', 'Ng1', 'Ng8'];
  const twice = playAll(line, line.root, [...shuffle, ...shuffle]);
  assert.equal(twice.end?.reason, 'threefold-repetition');
  // A side line that reaches the same position once after the first shuffle is no repetition.
  const side = playAll(line, line.root.children[0], ['Nc6', 'Ng1', 'Nb8']);
  assert.equal(side.fen.split(' ').slice(0, 4).join(' '), twice.fen.split(' ').slice(0, 4).join(' '));
  assert.equal(side.end, null);
});

test('side lines beside a finished game leave its moves and result, and read back the same', () => {
  const { line } = readPgn('1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 0-1');
  const e5 = line.root.children[0].children[0];
  playAll(line, e5, ['Nc3', 'Nf6', 'f4']);        // 2. Nc3 instead of 2. Nf3
  playAll(line, line.root, ['d4', 'd5']);          // 1. d4 instead of 1. e4
  playAll(line, e5.children[1], ['Bc5']);          // 2... Bc5 inside the side line
  const written = writePgn(line, HEADERS, '0-1');
  assert.match(written, /\n\n1\. e4 \(1\. d4 d5\) 1\.\.\. e5 2\. Nf3 \(2\. Nc3 Nf6 \(2\.\.\. Bc5\) 3\. f4\) 2\.\.\. Nc6 3\. Bb5 a6\s0-1$/);
  assert.deepEqual(line.mainline().map((node) => node.san), ['e4', 'e5', 'Nf3', 'Nc6', 'Bb5', 'a6']);
  const again = readPgn(written);
  assert.equal(again.result, '0-1');
  assert.equal(writePgn(again.line, again.headers, again.result), written);
});

test('PGN from a set-up position, with comments, NAGs kept and castling written with zeros', () => {
  const fen = 'r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 30';
  const text = `[Event "x"]\n[SetUp "1"]\n[FEN "${fen}"]\n\n{Start} 30. 0-0 $1 {short} (30. O-O-O! Kf8) 30... Kd7 1/2-1/2`;
  const { line, headers, result } = readPgn(text);
  assert.equal(line.startFen, fen);
  assert.equal(headers.Event, 'x');
  assert.equal(result, '1/2-1/2');
  const castle = line.root.children[0];
  assert.deepEqual([castle.san, castle.comment, line.root.comment], ['O-O', 'short', 'Start']);
  const written = writePgn(line, { Event: 'x' }, result);
  assert.match(written, /\[SetUp "1"\]\n\[FEN "r3k2r\/8\/8\/8\/8\/8\/8\/R3K2R w KQkq - 0 30"\]/);
  assert.match(written, /\{Start\} 30\. O-O \$1 \{short\} \(30\. O-O-O \$1 Kf8\) 30\.\.\. Kd7 1\/2-1\/2$/);
  assert.equal(writePgn(readPgn(written).line, { Event: 'x' }, result), written);
  // chess.js reads the main line of what the page writes.
  const chess = new Chess();
  chess.loadPgn(written);
  assert.deepEqual(chess.history(), ['O-O', 'Kd7']);
});

// The fields of the first move's comment: [words, eval, clock, other commands].
const fields = (node) => [node.comment, node.eval, node.clock, node.commands];

test('comments are read into words, evaluation, clock and other commands, and written back from them', () => {
  for (const [movetext, read, written] of [
    ['1. e4 {[%clk 0:04:58] [%eval 0.35] book [%csl Gd4] move} *', ['book move', { score: 35, depth: null }, 298_000, ['[%csl Gd4]']],
      '1. e4 {[%eval 0.35] [%clk 0:04:58] [%csl Gd4] book move} *'],
    ['1. e4 { [%clk 0:01:00] } 1... e5 *', ['', null, 60_000, []], '1. e4 {[%clk 0:01:00]} 1... e5 *'],
    ['1. e4 {[%eval #-2,30] [%clk 0:00:09.5]} *', ['', { score: -31997, depth: 30 }, 9_500, []], '1. e4 {[%eval #-2,30] [%clk 0:00:09.5]} *'],
    ['1. e4 {[%clk soon] [%eval ?]} *', ['', null, null, ['[%clk soon]', '[%eval ?]']], null],
    ['1. e4 {Mistake. I was\n  tired.} {Twice [%eval 0.1]} *', ['Mistake. I was tired. Twice', { score: 10, depth: null }, null, []],
      '1. e4 {[%eval 0.10] Mistake. I was tired. Twice} *'],
    ['1. e4 ; the king\'s pawn\n1... e5 *', ["the king's pawn", null, null, []], "1. e4 {the king's pawn} 1... e5 *"],
    ['1. e4 ; a brace } kept [%clk 0:01:00]\ne5 *', ['a brace } kept', null, 60_000, []], '1. e4 {[%clk 0:01:00]} ; a brace } kept\n1... e5 *'],
  ]) {
    const { line } = readPgn(movetext);
    assert.deepEqual(fields(line.root.children[0]), read, movetext);
    const out = writePgn(line, {}, '*').split('\n\n')[1];
    assert.equal(out, written ?? movetext, movetext);
    assert.equal(writePgn(readPgn(out).line, {}, '*').split('\n\n')[1], out, 'read back the same');
  }
});

test('a long comment is cut into rows between its words, a rest-of-line one ends its row', () => {
  const words = Array.from({ length: 40 }, (_, i) => `word${i}`).join(' ');
  const { line } = readPgn(`1. e4 {[%eval 0.20] ${words}} (1. d4 ; {a side line}\n) 1... e5 *`);
  const out = writePgn(line, {}, '*').split('\n\n')[1];
  assert.ok(out.split('\n').every((row) => row.length <= 80), out);
  assert.match(out, /^1\. e4 \{\[%eval 0\.20\] word0 word1 /);
  assert.match(out, /\(1\. d4 ; \{a side line\}\n\) 1\.\.\. e5 \*$/);
  assert.equal(readPgn(out).line.root.children[0].comment, words);
});

test('a PGN that cannot be read says why in a player\'s words', () => {
  for (const [text, reason] of [
    ['1. e4 e5 2. Ke3 *', /^move 2 for White, "Ke3", is not a legal move in that position$/],
    ['1. e4 (1. d4 d5 *', /side line "\(" is never closed/],
    ['1. e4 e5) *', /"\)" closes no side line/],
    ['1. e4 {unclosed', /comment opened with \{ is never closed/],
    ['[FEN "8/8/8/8/8/8/8/8 w - - 0 1"]\n\n*', /starting position \(the FEN header\) cannot be set up: White has 0 kings/],
    ['1. e4 e5 1-0 2. Nf3', /more after the result 1-0/],
    [`1. e4 ${'(1. d4 '.repeat(MAX_NESTING + 1)}${')'.repeat(MAX_NESTING + 1)} *`, /nested more than 100 deep, the most this page reads/],
  ]) {
    assert.throws(() => readPgn(text), (error) => reason.test(error.message), text);
  }
});

// What the page shows of a node, as the record built it.
const shown = (node) => [node.san, node.uci, node.fen, node.check, node.repeats, node.end?.reason ?? null];

test('a read PGN holds every node as moves played one at a time would, mates and stalemates at the ends of side lines included', () => {
  const stalemate = '1. e3 a5 2. Qh5 Ra6 3. Qxa5 h5 4. h4 Rah6 5. Qxc7 f6 6. Qxd7+ Kf7 7. Qxb7 Qd3 8. Qxb8 Qh7 9. Qxc8 Kg6 10. Qe6';
  for (const [text, ends] of [
    ['1. f3 e5 2. g4 Nc6 (2... Qh4#) 3. Nc3 (3. Nh3 Qh4#) *', ['checkmate', 'checkmate']],
    [`1. f3 (${stalemate}) 1... e5 2. g4 Qh4# 0-1`, ['stalemate', 'checkmate']],
    ['1. e4 e5 2. Qh5 Nc6 3. Bc4 Nf6 (3... g6 4. Qf3 Nf6) 4. Qxf7# 1-0', ['checkmate']],
    ['[FEN "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1"]\n\n1. Kxd2 Kd7 (1... Ke7 2. Ke3) 2. Ke2 *', ['insufficient-material']],
    ['1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3 Nf6 4. Ng1 (4. Nc3 Nc6 5. Nb1 Nb8) 4... Ng8 5. e4 *', ['threefold-repetition']],
  ]) {
    const { line } = readPgn(text);
    const replayed = new Line(line.startFen);
    const twin = new Map([[line.root, replayed.root]]);
    for (const { node } of walk(line.root)) {
      if (!node) continue;
      twin.set(node, replayed.play(twin.get(node.parent), node.san));
      assert.deepEqual(shown(node), shown(twin.get(node)), `${text}: ${node.san} at ply ${node.ply}`);
    }
    const reasons = [...twin.keys()].map((node) => node.end?.reason).filter(Boolean);
    for (const reason of ends) assert.ok(reasons.includes(reason), `${text}: ${reason}`);
  }
});

// The walk as text: each move with its depth, number and whether it is written numbered.
const trace = (line) => [...walk(line.root)].map((step) => (step.open ? `(${step.open}` : step.close ? `${step.close})`
  : `${step.node.san}@${step.depth}:${step.number}${step.numbered ? '#' : ''}`)).join(' ');

test('the walk gives each move after the one it is an alternative to, with its number and nesting', () => {
  const { line } = readPgn('1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) 2... d6) (1... e6) 2. Nf3 *');
  assert.equal(trace(line), 'e4@0:1# e5@0:1 (1 c5@1:1# Nf3@1:2# (2 c3@2:2# d5@2:2 2) d6@1:2# 1) (1 e6@1:1# 1) Nf3@0:2#');
});

test('PGN round trips: side lines inside side lines, annotations, comments, a first move by Black', () => {
  for (const [text, written] of [
    ['1. e4 e5 (1... c5 2. Nf3 (2. c3 d5) 2... d6) 2. Nf3 *', null],
    ['1. e4! e5?! $14 2. Nf3!! Nc6?? 3. Bb5!? a6? *', '1. e4 $1 e5 $6 $14 2. Nf3 $3 Nc6 $4 3. Bb5 $5 a6 $2 *'],
    ['1. e4 {best by test} e5 {a reply} (1... c5 {the Sicilian}) 2. Nf3 1-0', '1. e4 {best by test} 1... e5 {a reply} (1... c5 {the Sicilian}) 2. Nf3 1-0'],
    ['[FEN "4k3/8/8/8/8/8/4P3/4K3 b - - 0 12"]\n\n12... Kd7 (12... Ke7 13. e4) 13. Kd2 *', null],
  ]) {
    const read = readPgn(text);
    const out = writePgn(read.line, {}, read.result);
    assert.equal(out.split('\n\n')[1], written ?? text.split('\n\n').at(-1), text);
    assert.equal(writePgn(readPgn(out).line, {}, read.result), out, 'read back the same');
  }
});

test('repetitions are counted back to the last capture or pawn move, on the line\'s own way', () => {
  const line = new Line(START_FEN);
  const shuffle = ['Nf3', 'Nf6', 'Ng1', 'Ng8'];
  // The start position comes back after every four plies: its third time is the repetition.
  const node = playAll(line, line.root, [...shuffle, ...shuffle, ...shuffle]);
  assert.deepEqual(line.pathTo(node).filter((each) => each.ply % 4 === 0).map((each) => [each.ply, each.repeats, each.end?.reason ?? null]),
    [[4, 1, null], [8, 2, 'threefold-repetition'], [12, 3, 'threefold-repetition']]);
  // After a pawn move the shuffle starts its count again.
  const after = playAll(line, node, ['e4', 'e5', ...shuffle, ...shuffle]);
  assert.deepEqual(line.pathTo(after).slice(-9).filter((each) => each.ply % 4 === 2).map((each) => each.repeats), [0, 1, 2]);
  assert.equal(after.end?.reason, 'threefold-repetition');
});

test('a 4,000-ply game and a tree nested 10,000 deep are read, walked and written without overflowing the stack', () => {
  const shuffle = ['Nf3', 'Nf6', 'Ng1', 'Ng8'];
  const long = Array.from({ length: 4000 }, (_, i) => shuffle[i % 4]).join(' ');
  const read = readPgn(`${long} 1/2-1/2`);
  assert.equal(read.line.lastOf(read.line.root).ply, 4000);
  const written = writePgn(read.line, {}, read.result);
  assert.equal(readPgn(written).line.lastOf(read.line.root).ply, 4000);

  // Each move of a knight's way has a side line with the other knight, inside the one before.
  const deep = new Line(START_FEN);
  const [mains, sides] = [['Nf3', 'Nf6'], ['Nc3', 'Nc6', 'Nb1', 'Nb8']];
  let at = deep.root;
  for (let i = 0; i < 10_000; i++) {
    deep.play(at, mains[i % 2]);
    at = deep.play(at, sides[i % 4]);
  }
  let deepest = 0;
  let moves = 0;
  for (const step of walk(deep.root)) {
    if (step.node) moves++;
    deepest = Math.max(deepest, step.open ?? 0);
  }
  assert.deepEqual([moves, deepest], [20_000, 10_000]);
  const text = writePgn(deep, {}, '*');
  assert.match(text, /^1\. Nf3 \(1\. Nc3 Nf6 \(1\.\.\. Nc6 2\. Nf3 \(2\. Nb1 /m);
  assert.match(text, /[^)]\){10000}\s\*$/);
});
