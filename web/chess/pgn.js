// PGN read and written with the record's side lines, and dates as PGN writes them: no DOM.
import { commentPieces, readComment } from './comment.js';
import { Line, fullmove, walk } from './line.js';
import { START_FEN, readFen } from './rules.js';
import { Chess } from 'chess.js';

const ROSTER = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];
export const RESULTS = ['1-0', '0-1', '1/2-1/2', '*'];

export function pgnDate(date) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}.${two(date.getMonth() + 1)}.${two(date.getDate())}`;
}

// The widest row of movetext written.
const ROW = 80;
const quote = (text) => String(text).replace(/[\\"]/g, (c) => '\\' + c);

// The most read of PGN's numbered annotations, written after a move as a player writes them.
export const NAG_SYMBOLS = { 1: '!', 2: '?', 3: '!!', 4: '??', 5: '!?', 6: '?!' };
const SUFFIX_NAGS = Object.fromEntries(Object.entries(NAG_SYMBOLS).map(([nag, symbol]) => [symbol, Number(nag)]));

// The most moves, side lines included, that a PGN may hold, and the deepest nesting of side
// lines inside side lines: the page draws every move, and no real game comes near either.
export const MAX_MOVES = 20_000;
export const MAX_NESTING = 100;

// The moves after `start` with their side lines, numbers, annotations and comments, as tokens:
// strings, and rest-of-line comments as { text, rowEnd }.
function movetext(start) {
  const tokens = [];
  let open = '';
  for (const step of walk(start)) {
    if (step.open) open += '(';
    else if (step.close) {
      // After a rest-of-line comment the ")" must go on the next row.
      if (tokens.at(-1).rowEnd) tokens.push(')');
      else tokens[tokens.length - 1] += ')';
    }
    else {
      const { node, number, numbered } = step;
      const prefix = node.color === 'w' ? `${number}. ` : numbered ? `${number}... ` : '';
      tokens.push(open + prefix + node.san);
      open = '';
      for (const nag of node.nags) tokens.push(`$${nag}`);
      tokens.push(...commentPieces(node, ROW));
    }
  }
  return tokens;
}

// `headers`: tags in order (the seven-tag roster first); `result` ends the movetext.
export function writePgn(line, headers, result) {
  const tags = { ...headers, Result: result };
  if (line.startFen !== START_FEN) Object.assign(tags, { SetUp: '1', FEN: line.startFen });
  const names = [...ROSTER, ...Object.keys(tags).filter((name) => !ROSTER.includes(name))];
  const head = names.map((name) => `[${name} "${quote(tags[name] ?? '?')}"]`);
  const tokens = movetext(line.root);
  tokens.unshift(...commentPieces(line.root, ROW));
  tokens.push(result);
  const rows = [''];
  for (const token of tokens) {
    const text = token.text ?? token;
    const row = rows.length - 1;
    // Parentheses are glued to their moves; a new row starts before 80 columns, and after a
    // rest-of-line comment.
    if (rows[row] && rows[row].length + 1 + text.length > ROW) rows.push(text);
    else rows[row] += (rows[row] ? ' ' : '') + text;
    if (token.rowEnd) rows.push('');
  }
  return `${head.join('\n')}\n\n${rows.join('\n')}`;
}

const TOKEN = /\s*(?:(\{[^}]*\}?)|(;[^\n]*)|(\()|(\))|(\$\d+)|(1-0|0-1|1\/2-1\/2|\*)(?![\w-])|(\d+\.+)|([^\s(){};$]+))/y;

// A PGN as { line, headers, result, comment }; throws an Error that says in a player's words what
// is wrong, naming the move.
export function readPgn(text) {
  const headers = {};
  let rest = text.trim();
  for (let tag; (tag = /^\[\s*(\w+)\s+"((?:[^"\\]|\\.)*)"\s*\]\s*/.exec(rest));) {
    headers[tag[1]] = tag[2].replace(/\\(.)/g, '$1');
    rest = rest.slice(tag[0].length);
  }
  if (rest.startsWith('[')) throw new Error(`the header ${rest.split('\n')[0].slice(0, 40)} is not of the form [Name "value"]`);
  let fen = START_FEN;
  if (headers.FEN) {
    const read = readFen(headers.FEN);
    if (read.problem) throw new Error(`its starting position (the FEN header) cannot be set up: ${read.problem}`);
    fen = read.fen;
  }
  const line = new Line(fen);
  const outer = [];   // the node to go on from after each open side line
  let at = line.root;
  let result = null;
  let moves = 0;
  let chess = null;  // a board in `at`'s position while the reader goes along one line
  const made = [];   // the nodes read, each settled at the end
  TOKEN.lastIndex = 0;
  for (let match; TOKEN.lastIndex < rest.length && (match = TOKEN.exec(rest));) {
    const [, comment, restOfLine, open, close, nag, end, , san] = match;
    if (result) throw new Error(`there is more after the result ${result}`);
    if (comment !== undefined) {
      if (!comment.endsWith('}')) throw new Error('a comment opened with { is never closed');
      readComment(at, comment.slice(1, -1));
    } else if (restOfLine !== undefined) {
      readComment(at, restOfLine.slice(1));
    } else if (nag) {
      if (at !== line.root) at.nags.push(Number(nag.slice(1)));
    } else if (open) {
      if (at === line.root) throw new Error('a side line "(" stands before any move');
      if (outer.length === MAX_NESTING) throw new Error(`its side lines are nested more than ${MAX_NESTING} deep, the most this page reads`);
      outer.push(at);
      at = at.parent;
      chess = null;
    } else if (close) {
      if (!outer.length) throw new Error('a ")" closes no side line');
      at = outer.pop();
      chess = null;
    } else if (end) {
      if (outer.length) throw new Error('a side line "(" is never closed');
      result = end;
    } else if (san) {
      const suffix = /[!?]+$/.exec(san)?.[0];
      const move = san.slice(0, suffix ? -suffix.length : undefined).replace(/^0-0(-0)?/, (castle) => castle.replaceAll('0', 'O'));
      if (++moves > MAX_MOVES) throw new Error(`it has more than ${MAX_MOVES.toLocaleString('en-GB')} moves, the most this page reads`);
      chess ??= new Chess(at.fen);
      const next = line.play(at, move, chess, { provisional: true });
      if (!next) {
        const side = at.fen.split(' ')[1] === 'w' ? 'White' : 'Black';
        throw new Error(`move ${fullmove(at)} for ${side}, "${san}", is not a legal move in that position`);
      }
      made.push(next);
      at = next;
      if (SUFFIX_NAGS[suffix]) at.nags.push(SUFFIX_NAGS[suffix]);
    }
  }
  if (TOKEN.lastIndex < rest.length && rest.slice(TOKEN.lastIndex).trim()) throw new Error('the text after the moves cannot be read');
  if (outer.length) throw new Error('a side line "(" is never closed');
  if (line.root.children.length === 0 && Object.keys(headers).length === 0) throw new Error('it has neither headers nor moves');
  for (const node of made) line.settle(node);
  const last = line.lastOf(line.root);
  const comment = last.comment;
  return { line, headers, result: result ?? (RESULTS.includes(headers.Result) ? headers.Result : '*'), comment };
}
