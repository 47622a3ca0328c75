// A review in PGN, the way other tools read it: [%eval] in the comment after every move (and
// before the first, for the start position), the marks as NAGs ($6 ?!, $2 ?, $4 ??), the verdict
// in words and the better line as a side line; and the review back from a PGN that has them.
// No DOM, and no engine.
import { numberedSan } from '../play/uci.js';
import { START_FEN } from '../play/rules.js';
import { MATE, isMate } from './chances.js';
import { KINDS, judgeGame } from './review.js';

export const NAGS = { inaccuracy: 6, mistake: 2, blunder: 4 };
const WORDS = { inaccuracy: 'Inaccuracy', mistake: 'Mistake', blunder: 'Blunder' };
const REASONS = { 'mate-missed': 'It misses a forced mate.', 'mate-allowed': 'It allows a forced mate.' };
// What an earlier review wrote into a comment, taken out before a new one writes its own.
const OLD_EVAL = /\[%eval\s[^\]]*\]/g;
const OLD_VERDICT = /\b(?:Inaccuracy|Mistake|Blunder)\.(?: It (?:misses|allows) a forced mate\.)?(?: \S+ was best\.)?/g;

const ROSTER = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];
const quote = (text) => String(text).replace(/[\\"]/g, (c) => '\\' + c);
const commentText = (text) => `{${text.replace(/}/g, ')')}}`;
const turnOf = (fen) => fen.split(' ')[1];
const fullmove = (fen) => Number(fen.split(' ')[5]) || 1;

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

function kept(comment) {
  return (comment ?? '').replace(OLD_EVAL, '').replace(OLD_VERDICT, '').replace(/\s+/g, ' ').trim();
}

// The tags of the annotated game: the input's in its order (the seven-tag roster first), the
// start position where it is not the usual one, and each side's accuracy and average loss.
function tags(headers, startFen, result, review) {
  const all = { ...headers, Result: result };
  if (startFen !== START_FEN) Object.assign(all, { SetUp: '1', FEN: startFen });
  const figure = (value, digits) => (value === null ? '?' : value.toFixed(digits));
  for (const [color, name] of [['w', 'White'], ['b', 'Black']]) {
    all[`${name}Accuracy`] = figure(review.sides[color].accuracy, 1);
    all[`${name}ACPL`] = figure(review.sides[color].acpl, 0);
  }
  const names = [...ROSTER, ...Object.keys(all).filter((name) => !ROSTER.includes(name))];
  return names.map((name) => `[${name} "${quote(all[name] ?? '?')}"]`);
}

// The game `read` ({ line, headers, result } as readPgn gives it) with `review` written in: its
// main line only, each move's own comment kept after the evaluation.
export function annotatedPgn({ line, headers, result }, review) {
  const nodes = line.mainline();
  const tokens = [];
  const opening = [`[%eval ${evalText(review.scores[0])}]`, kept(line.root.comment)].filter(Boolean).join(' ');
  tokens.push(commentText(opening));
  let numbered = true;
  nodes.forEach((node, index) => {
    const move = review.moves[index];
    const before = node.parent.fen;
    if (turnOf(before) === 'w') tokens.push(`${fullmove(before)}. ${node.san}`);
    else tokens.push(numbered ? `${fullmove(before)}... ${node.san}` : node.san);
    if (move.judgment) tokens.push(`$${NAGS[move.judgment]}`);
    // A checkmate needs no evaluation: the result says it.
    const evaluation = node.end?.reason === 'checkmate' ? '' : `[%eval ${evalText(review.scores[index + 1])}]`;
    const comment = [evaluation, kept(node.comment), verdictText(move)].filter(Boolean).join(' ');
    if (comment) tokens.push(commentText(comment));
    numbered = Boolean(comment);
    if (move.judgment && move.line.length) {
      // A move's number stays with its move.
      const side = numberedSan(before, move.line).match(/\d+\.(?:\.\.)? \S+|\S+/g);
      side[0] = `(${side[0]}`;
      side[side.length - 1] += ')';
      tokens.push(...side);
      numbered = true;
    }
  });
  tokens.push(result);
  const rows = [''];
  for (const token of tokens) {
    const row = rows.length - 1;
    if (rows[row] && rows[row].length + 1 + token.length > 80) rows.push(token);
    else rows[row] += (rows[row] ? ' ' : '') + token;
  }
  return `${tags(headers, line.startFen, result, review).join('\n')}\n\n${rows.join('\n')}\n`;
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
    const side = node.children[1];
    return { score: scores[index] ?? 0, pv: side ? [side, ...line.continuation(side)].map((child) => child.uci) : [] };
  });
  const marked = 'WhiteAccuracy' in headers || nodes.some((node) => node.nags?.some((nag) => NAG_KINDS.has(nag)));
  const marks = marked ? nodes.map((node) => NAG_KINDS.get(node.nags?.find((nag) => NAG_KINDS.has(nag))) ?? null) : null;
  return judgeGame({ startFen: line.startFen, moves: nodes.map((node) => node.uci) }, evaluations, marks);
}
