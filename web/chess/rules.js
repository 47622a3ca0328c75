// What the page accepts as a position, and how the rules end a game: pure functions, no DOM.
// The page accepts exactly the positions the engine accepts, normalised the way the engine
// normalises them, so that the board never offers a move the engine does not know (a castling
// with a rook that is not there) and the engine never refuses a position the page shows.
import { Chess } from 'chess.js';

export const COLOR_NAME = { w: 'White', b: 'Black' };
export const OTHER = { w: 'b', b: 'w' };
export const START_FEN = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';

const PIECES = 'PNBRQKpnbrqk';
const square = (index) => 'abcdefgh'[index % 8] + (Math.floor(index / 8) + 1);
// Castling rights and the squares their king and rook must stand on (a1 = 0).
const HOMES = [['K', 4, 7, 'K', 'R'], ['Q', 4, 0, 'K', 'R'], ['k', 60, 63, 'k', 'r'], ['q', 60, 56, 'k', 'r']];

// The position `text` describes, as { fen } in the engine's normal form (placement, side,
// castling rights whose king and rook are at home, an en-passant square only where a double step
// explains it, and the move counters), or { problem } saying in a player's words why not.
export function readFen(text) {
  const fields = String(text).trim().split(/\s+/).filter(Boolean);
  const missing = ['the piece placement', 'whose move it is (w or b)', 'the castling rights (or -)', 'the en-passant square (or -)'];
  if (fields.length < 4) return { problem: `it has no field for ${missing[fields.length]}` };
  const [placement, side, castling, passant, halfmove, fullmove] = fields;

  const ranks = placement.split('/');
  if (ranks.length !== 8) return { problem: `a position has 8 ranks separated by /, this one has ${ranks.length}` };
  const board = new Array(64).fill('');
  for (let row = 0; row < 8; row++) {
    const rank = 7 - row;
    let file = 0;
    for (const c of ranks[row]) {
      if (c >= '1' && c <= '8') file += Number(c);
      else if (PIECES.includes(c)) {
        if (file < 8) board[rank * 8 + file] = c;
        file++;
      } else return { problem: `"${c}" on rank ${rank + 1} is no piece letter (KQRBNP for White, kqrbnp for Black)` };
    }
    if (file !== 8) return { problem: `rank ${rank + 1} has ${file} squares instead of 8` };
  }
  if (side !== 'w' && side !== 'b') return { problem: 'the side to move must be w or b' };
  if (castling !== '-' && (!/^[KQkq]+$/.test(castling) || new Set(castling).size !== castling.length)) {
    return { problem: `"${castling}" is no castling field (some of KQkq, or -)` };
  }
  if (passant !== '-' && !/^[a-h][1-8]$/.test(passant)) return { problem: `"${passant}" is no en-passant square (such as e3, or -)` };

  for (let s = 0; s < 64; s++) {
    if ((board[s] === 'P' || board[s] === 'p') && (s < 8 || s >= 56)) return { problem: `a pawn stands on ${square(s)}, on the first or last rank` };
  }
  for (const [color, name] of [['w', 'White'], ['b', 'Black']]) {
    const count = (letter) => board.filter((piece) => piece === (color === 'w' ? letter.toUpperCase() : letter)).length;
    const kings = count('k');
    if (kings !== 1) return { problem: `${name} has ${kings} kings instead of one` };
    if (board.filter((piece) => piece && (piece === piece.toUpperCase()) === (color === 'w')).length > 16) {
      return { problem: `${name} has more than 16 pieces` };
    }
    const pawns = count('p');
    if (pawns > 8) return { problem: `${name} has more than 8 pawns` };
    const beyond = (letter, usual) => Math.max(0, count(letter) - usual);
    if (beyond('q', 1) + beyond('r', 2) + beyond('b', 2) + beyond('n', 2) > 8 - pawns) {
      return { problem: `${name} has more promoted pieces than missing pawns` };
    }
  }

  let rights = HOMES.filter(([flag, king, rook, k, r]) => castling.includes(flag) && board[king] === k && board[rook] === r)
    .map(([flag]) => flag).join('') || '-';
  let ep = '-';
  if (passant !== '-') {
    const index = (Number(passant[1]) - 1) * 8 + passant.charCodeAt(0) - 97;
    const [behind, front, pawn] = side === 'w' ? [index + 8, index - 8, 'p'] : [index - 8, index + 8, 'P'];
    if (passant[1] === (side === 'w' ? '6' : '3') && !board[index] && !board[behind] && board[front] === pawn) ep = passant;
  }
  const counter = (value, fallback, least) => (/^\d+$/.test(value ?? '') && Number(value) >= least ? Number(value) : fallback);
  const rows = [];
  for (let rank = 7; rank >= 0; rank--) {
    let row = '', empty = 0;
    for (let file = 0; file < 8; file++) {
      const piece = board[rank * 8 + file];
      if (!piece) { empty++; continue; }
      row += (empty || '') + piece;
      empty = 0;
    }
    rows.push(row + (empty || ''));
  }
  const fen = `${rows.join('/')} ${side} ${rights} ${ep} ${counter(halfmove, 0, 0)} ${counter(fullmove, 1, 1)}`;

  const chess = new Chess(fen, { skipValidation: true });
  const waiting = OTHER[side];
  const [king] = chess.findPiece({ type: 'k', color: waiting });
  if (chess.isAttacked(king, side)) return { problem: `${COLOR_NAME[waiting]} is in check but it is ${COLOR_NAME[side]}'s move` };
  return { fen };
}

// The position's key for repetitions: placement, side, castling and en-passant square.
export const positionKey = (fen) => fen.split(' ').slice(0, 4).join(' ');

// How the rules end the game in `chess`'s position, or null while it goes on; `repeated` is how
// often the position stood on the board before in this line. `hasMove`: a legal move from here
// is known, so it is neither mate nor stalemate and the search for one, the costly part, is saved.
export function rulesEnd(chess, repeated, hasMove = false) {
  // One search for a legal move, for mate or for stalemate.
  const check = chess.inCheck();
  const stuck = !hasMove && (check ? chess.isCheckmate() : chess.isStalemate());
  if (stuck && check) {
    const winner = OTHER[chess.turn()];
    return { result: winner === 'w' ? '1-0' : '0-1', reason: 'checkmate', text: `${COLOR_NAME[winner]} wins by checkmate` };
  }
  const draw = (reason, text) => ({ result: '1/2-1/2', reason, text });
  if (stuck) return draw('stalemate', 'Draw by stalemate');
  if (chess.isInsufficientMaterial()) return draw('insufficient-material', 'Draw by insufficient material');
  if (repeated >= 2) return draw('threefold-repetition', 'Draw by threefold repetition');
  if (chess.isDrawByFiftyMoves()) return draw('fifty-move-rule', 'Draw by the fifty-move rule');
  return null;
}

// Whether `color` has anything left that could ever give mate; a flag fall against a side that
// cannot is a draw.
export function canMate(chess, color) {
  const men = chess.board().flat().filter((piece) => piece && piece.type !== 'k');
  const own = men.filter((piece) => piece.color === color);
  if (own.some((piece) => piece.type === 'p' || piece.type === 'r' || piece.type === 'q') || own.length >= 2) return true;
  // A lone minor piece mates only with help from the other side's own men.
  return own.length === 1 && men.length > 1;
}

export function legalDests(chess) {
  const dests = new Map();
  for (const move of chess.moves({ verbose: true })) {
    if (!dests.has(move.from)) dests.set(move.from, []);
    dests.get(move.from).push(move.to);
  }
  return dests;
}
