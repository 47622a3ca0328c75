// The panels beside the board, drawn from the controller's state: status, clocks, the move list
// with its side lines, the engine's thinking and the UCI log.
import { formatClock } from '../clock.js';
import { walk } from '../../chess/line.js';
import { NAG_SYMBOLS } from '../../chess/pgn.js';
import { nodesPerSecond, numberedSan, parseInfo, pvToSan, shortCount, whiteScore } from '../../chess/uci.js';
import { whiteWinPercent } from '../../chess/chances.js';

const LOG_LIMIT = 5000;
const ITERATION_ROWS = 40;
export const $ = (id) => document.getElementById(id);

export function element(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}

export function addLog(entry) {
  const pre = $('uci-log');
  pre.append(entry + '\n');
  while (pre.childNodes.length > LOG_LIMIT) pre.firstChild.remove();
  if ($('uci-log-box').open) pre.scrollTop = pre.scrollHeight;
}

// A message in a player's words, with the technical detail behind a click; `copy`, a text the
// player may want to keep, stands there too, with a button that copies it.
export function showMessage(text, { kind = 'error', detail = '', copy = '' } = {}) {
  const box = $('message');
  box.replaceChildren(element('span', 'message-text', text));
  if (detail || copy) {
    const more = element('details', 'detail');
    more.append(element('summary', '', 'Details'), element('code', '', detail));
    if (copy) more.append(copyBox(copy));
    box.append(' ', more);
  }
  box.dataset.kind = kind;
  box.hidden = false;
}

function copyBox(text) {
  const field = element('textarea', 'kept-record');
  field.readOnly = true;
  field.rows = 3;
  field.value = text;
  field.setAttribute('aria-label', 'The record kept aside');
  const button = element('button', '', 'Copy the record');
  button.type = 'button';
  button.addEventListener('click', async () => {
    field.select();
    try {
      await navigator.clipboard.writeText(text);
      button.textContent = 'Copied';
    } catch {
      button.textContent = 'Selected: copy it with Ctrl+C';
    }
  });
  const box = element('span', 'kept-record-box');
  box.append(field, button);
  return box;
}

export function clearMessage() {
  $('message').hidden = true;
  $('message').replaceChildren();
}

// The position the shown thinking searched and the best move it found: the thinking speaks of
// the board only there and right after that move, when the engine has just played it.
let thinkingAbout = null;

export function clearThinking() {
  thinkingAbout = null;
  $('iterations').replaceChildren();
  $('score').textContent = '–';
  delete $('score').dataset.mate;
  delete $('score').dataset.depth;
  $('eval-summary').textContent = '';
  $('pv').textContent = '';
  $('score-bar-white').style.height = '50%';
}

export function showInfo(line, fen) {
  const info = parseInfo(line);
  if (!info) return;
  const score = whiteScore(info.score, fen.split(' ')[1]);
  const nps = nodesPerSecond(info.nodes, info.time);
  const pv = numberedSan(fen, pvToSan(fen, info.pv));
  thinkingAbout = { fen, move: info.pv[0] };
  $('score').textContent = score.text;
  $('score').dataset.mate = score.mate ?? '';
  $('score').dataset.depth = info.depth;
  $('eval-summary').textContent = `depth ${info.depth} · ${shortCount(info.nodes)} nodes · ${shortCount(nps)} nodes/s`;
  $('pv').textContent = pv;
  // White's share of the bar is its winning chance, on the curve of the review's graph.
  $('score-bar-white').style.height = `${whiteWinPercent(score.white).toFixed(1)}%`;
  const row = element('tr');
  for (const text of [info.depth, score.text, shortCount(info.nodes), shortCount(nps), pv]) row.append(element('td', '', String(text)));
  const rows = $('iterations');
  rows.prepend(row);
  while (rows.children.length > ITERATION_ROWS) rows.lastChild.remove();
}

export function drawClocks(clock) {
  for (const color of ['w', 'b']) {
    const node = $(color === 'w' ? 'clock-white' : 'clock-black');
    const ms = clock ? clock.timeLeft(color) : null;
    node.textContent = clock ? formatClock(ms) : '–';
    node.dataset.ms = clock ? Math.round(ms) : '';
    node.dataset.running = String(clock?.running === color);
    node.dataset.low = String(clock !== null && ms < 10_000);
  }
}

