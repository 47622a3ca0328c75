// A review in PGN, the way other tools read it: [%eval] in the comment after every move (and
// before the first, for the start position), the marks as NAGs ($6 ?!, $2 ?, $4 ??), the verdict
// in words and the better line as a side line; and the review back from a PGN that has them.
// No DOM, and no engine.
import { writePgn } from '../chess/pgn.js';
import { moveFromUci } from '../chess/uci.js';
import { MATE, isMate } from '../chess/chances.js';
import { KINDS, judgeGame } from './review.js';
import { openingTags } from '../chess/openings.js';

export const NAGS = { inaccuracy: 6, mistake: 2, blunder: 4 };
const WORDS = { inaccuracy: 'Inaccuracy', mistake: 'Mistake', blunder: 'Blunder' };
const REASONS = { 'mate-missed': 'It misses a forced mate.', 'mate-allowed': 'It allows a forced mate.' };
// What an earlier review wrote into a comment, taken out before a new one writes its own.
const OLD_EVAL = /\[%eval\s[^\]]*\]/g;
const OLD_VERDICT = /\b(?:Inaccuracy|Mistake|Blunder)\.(?: It (?:misses|allows) a forced mate\.)?(?: \S+ was best\.)?/g;

const turnOf = (fen) => fen.split(' ')[1];

// A move's verdict in words: "Mistake. Nf3 was best."; empty for an unmarked move.
export function verdictText(move) {
  if (!move.judgment) return '';
  const parts = [`${WORDS[move.judgment]}.`];
  if (move.reason) parts.push(REASONS[move.reason]);
  if (move.best) parts.push(`${move.best} was best.`);
  return parts.join(' ');
}

// A score (White's side) as PGN evaluations write it: pawns with two decimals, or #n / #-n for a
// mate in n moves by White / Black.
export function evalText(score) {
  if (!isMate(score)) return (score / 100).toFixed(2);
  const moves = Math.ceil((MATE - Math.abs(score)) / 2);
  return `#${score < 0 ? '-' : ''}${moves}`;
}

// The score of the [%eval] in `comment`, for the position with `turn` ('w' or 'b') to move; null
// when it has none. A mate in n moves is n·2 − 1 plies away for the side to move, n·2 for the other.
export function readEval(comment, turn) {
  const found = /\[%eval\s+(#-?\d+|[-+]?\d+(?:\.\d+)?)(?:,\d+)?\s*\]/.exec(comment ?? '');
  if (!found) return null;
  const text = found[1];
  if (!text.startsWith('#')) return Math.round(Number(text) * 100);
  const moves = Number(text.slice(1));
  if (moves === 0) return turn === 'w' ? -MATE : MATE;
  const white = moves > 0;
  const plies = Math.abs(moves) * 2 - ((turn === 'w') === white ? 1 : 0);
  return (white ? 1 : -1) * (MATE - plies);
}

const REVIEW_NAGS = new Set(Object.values(NAGS));
const joined = (...parts) => parts.filter(Boolean).join(' ');
const kept = (comment) => (comment ?? '').replace(OLD_EVAL, '').replace(OLD_VERDICT, '').replace(/\s+/g, ' ').trim();

// Writes `review` into the record `line`: the evaluation in the comment before the first move
// and after every move of the main line (none after a mate: the result says it), the mark as a
// NAG, the verdict in words and the better line as a side line. What an earlier review wrote is
// replaced; the record's own comments, NAGs and side lines stay.
export function writeReview(line, review) {
  line.root.comment = joined(`[%eval ${evalText(review.scores[0])}]`, kept(line.root.comment));
  line.mainline().forEach((node, index) => {
    const move = review.moves[index];
    const evaluation = node.end?.reason === 'checkmate' ? '' : `[%eval ${evalText(review.scores[index + 1])}]`;
    node.comment = joined(evaluation, kept(node.comment), verdictText(move));
    node.nags = node.nags.filter((nag) => !REVIEW_NAGS.has(nag));
    if (!move.judgment) return;
    node.nags.push(NAGS[move.judgment]);
    let at = node.parent;
    for (const uci of move.lineUci) if (!(at = line.play(at, moveFromUci(uci)))) break;
  });
}

// Each side's accuracy and average centipawn loss as tags.
export function reviewTags(review) {
  const figure = (value, digits) => (value === null ? '?' : value.toFixed(digits));
  const tags = {};
  for (const [color, name] of [['w', 'White'], ['b', 'Black']]) {
    tags[`${name}Accuracy`] = figure(review.sides[color].accuracy, 1);
    tags[`${name}ACPL`] = figure(review.sides[color].acpl, 0);
  }
  return tags;
}

// The game `read` ({ line, headers, result } as readPgn gives it) with `review` written in, as
// PGN, with its opening named unless it names it itself.
export function annotatedPgn({ line, headers, result }, review) {
  writeReview(line, review);
  const opening = openingTags(headers, [line.root, ...line.mainline()].map((node) => node.fen));
  return `${writePgn(line, { ...headers, ...opening, ...reviewTags(review) }, result)}\n`;
}

const NAG_KINDS = new Map(KINDS.map((kind) => [NAGS[kind], kind]));

// The review a PGN already carries (`read` from readPgn): scores from the [%eval] after every
// move, the better lines from the side lines, and the marks from its NAGs where it has any (the
// scores' verdicts otherwise). Null unless every position after a move that the rules did not end
// has an evaluation. Without one before the first move, the start counts as the first move's. A
// game reviewed here carries the accuracy tags: its unmarked moves stay unmarked.
export function reviewFromPgn({ line, headers = {} }) {
  const nodes = line.mainline();
  if (!nodes.length) return null;
  const positions = [line.root, ...nodes];
  const over = (node) => node.end?.reason === 'checkmate' || node.end?.reason === 'stalemate';
  const scores = positions.map((node) => readEval(node.comment, turnOf(node.fen)));
  if (positions.some((node, index) => index > 0 && scores[index] === null && !over(node))) return null;
  scores[0] ??= scores[1] ?? 0;
  const evaluations = positions.map((node, index) => {
    // The better line is the side line of the move the verdict names, else the first one.
    const named = /(\S+) was best\./.exec(nodes[index]?.comment ?? '')?.[1];
    const side = node.children.slice(1).find((child) => child.san === named) ?? node.children[1];
    return { score: scores[index] ?? 0, pv: side ? [side, ...line.continuation(side)].map((child) => child.uci) : [] };
  });
  const marked = 'WhiteAccuracy' in headers || nodes.some((node) => node.nags?.some((nag) => NAG_KINDS.has(nag)));
  const marks = marked ? nodes.map((node) => NAG_KINDS.get(node.nags?.find((nag) => NAG_KINDS.has(nag))) ?? null) : null;
  return judgeGame({ startFen: line.startFen, moves: nodes.map((node) => node.uci) }, evaluations, marks);
}
