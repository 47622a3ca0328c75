// A review in PGN, the way other tools read it: [%eval] in the comment after every move (and
// before the first, for the start position), the marks as NAGs ($6 ?!, $2 ?, $4 ??), the verdict
// in words and the better line as a side line; and the review back from a PGN that has them.
// No DOM, and no engine.
import { NAG_SYMBOLS, writePgn } from '../chess/pgn.js';
import { moveFromUci } from '../chess/uci.js';
import { KINDS, judgeGame } from './review.js';
import { NAGS, WORDS, clearAnalysis, toolVerdicts } from './verdicts.js';
import { openingTags } from '../chess/openings.js';

export { NAGS };
const REASONS = { 'mate-missed': 'It misses a forced mate.', 'mate-allowed': 'It allows a forced mate.' };

// A move's verdict in words: "Mistake. Nf3 was best."; empty for an unmarked move.
export function verdictText(move) {
  if (!move.judgment) return '';
  const parts = [`${WORDS[move.judgment]}.`];
  if (move.reason) parts.push(REASONS[move.reason]);
  if (move.best) parts.push(`${move.best} was best.`);
  return parts.join(' ');
}

const evaluation = (score) => ({ score, depth: null });

// Whether the move `node` has a move symbol (good or bad) of its own: a move has one at most, so
// the review's mark is then only in words.
export const hasMoveSymbol = (node) => node.nags.some((nag) => nag in NAG_SYMBOLS);

// Writes `review` into the record `line`: the evaluation before the first move and after every
// move of the main line (none after a mate: the result says it), the verdict in words, its mark
// as a NAG where the move has no move symbol of its own, and the better line as a side line. An
// earlier analysis, this review's or another tool's, is taken out first; the record's own
// words, symbols and side lines stay.
export function writeReview(line, review) {
  clearAnalysis(line);
  line.root.eval = evaluation(review.scores[0]);
  line.mainline().forEach((node, index) => {
    const move = review.moves[index];
    node.eval = node.end?.reason === 'checkmate' ? null : evaluation(review.scores[index + 1]);
    if (!move.judgment) return;
    node.comment = [node.comment, verdictText(move)].filter(Boolean).join(' ');
    if (!hasMoveSymbol(node)) node.nags.push(NAGS[move.judgment]);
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
// move, the better lines from the side lines, and the marks from its verdicts in words, or from
// its NAGs where it has none (the scores' verdicts otherwise). Null unless every position after a move that the
// rules did not end has an evaluation. Without one before the first move, the start counts as
// the first move's. A game reviewed here carries the accuracy tags: its unmarked moves stay
// unmarked.
export function reviewFromPgn({ line, headers = {} }) {
  const nodes = line.mainline();
  if (!nodes.length) return null;
  const positions = [line.root, ...nodes];
  const over = (node) => node.end?.reason === 'checkmate' || node.end?.reason === 'stalemate';
  const scores = positions.map((node) => node.eval?.score ?? null);
  if (positions.some((node, index) => index > 0 && scores[index] === null && !over(node))) return null;
  scores[0] ??= scores[1] ?? 0;
  const verdicts = nodes.map((node) => toolVerdicts(node)[0] ?? null);
  const evaluations = positions.map((node, index) => {
    // The better line is the side line of the move the verdict names, else the first one.
    const named = verdicts[index]?.best;
    const side = node.children.slice(1).find((child) => child.san === named) ?? node.children[1];
    return { score: scores[index] ?? 0, pv: side ? [side, ...line.continuation(side)].map((child) => child.uci) : [] };
  });
  // Where the analysis wrote verdicts, its marks are those; a mark without one is the player's.
  const worded = verdicts.some(Boolean);
  const nagKind = (node) => NAG_KINDS.get(node.nags.find((nag) => NAG_KINDS.has(nag))) ?? null;
  const marks = nodes.map((node, index) => (!worded ? nagKind(node) : verdicts[index] ? verdicts[index].kind ?? nagKind(node) : null));
  const marked = 'WhiteAccuracy' in headers || marks.some(Boolean);
  return judgeGame({ startFen: line.startFen, moves: nodes.map((node) => node.uci) }, evaluations, marked ? marks : null);
}
