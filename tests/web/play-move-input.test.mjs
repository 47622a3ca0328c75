// Moves as a person types them or makes them on the board, read as the person means them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { webRequire } from './browser.mjs';
import { boardDests, boardMove, readMove } from '../../web/play/move-input.js';

const { Chess } = webRequire('chess.js');
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
// Knights on c3 and g3 both reach e4; a bishop on a3 reaches b4, as the b-pawn does.
const KNIGHTS = 'r3k2r/8/8/8/8/B1N3N1/1P6/R3K2R w KQkq - 0 1';
// The b-pawn and the bishop on d2 can both take on c3.
const BOTH_TAKE = '4k3/8/8/8/8/2n5/1P1B4/4K3 w - - 0 1';
const PAWN_TAKES = '4k3/8/8/8/8/2n5/1P6/4K3 w - - 0 1';
const PROMOTION = '4k3/P7/8/8/8/8/8/4K3 w - - 0 1';

// [position, typed, the move as coordinates, or the refusal]
const CASES = [
  [START, 'nf3', 'g1f3'],
  [START, 'Nf3', 'g1f3'],
  [START, 'g1f3', 'g1f3'],
  [START, 'E2-E4', 'e2e4'],
  [START, 'e4', 'e2e4'],
  [START, 'bb4', '“bb4” is not a legal move in this position.'],
  [START, 'nf9', '“nf9” is not a legal move in this position.'],
  [START, '  ', 'Type a move first, such as Nf3 or e2e4.'],
  [KNIGHTS, 'Ne4', '“Ne4” could be Nce4 or Nge4: type the one you mean.'],
  [KNIGHTS, 'ne4', '“ne4” could be Nce4 or Nge4: type the one you mean.'],
  [KNIGHTS, 'Nge4', 'g3e4'],
  [KNIGHTS, 'nf5+', 'g3f5'],
  [KNIGHTS, 'bb4', 'a3b4'],
  [KNIGHTS, 'b4', 'b2b4'],
  [KNIGHTS, 'r1d1', 'a1d1'],
  [KNIGHTS, 'O-O', 'e1g1'],
  [KNIGHTS, '0-0', 'e1g1'],
  [KNIGHTS, 'o-o-o', 'e1c1'],
  [KNIGHTS, 'e1g1', 'e1g1'],
  [KNIGHTS, 'e1h1', 'e1g1'],
  [KNIGHTS, 'e1a1', 'e1c1'],
  [BOTH_TAKE, 'bxc3', 'b2c3'],
  [BOTH_TAKE, 'Bxc3', 'd2c3'],
  [BOTH_TAKE, 'bc3', 'd2c3'],
  [PAWN_TAKES, 'bc3', 'b2c3'],
  [PROMOTION, 'a8', '“a8” could be a8=Q+, a8=R+, a8=B or a8=N: type the one you mean.'],
  [PROMOTION, 'a8q', 'a7a8q'],
  [PROMOTION, 'a8=n', 'a7a8n'],
  [PROMOTION, 'a7a8R', 'a7a8r'],
  [PROMOTION, 'a7a8', '“a7a8” could be a8=Q+, a8=R+, a8=B or a8=N: type the one you mean.'],
];

test('typed moves are read as a person means them, and refused with what was typed', () => {
  for (const [fen, typed, wanted] of CASES) {
    const read = readMove(fen, typed);
    const got = read.problem ?? read.from + read.to + (read.promotion ?? '');
    assert.equal(got, wanted, `${typed} in ${fen}`);
    // What is read is a legal move there.
    if (!read.problem) assert.doesNotThrow(() => new Chess(fen).move(read), typed);
  }
});

test('a king put on its own rook castles; the board offers the rook\'s square for it', () => {
  const cases = [
    [KNIGHTS, 'e1', 'h1', 'e1g1'],
    [KNIGHTS, 'e1', 'a1', 'e1c1'],
    ['r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1', 'e8', 'h8', 'e8g8'],
    // Without the right, the king does not go onto its rook at all.
    ['r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1', 'e1', 'h1', 'e1h1'],
    // Other moves are left as they are.
    [KNIGHTS, 'e1', 'f1', 'e1f1'],
    [KNIGHTS, 'h1', 'h8', 'h1h8'],
  ];
  for (const [fen, from, to, wanted] of cases) {
    const move = boardMove(fen, from, to);
    assert.equal(move.from + move.to, wanted, `${from}${to} in ${fen}`);
  }
  assert.deepEqual(boardDests(new Chess(KNIGHTS)).get('e1').sort(), ['a1', 'c1', 'd1', 'd2', 'e2', 'f1', 'f2', 'g1', 'h1']);
  assert.deepEqual(boardDests(new Chess('r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1')).get('e1').sort(), ['a1', 'c1', 'd1', 'd2', 'e2', 'f1', 'f2']);
});
