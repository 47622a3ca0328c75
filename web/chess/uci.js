// What the page reads from the engine's UCI lines and how it shows them: pure functions, no DOM.
import { Chess } from 'chess.js';

// The engine reports a mate in n plies as 32000 - n (being mated: -32000 + n); no search goes
// anywhere near 1000 plies, so everything beyond this bound is a mate score.
const MATE = 32000;
const MATE_BOUND = MATE - 1000;

// `info depth D time T nodes N score cp S pv m1 m2 ...` as numbers and a move list; null for
// every other info line (info string and the like).
export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'info') return null;
  const info = { pv: [] };
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === 'string') return null;
    if (word === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
    if (word === 'score') {
      if (words[i + 1] !== 'cp') return null;
      info.score = Number(words[i + 2]);
      i += 2;
    } else if (word === 'depth' || word === 'time' || word === 'nodes') {
      info[word] = Number(words[++i]);
    }
  }
  return Number.isFinite(info.depth) && Number.isFinite(info.score) ? info : null;
}

// `bestmove M [ponder P]`: the move, or null for the engine's "no legal move" answer a1a1.
export function parseBestmove(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'bestmove' || !words[1]) return undefined;
  return words[1] === 'a1a1' ? null : words[1];
}

// A score the engine gave from the side to move (`turn` 'w' or 'b'), seen from White's side:
// `white` in centipawns for the score bar (mates as +-MATE), `text` as a person reads it:
// pawns with a sign, or #n / #-n for a mate in n moves for White / Black.
export function whiteScore(score, turn) {
  const white = turn === 'w' ? score : -score;
  if (Math.abs(white) < MATE_BOUND) {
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
