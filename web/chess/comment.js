// A PGN comment read into a node's fields and written back from them, so that no code looks for
// commands in a player's words: `comment` the words, `eval` the [%eval] ({ score from White's
// side, depth or null }), `clock` the [%clk] in milliseconds, `commands` every other [%...] as
// it was written. No DOM.
import { MATE, isMate } from './chances.js';

const COMMAND = /\[%(\w+)(?:\s+([^\]]*?))?\s*\]/g;

// A score (White's side) as PGN evaluations write it: pawns with two decimals, or #n / #-n for a
// mate in n moves by White / Black.
export function evalText(score) {
  if (!isMate(score)) return (score / 100).toFixed(2);
  const moves = Math.ceil((MATE - Math.abs(score)) / 2);
  return moves ? `#${score < 0 ? '-' : ''}${moves}` : '#0';
}

// An [%eval]'s value for the position with `turn` ('w' or 'b') to move, as { score, depth }; null
// when it is none. A mate in n moves is n·2 − 1 plies away for the side to move, n·2 for the
// other; #0 is the side to move mated.
export function readEval(value, turn) {
  const found = /^(#[-+]?\d+|[-+]?\d+(?:\.\d+)?)(?:,(\d+))?$/.exec(value.trim());
  if (!found) return null;
  const [, text, depth] = found;
  const read = { score: 0, depth: depth === undefined ? null : Number(depth) };
  if (!text.startsWith('#')) return { ...read, score: Math.round(Number(text) * 100) };
  const moves = Number(text.slice(1));
  if (moves === 0) return { ...read, score: turn === 'w' ? -MATE : MATE };
  const white = moves > 0;
  const plies = Math.abs(moves) * 2 - ((turn === 'w') === white ? 1 : 0);
  return { ...read, score: (white ? 1 : -1) * (MATE - plies) };
}

// A clock's milliseconds as [%clk] writes them: h:mm:ss, with the fraction of a second when it
// has one.
export function clockText(ms) {
  const seconds = Math.floor(ms / 1000);
  const two = (n) => String(n).padStart(2, '0');
  const fraction = ms % 1000 ? `.${String(ms % 1000).padStart(3, '0').replace(/0+$/, '')}` : '';
  return `${Math.floor(seconds / 3600)}:${two(Math.floor(seconds / 60) % 60)}:${two(seconds % 60)}${fraction}`;
}

function readClock(value) {
  const found = /^(\d+):(\d\d?):(\d\d?(?:\.\d{1,3})?)$/.exec(value.trim());
  return found ? Math.round(((Number(found[1]) * 60 + Number(found[2])) * 60 + Number(found[3])) * 1000) : null;
}

// Adds the comment `raw` (its text between the braces, or after a semicolon) to `node`: its
// commands to the fields, its words after those the node has. A command that cannot be read is
// kept as written.
export function readComment(node, raw) {
  const turn = node.fen.split(' ')[1];
  const words = raw.replace(COMMAND, (whole, name, value = '') => {
    // Only a rest-of-line comment can hold a "}"; braces could not write such a command back.
    if (whole.includes('}')) return whole;
    const evaluation = name === 'eval' ? readEval(value, turn) : null;
    const clock = name === 'clk' ? readClock(value) : null;
    if (evaluation) node.eval = evaluation;
    else if (clock !== null) node.clock = clock;
    else node.commands.push(whole);
    return ' ';
  }).replace(/\s+/g, ' ').trim();
  if (words) node.comment = node.comment ? `${node.comment} ${words}` : words;
}

// Whether PGN writes a comment after `node`.
export const commented = (node) => Boolean(node.comment || node.eval || node.clock !== null || node.commands.length);

// The node's comment as PGN pieces, its commands first, then its words: one piece when it fits
// in a row of `width`, else pieces that may stand on different rows. Words holding a "}" cannot
// stand in braces: they are written as a rest-of-line comment, marked `rowEnd`.
export function commentPieces(node, width) {
  const commands = [];
  if (node.eval) commands.push(`[%eval ${evalText(node.eval.score)}${node.eval.depth === null ? '' : `,${node.eval.depth}`}]`);
  if (node.clock !== null) commands.push(`[%clk ${clockText(node.clock)}]`);
  commands.push(...node.commands);
  const restOfLine = node.comment.includes('}');
  const braced = restOfLine || !node.comment ? commands : [...commands, ...node.comment.split(' ')];
  const whole = `{${braced.join(' ')}}`;
  const pieces = !braced.length ? [] : whole.length <= width ? [whole]
    : braced.map((piece, index) => `${index ? '' : '{'}${piece}${index === braced.length - 1 ? '}' : ''}`);
  return restOfLine ? [...pieces, { text: `; ${node.comment}`, rowEnd: true }] : pieces;
}
