// What a person means by a move made on the board or typed in the field: pure functions, no DOM.
//
// Typed moves are read as a person writes them, not only as strict SAN: coordinates (e2e4,
// e7e8q, E2-E4), SAN with or without capture and check marks, castling as O-O, 0-0 or o-o, and
// piece letters in lower case (nf3, qxd8). Lower-case b is the one letter that is also a file:
// bxc3 is the b-pawn's capture when it can make it (as in SAN), else the bishop's; bb4 and bc3
// are the bishop's move when it can make it, else bc3 is the pawn's capture and bb4 is refused
// (the pawn's step is b4). A king moved onto its own rook (e1h1 on the board or typed) is castling on that
// side. A text that fits more than one legal move (Ne4 with knights on c3 and g3, a promotion
// without its piece) is refused with the moves it could be.
import { Chess } from 'chess.js';
import { legalDests } from '../chess/rules.js';

const rookHome = (move) => move.to[0] === 'g' ? `h${move.to[1]}` : `a${move.to[1]}`;
const castling = (move) => move.flags.includes('k') || move.flags.includes('q');

// The squares each piece may go to on the board: the legal moves, and for castling also the
// king's own rook, which the board then shows as castling.
export function boardDests(chess) {
  const dests = legalDests(chess);
  for (const move of chess.moves({ verbose: true }).filter(castling)) dests.get(move.from).push(rookHome(move));
  return dests;
}

// A move made on the board as the rules name it: a king put onto its own rook castles.
export function boardMove(fen, from, to, promotion) {
  const king = new Chess(fen).moves({ square: from, verbose: true }).find((move) => castling(move) && rookHome(move) === to);
  return king ? { from, to: king.to, promotion } : { from, to, promotion };
}

const COORDINATES = /^([a-h][1-8])[-x:]?([a-h][1-8])=?([qrbn])?$/;
const SAN = /^([NBRQK])?([a-h])?([1-8])?[x:]?([a-h][1-8])(?:=?([QRBN]))?$/;

// The legal moves `typed` can mean, given as SAN with its piece letter as the person wrote it.
function readings(moves, typed) {
  const lower = typed.toLowerCase();
  if (/^[o0]-?[o0]$/.test(lower)) return moves.filter((move) => move.flags.includes('k'));
  if (/^[o0]-?[o0]-?[o0]$/.test(lower)) return moves.filter((move) => move.flags.includes('q'));
  const square = COORDINATES.exec(lower);
  if (square) {
    const [, from, to, promotion] = square;
    return moves.filter((move) => move.from === from && (move.to === to || (castling(move) && rookHome(move) === to)) &&
      (!promotion || move.promotion === promotion));
  }
  const san = (text) => {
    const parts = SAN.exec(text.replace(/=([qrbn])$/, (_, piece) => `=${piece.toUpperCase()}`).replace(/([1-8])([qrbn])$/, (_, rank, piece) => rank + piece.toUpperCase()));
    if (!parts) return [];
    const [, piece = 'P', file, rank, to, promotion] = parts;
    return moves.filter((move) => move.piece === piece.toLowerCase() && move.to === to &&
      (!file || move.from[0] === file) && (!rank || move.from[1] === rank) &&
      (!promotion || move.promotion === promotion.toLowerCase()));
  };
  if (/^[nrqk]/.test(typed)) return san(typed[0].toUpperCase() + typed.slice(1));
  if (/^b[x:]/.test(typed)) {
    const pawn = san(typed);
    return pawn.length ? pawn : san(`B${typed.slice(1)}`);
  }
  if (/^b[a-h]/.test(typed)) {
    const bishop = san(`B${typed.slice(1)}`);
    return bishop.length ? bishop : san(`bx${typed.slice(1)}`).filter((move) => move.captured);
  }
  return san(typed);
}

const listed = (names) => (names.length > 2 ? `${names.slice(0, -1).join(', ')} or ${names.at(-1)}` : names.join(' or '));

// A move typed by a person in `fen`'s position as { from, to, promotion }, or { problem }: a
// sentence that shows the text as it was typed.
export function readMove(fen, text) {
  const typed = String(text).trim();
  if (!typed) return { problem: 'Type a move first, such as Nf3 or e2e4.' };
  const moves = new Chess(fen).moves({ verbose: true });
  const found = readings(moves, typed.replace(/[+#!?]+$/, ''));
  if (found.length === 1) return { from: found[0].from, to: found[0].to, promotion: found[0].promotion };
  if (found.length > 1) {
    // A promotion's choices from the queen down.
    const names = found.sort((a, b) => 'qrbn'.indexOf(a.promotion) - 'qrbn'.indexOf(b.promotion)).map((move) => move.san);
    return { problem: `“${typed}” could be ${listed(names)}: type the one you mean.` };
  }
  return { problem: `“${typed}” is not a legal move in this position.` };
}
