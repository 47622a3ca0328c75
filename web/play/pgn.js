// PGN read and written with the record's side lines, and dates as PGN writes them: no DOM.
import { Line } from './line.js';
import { START_FEN, readFen } from './rules.js';

const ROSTER = ['Event', 'Site', 'Date', 'Round', 'White', 'Black', 'Result'];
const RESULTS = ['1-0', '0-1', '1/2-1/2', '*'];

export function pgnDate(date) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}.${two(date.getMonth() + 1)}.${two(date.getDate())}`;
}

const fullmove = (node) => Number(node.fen.split(' ')[5]) || 1;
const quote = (text) => String(text).replace(/[\\"]/g, (c) => '\\' + c);
const commentText = (text) => `{${text.replace(/}/g, ')')}}`;

// The moves after `node` with their side lines, as PGN tokens. `numbered`: the first move gets
// its number even when it is Black's.
function movetext(node, tokens, numbered) {
  let number = numbered;
  for (let at = node; at.children.length; at = at.children[0]) {
    const [main, ...sides] = at.children;
    number = addMove(main, tokens, number);
    for (const side of sides) {
      const first = tokens.length;
      const after = addMove(side, tokens, true);
      tokens[first] = '(' + tokens[first];
      movetext(side, tokens, after);
      tokens[tokens.length - 1] += ')';
      number = true;
    }
  }
}

// Adds `node`'s move (and its comment); true when the next move must be numbered.
function addMove(node, tokens, numbered) {
  const number = fullmove(node.parent);
  if (node.color === 'w') tokens.push(`${number}. ${node.san}`);
  else if (numbered) tokens.push(`${number}... ${node.san}`);
  else tokens.push(node.san);
  if (node.comment) tokens.push(commentText(node.comment));
  return Boolean(node.comment);
}

// `headers`: tags in order (the seven-tag roster first); `result` ends the movetext.
export function writePgn(line, headers, result) {
  const tags = { ...headers, Result: result };
  if (line.startFen !== START_FEN) Object.assign(tags, { SetUp: '1', FEN: line.startFen });
  const names = [...ROSTER, ...Object.keys(tags).filter((name) => !ROSTER.includes(name))];
  const head = names.map((name) => `[${name} "${quote(tags[name] ?? '?')}"]`);
  const tokens = [];
  if (line.root.comment) tokens.push(commentText(line.root.comment));
  movetext(line.root, tokens, true);
  tokens.push(result);
  const rows = [''];
  for (const token of tokens) {
    const row = rows.length - 1;
    // Parentheses are glued to their moves; a new row starts before 80 columns.
    if (rows[row] && rows[row].length + 1 + token.length > 80) rows.push(token);
    else rows[row] += (rows[row] ? ' ' : '') + token;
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
  TOKEN.lastIndex = 0;
  for (let match; TOKEN.lastIndex < rest.length && (match = TOKEN.exec(rest));) {
    const [, comment, , open, close, , end, , san] = match;
    if (result) throw new Error(`there is more after the result ${result}`);
    if (comment !== undefined) {
      if (!comment.endsWith('}')) throw new Error('a comment opened with { is never closed');
      at.comment = (at.comment ? at.comment + ' ' : '') + comment.slice(1, -1).trim();
    } else if (open) {
      if (at === line.root) throw new Error('a side line "(" stands before any move');
      outer.push(at);
      at = at.parent;
    } else if (close) {
      if (!outer.length) throw new Error('a ")" closes no side line');
      at = outer.pop();
    } else if (end) {
      if (outer.length) throw new Error('a side line "(" is never closed');
      result = end;
    } else if (san) {
      const move = san.replace(/[!?]+$/, '').replace(/^0-0(-0)?/, (castle) => castle.replaceAll('0', 'O'));
      const next = line.play(at, move);
      if (!next) {
        const side = at.fen.split(' ')[1] === 'w' ? 'White' : 'Black';
        throw new Error(`move ${fullmove(at)} for ${side}, "${san}", is not a legal move in that position`);
      }
      at = next;
    }
  }
  if (TOKEN.lastIndex < rest.length && rest.slice(TOKEN.lastIndex).trim()) throw new Error('the text after the moves cannot be read');
  if (outer.length) throw new Error('a side line "(" is never closed');
  if (line.root.children.length === 0 && Object.keys(headers).length === 0) throw new Error('it has neither headers nor moves');
  const last = line.lastOf(line.root);
  const comment = last.comment;
  return { line, headers, result: result ?? (RESULTS.includes(headers.Result) ? headers.Result : '*'), comment };
}
