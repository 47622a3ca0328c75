// How the page shows what it reads from the engine's UCI lines: pure functions, no DOM. The lines
// themselves are read by uci-lines.js, which the page takes from here too.
import { Chess } from 'chess.js';
import { MATE, isMate } from './chances.js';

export { parseBestmove, parseInfo } from './uci-lines.js';

// A score the engine gave from the side to move (`turn` 'w' or 'b'), seen from White's side:
// `white` in centipawns for the score bar (mates as +-MATE), `text` as a person reads it:
// pawns with a sign, or #n / #-n for a mate in n moves for White / Black.
export function whiteScore(score, turn) {
  const white = turn === 'w' ? score : -score;
  if (!isMate(white)) {
    const pawns = white / 100;
    return { white, mate: null, text: (pawns > 0 ? '+' : '') + pawns.toFixed(2) };
  }
  const plies = MATE - Math.abs(white);
  const moves = Math.ceil(plies / 2);
  const mate = white > 0 ? moves : -moves;
  return { white: Math.sign(white) * MATE, mate, text: `#${mate}` };
}

export function nodesPerSecond(nodes, timeMs) {
  return timeMs > 0 ? Math.round((nodes * 1000) / timeMs) : null;
}

// Large counts the way a person reads them: 950, 12.3k, 4.56M.
export function shortCount(count) {
  if (count == null) return '–';
  if (count < 1000) return String(count);
  if (count < 1e6) return `${(count / 1e3).toFixed(count < 1e4 ? 2 : 1)}k`;
  return `${(count / 1e6).toFixed(count < 1e7 ? 2 : 1)}M`;
}

export function moveFromUci(uci) {
  return { from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] };
}

// The principal variation in SAN, played from `fen` as far as its moves are legal there.
export function pvToSan(fen, pv) {
  const board = new Chess(fen);
  const sans = [];
  for (const uci of pv) {
    try {
      sans.push(board.move(moveFromUci(uci)).san);
    } catch {
      break;
    }
  }
  return sans;
}

// SAN moves with numbers, starting at the full move number and side to move of `fen`.
export function numberedSan(fen, sans) {
  const [, side, , , , fullmove] = fen.split(' ');
  let number = Number(fullmove) || 1;
  let white = side === 'w';
  const parts = [];
  sans.forEach((san, index) => {
    if (white) parts.push(`${number}. ${san}`);
    else parts.push(index === 0 ? `${number}... ${san}` : san);
    if (!white) number++;
    white = !white;
  });
  return parts.join(' ');
}
