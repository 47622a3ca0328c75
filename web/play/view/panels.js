// The panels beside the board, drawn from the controller's state: status, clocks, the move list
// with its side lines, the engine's thinking and the UCI log.
import { formatClock } from '../clock.js';
import { nodesPerSecond, numberedSan, parseInfo, pvToSan, shortCount, whiteScore, whiteShare } from '../uci.js';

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

// A message in a player's words, with the technical detail behind a click.
export function showMessage(text, { kind = 'error', detail = '' } = {}) {
  const box = $('message');
  box.replaceChildren(element('span', 'message-text', text));
  if (detail) {
    const more = element('details', 'detail');
    more.append(element('summary', '', 'Details'), element('code', '', detail));
    box.append(' ', more);
  }
  box.dataset.kind = kind;
  box.hidden = false;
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
  $('score-bar-white').style.height = `${(whiteShare(score.white) * 100).toFixed(1)}%`;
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

const fullmove = (node) => Number(node.fen.split(' ')[5]) || 1;

function moveButton(node, buttons, text = node.san) {
  const button = element('button', 'move', text);
  button.type = 'button';
  button.dataset.ply = node.ply;
  button.dataset.uci = node.uci;
  buttons.set(button, node);
  return button;
}

// A side line from `first` on, with the side lines inside it, as one paragraph of buttons.
function sideLine(first, buttons) {
  const box = element('span', 'side-line');
  box.append('(');
  let numbered = true;
  for (let node = first; node; node = node.children[0]) {
    const number = node.color === 'w' ? `${fullmove(node.parent)}. ` : numbered ? `${fullmove(node.parent)}… ` : '';
    box.append(moveButton(node, buttons, number + node.san));
    numbered = false;
    for (const side of node.children.slice(1)) {
      box.append(' ', sideLine(side, buttons));
      numbered = true;
    }
  }
  box.append(')');
  return box;
}

// The whole list, rebuilt when the record changes; `buttons` maps each button to its node.
export function drawMoves(line, buttons) {
  const list = $('moves');
  list.replaceChildren();
  buttons.clear();
  if (!line.root.children.length) return list.append(element('li', 'empty', 'No moves yet'));
  let row = null;
  for (let at = line.root; at.children.length; at = at.children[0]) {
    const [main, ...sides] = at.children;
    if (!row || main.color === 'w') {
      row = element('li');
      row.append(element('span', 'number', `${fullmove(at)}.`));
      if (main.color === 'b') row.append(element('span', 'number', '…'));
      list.append(row);
    }
    row.append(moveButton(main, buttons));
    if (!sides.length) continue;
    const variations = element('li', 'variations');
    for (const side of sides) variations.append(sideLine(side, buttons), ' ');
    list.append(variations);
    row = null;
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