function moveButton(node, buttons, text) {
  const button = element('button', 'move', text);
  button.type = 'button';
  button.dataset.ply = node.ply;
  button.dataset.uci = node.uci;
  for (const nag of node.nags) button.append(element('span', 'nag', NAG_SYMBOLS[nag] ?? ` $${nag}`));
  buttons.set(button, node);
  return button;
}

// The whole list, rebuilt when the record changes; `buttons` maps each button to its node. The
// game's moves stand in rows of a move number and two moves; its side lines, and the side lines
// inside them, follow the move they stand for in one paragraph each, as PGN writes them, so
// that no depth of nesting makes a deeper page.
export function drawMoves(line, buttons) {
  const list = $('moves');
  list.replaceChildren();
  buttons.clear();
  if (!line.root.children.length) return list.append(element('li', 'empty', 'No moves yet'));
  if (line.root.comment) list.append(element('li', 'comment', line.root.comment));
  let row = null;    // the game's row being filled
  let side = null;   // the paragraph of side lines being filled
  for (const step of walk(line.root)) {
    if (step.open) {
      if (!side) list.append(side = element('li', 'variations'));
      else side.append(' ');
      side.append('(');
      row = null;
    } else if (step.close) {
      side.append(')');
    } else if (step.depth > 0) {
      const { node, number, numbered } = step;
      const prefix = node.color === 'w' ? `${number}. ` : numbered ? `${number}… ` : '';
      if (side.childNodes.length && !/[( ]$/.test(side.lastChild.textContent)) side.append(' ');
      side.append(moveButton(node, buttons, prefix + node.san));
      if (node.comment) side.append(' ', element('span', 'comment', node.comment));
    } else {
      const { node, number } = step;
      side = null;
      if (!row || node.color === 'w') {
        list.append(row = element('li'));
        row.append(element('span', 'number', `${number}.`));
        if (node.color === 'b') row.append(element('span', 'number', '…'));
      }
      row.append(moveButton(node, buttons, node.san));
      if (node.comment) {
        list.append(element('li', 'comment', node.comment));
        row = null;
      }
    }
  }
}

// Marks the shown node's button, and scrolls it into the list's view.
export function markCurrent(buttons, node) {
  const list = $('moves');
  list.querySelector('[aria-current]')?.removeAttribute('aria-current');
  for (const [button, each] of buttons) {
    if (each !== node) continue;
    button.setAttribute('aria-current', 'true');
    list.scrollTop = Math.max(0, button.offsetTop - list.offsetTop - list.clientHeight / 2);
  }
}

const VALUES = { p: 1, n: 3, b: 3, r: 5, q: 9 };
const FIGURES = { p: '♟', n: '♞', b: '♝', r: '♜', q: '♛' };

// The material each side is ahead by, beside its name: the men it has more of, and the points.
export function drawMaterial(fen) {
  const placement = fen.split(' ')[0];
  const count = (letter) => placement.split('').filter((c) => c === letter).length;
  let points = 0;
  const ahead = { w: '', b: '' };
  for (const type of 'qrbnp') {
    const more = count(type.toUpperCase()) - count(type);
    points += more * VALUES[type];
    ahead[more > 0 ? 'w' : 'b'] += FIGURES[type].repeat(Math.abs(more));
  }
  for (const color of ['w', 'b']) {
    const lead = color === 'w' ? points : -points;
    $(color === 'w' ? 'material-white' : 'material-black').textContent = ahead[color] + (lead > 0 ? ` +${lead}` : '');
  }
}

// Marks the thinking as being about another position when `node`, the one on the board, is not
// the one it searched, so that no score is read as the board's.
export function drawThinkingFor(node) {
  const about = thinkingAbout && (node.fen === thinkingAbout.fen ||
    (node.parent?.fen === thinkingAbout.fen && node.uci === thinkingAbout.move));
  const other = Boolean(thinkingAbout) && !about;
  $('thinking-other').hidden = !other;
  $('thinking').classList.toggle('other-position', other);
  $('score-bar').classList.toggle('other-position', other);
}
