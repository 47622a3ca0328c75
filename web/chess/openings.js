// Opening names and the opening book, from the named lines of openings/*.tsv (ECO code, name and
// moves; the table in openings/table.js is generated from them by openings/generate.mjs). No DOM.
//
//   classify(fens)        the opening of a line: { eco, name, ply } of the last of its positions
//                         (fens[0] the start, fens[i] after move i) that a named line reaches,
//                         walking back from the end; null when none does
//   bookPlies(fens)       how many moves from the start stay in named lines: each position after
//                         them stands on a named line's way
//   bookMoves(fen)        the moves from this position that go on along named lines, each with
//                         its weight: [{ uci, weight }], empty out of the book
//   chooseBookMove(fen, random)   one of bookMoves(fen) by weight, or null out of the book
//   openingTags(headers, fens)    { ECO, Opening }: the game's own tags when it has both, else
//                         the classification's ("?" when nothing is named)
//
// Positions are compared as the data set's own classification compares them: placement, side to
// move, castling rights and an en-passant square only where the capture is legal, which is how
// chess.js writes a FEN (every position of a Line or a review comes from it). The table holds
// for each position of a named line a 48-bit hash of that key rather than the key itself, which
// keeps it small enough for the page to load; positions and hashes are computed once, when the
// table is generated, and the table is read once, on first use.
//
// A move's weight is the number of named lines that pass through it: the data set names many
// lines where an opening is much played (1. e4: 2020 of 3807, 1. d4: 1287, 1. g4: 20), so that a
// book choosing by it plays the common openings most and the rare ones now and then.
import { START_FEN, positionKey } from './rules.js';
import { TABLE } from './openings/table.js';

const DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
export const HASH_LENGTH = 8;

const mix = (h) => {
  h = Math.imul(h ^ (h >>> 16), 0x85ebca6b);
  h = Math.imul(h ^ (h >>> 13), 0xc2b2ae35);
  return (h ^ (h >>> 16)) >>> 0;
};

// The position's key (placement, side, castling, en passant) as 8 characters of DIGITS: two
// independent 32-bit multiplicative hashes, 24 bits of each.
export function positionHash(fen) {
  const key = positionKey(fen);
  let a = 0x811c9dc5, b = 0x2545f491;
  for (let i = 0; i < key.length; i++) {
    const c = key.charCodeAt(i);
    a = Math.imul(a ^ c, 0x01000193);
    b = Math.imul(b ^ c, 0x5bd1e995) ^ (b >>> 15);
  }
  const bits = [mix(a) & 0xffffff, mix(b ^ key.length) & 0xffffff];
  return bits.map((n) => DIGITS[n >>> 18] + DIGITS[(n >>> 12) & 63] + DIGITS[(n >>> 6) & 63] + DIGITS[n & 63]).join('');
}

// A square of a table move, as one character of DIGITS (a1 = 0).
export const squareDigit = (square) => DIGITS[(Number(square[1]) - 1) * 8 + square.charCodeAt(0) - 97];
// A number below 4096 as two digits, and back.
export const digits = (n) => DIGITS[n >>> 6] + DIGITS[n & 63];
const number = (text) => DIGITS.indexOf(text[0]) * 64 + DIGITS.indexOf(text[1]);
const squareOf = (digit) => {
  const index = DIGITS.indexOf(digit);
  return 'abcdefgh'[index % 8] + (Math.floor(index / 8) + 1);
};

// The table read into { named: hash -> { eco, name }, next: hash -> [{ uci, weight }] }.
// TABLE is the tree of the named lines' moves, depth first: each move is two square digits (and
// "=" with the promotion piece), the hash of the position after it, "{ECO kept rest}" where a line
// ends there (the first `kept` characters, two digits, of the name of the nearest named move
// before it, then the rest of the name), then the moves after it, then ")". A move's weight is
// known once its ")" is read: the lines that end at it or after it.
function readTable(table) {
  const named = new Map();
  const next = new Map();
  // The open moves, the root (the start position) first: { uci, hash, name, lines }.
  const stack = [{ uci: '', hash: positionHash(START_FEN), name: '', lines: 0 }];
  let i = 0;
  while (i < table.length) {
    const parent = stack[stack.length - 1];
    if (table[i] === ')') {
      stack.pop();
      const above = stack[stack.length - 1];
      above.lines += parent.lines;
      let moves = next.get(above.hash);
      if (!moves) next.set(above.hash, moves = []);
      const same = moves.find((move) => move.uci === parent.uci);
      if (same) same.weight += parent.lines;
      else moves.push({ uci: parent.uci, weight: parent.lines });
      i++;
      continue;
    }
    let uci = squareOf(table[i]) + squareOf(table[i + 1]);
    i += 2;
    if (table[i] === '=') {
      uci += table[i + 1];
      i += 2;
    }
    const node = { uci, hash: table.slice(i, i + HASH_LENGTH), name: parent.name, lines: 0 };
    i += HASH_LENGTH;
    if (!next.has(node.hash)) next.set(node.hash, []);
    if (table[i] === '{') {
      const end = table.indexOf('}', i);
      const eco = table.slice(i + 1, i + 4);
      node.name = parent.name.slice(0, number(table.slice(i + 4, i + 6))) + table.slice(i + 6, end);
      node.lines = 1;
      if (!named.has(node.hash)) named.set(node.hash, { eco, name: node.name });
      i = end + 1;
    }
    stack.push(node);
  }
  return { named, next };
}

let index = null;
const book = () => (index ??= readTable(TABLE));

export function classify(fens) {
  const { named } = book();
  for (let ply = fens.length - 1; ply >= 0; ply--) {
    const found = named.get(positionHash(fens[ply]));
    if (found) return { ...found, ply };
  }
  return null;
}

export function bookPlies(fens) {
  const { next } = book();
  let plies = 0;
  while (plies + 1 < fens.length && next.has(positionHash(fens[plies + 1]))) plies++;
  return plies;
}

export function bookMoves(fen) {
  return (book().next.get(positionHash(fen)) ?? []).map((move) => ({ ...move }));
}

export function chooseBookMove(fen, random) {
  const moves = bookMoves(fen);
  if (!moves.length) return null;
  let r = random() * moves.reduce((sum, move) => sum + move.weight, 0);
  for (const move of moves) {
    if (r < move.weight) return move.uci;
    r -= move.weight;
  }
  return moves[moves.length - 1].uci;
}

export function openingTags(headers, fens) {
  if (headers.ECO && headers.Opening) return { ECO: headers.ECO, Opening: headers.Opening };
  const opening = classify(fens);
  return { ECO: opening?.eco ?? '?', Opening: opening?.name ?? '?' };
}
