// The play page's start-up: the engine, the board and the controller, and the page's events
// wired to the controller's actions.
import { EngineDriver } from './engine-driver.js';
import { Controller } from './controller.js';
import { createBoard } from './view/board.js';
import { $, addLog, clearMessage, clearThinking, drawClocks, showInfo, showMessage } from './view/panels.js';
import { drawPage, nodeOfButton } from './view/page.js';
import { describeFailure, describeMode, readTimeControl } from './words.js';
import { FULL_STRENGTH, LEVELS, levelById } from './levels.js';
import { START_FEN } from './rules.js';

let frame = 0;
const redraw = () => { frame ||= requestAnimationFrame(() => { frame = 0; drawPage(ctrl); }); };

const driver = new EngineDriver({
  loadModule: () => import('../engine/quellark-engine.js'),
  onLog: (direction, line) => addLog(`${direction} ${line}`),
  onFailure: (error) => {
    const failure = describeFailure(error);
    $('engine-mode').replaceChildren(failure.modeLine);
    showMessage(failure.text, { detail: failure.detail });
    ctrl.engineFailed(error);
  },
  onInfoString: (text) => showMessage('The engine did not understand something the page sent.', { detail: text }),
  onSearching: () => redraw(),
});

const board = createBoard({
  element: $('board'),
  dialog: $('promotion'),
  onMove: (from, to, promotion) => {
    clearMessage();
    const refusal = ctrl.userMove(from, to, promotion);
    if (refusal) showMessage(refusal, { kind: 'note' });
  },
  onCancel: () => redraw(),
});

const ctrl = new Controller({
  driver, board, redraw, tick: () => drawClocks(ctrl.game?.clock ?? null), thinking: { clear: clearThinking, info: showInfo },
});

driver.started.then(() => {
  ctrl.engine.state = 'idle';
  document.body.dataset.mode = driver.mode;
  $('engine-mode').replaceChildren(describeMode(driver.mode, driver.modeReason));
  redraw();
}, () => {});

function startGame() {
  const clock = readTimeControl($('clock-select').value, $('custom-minutes').value, $('custom-increment').value);
  if (clock.problem) return showMessage(`This clock cannot be used: ${clock.problem}.`);
  clearMessage();
  const choice = $('color-select').value;
  const humanColor = choice === 'random' ? (Math.random() < 0.5 ? 'w' : 'b') : choice;
  const fen = $('start-select').value === 'board' ? ctrl.cursor.fen : START_FEN;
  ctrl.newGame({ fen, humanColor, timeControl: clock, level: chosenLevel() });
}

// The level picker: each level with its measured strength, and what the chosen one does.
for (const level of LEVELS) {
  const option = new Option(`${level.name}${level.id === FULL_STRENGTH ? ' (full strength)' : ''}`, level.id);
  $('level-select').append(option);
}
const chosenLevel = () => levelById($('level-select').value) ?? levelById(FULL_STRENGTH);
function describeLevel() {
  const level = chosenLevel();
  $('level-about').textContent = `${level.description} Strength: ${level.strength}.`;
}
$('level-select').value = String(FULL_STRENGTH);
$('level-select').addEventListener('change', describeLevel);
describeLevel();

function problemNext(id, problem) {
  $(id).hidden = !problem;
  $(id).textContent = problem ?? '';
}

function loadFen() {
  const problem = ctrl.loadFen($('fen-input').value);
  problemNext('fen-problem', problem && `This position cannot be set up: ${problem}. Nothing was changed.`);
  if (!problem) clearMessage();
}

function loadPgn() {
  const problem = ctrl.loadPgn($('pgn-input').value);
  problemNext('pgn-problem', problem && `This PGN cannot be read: ${problem}. Nothing was changed.`);
  if (!problem) clearMessage();
}

// Resign asks once more before it ends the game.
function resign() {
  const confirm = $('resign-confirm');
  confirm.hidden = false;
  $('resign-yes').focus();
}

$('new-game-form').addEventListener('submit', (event) => {
  event.preventDefault();
  startGame();
});
$('clock-select').addEventListener('change', () => { $('custom-clock').hidden = $('clock-select').value !== 'custom'; });
$('takeback').addEventListener('click', () => ctrl.game?.takeBack());
$('resign').addEventListener('click', resign);
$('resign-yes').addEventListener('click', () => { $('resign-confirm').hidden = true; ctrl.game?.resign(); });
$('resign-no').addEventListener('click', () => { $('resign-confirm').hidden = true; });
$('flip').addEventListener('click', () => {
  ctrl.orientation = ctrl.orientation === 'white' ? 'black' : 'white';
  redraw();
});
$('analyse').addEventListener('change', () => ctrl.analysis.set($('analyse').checked && !ctrl.playing, ctrl.cursor));
const last = () => ctrl.line.lastOf(ctrl.cursor);
const targets = {
  ArrowLeft: () => ctrl.cursor.parent, ArrowRight: () => ctrl.cursor.children[0],
  ArrowUp: () => ctrl.line.root, Home: () => ctrl.line.root, ArrowDown: last, End: last,
};
$('nav-first').addEventListener('click', () => ctrl.jump(targets.Home()));
$('nav-back').addEventListener('click', () => targets.ArrowLeft() && ctrl.jump(targets.ArrowLeft()));
$('nav-forward').addEventListener('click', () => targets.ArrowRight() && ctrl.jump(targets.ArrowRight()));
$('nav-last').addEventListener('click', () => ctrl.jump(last()));
$('moves').addEventListener('click', (event) => {
  const node = nodeOfButton(event.target.closest('button[data-ply]'));
  if (node) ctrl.jump(node);
});
$('load-fen').addEventListener('click', loadFen);
$('fen-input').addEventListener('keydown', (event) => { if (event.key === 'Enter') loadFen(); });
$('fen-input').addEventListener('input', () => problemNext('fen-problem', null));
$('load-pgn').addEventListener('click', loadPgn);
$('copy-pgn').addEventListener('click', async () => {
  try {
    await navigator.clipboard.writeText(ctrl.pgn());
    showMessage('The PGN is on the clipboard.', { kind: 'note' });
  } catch {
    $('pgn-output').select();
    showMessage('The browser did not allow copying: the PGN is selected, copy it with Ctrl+C.', { kind: 'note' });
  }
});
$('download-pgn').addEventListener('click', () => {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([ctrl.pgn() + '\n'], { type: 'application/x-chess-pgn' }));
  link.download = `quellark-${(ctrl.headers.Date ?? 'game').replaceAll('.', '-')}.pgn`;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10_000);
});
$('uci-log-box').addEventListener('toggle', () => { $('uci-log').scrollTop = $('uci-log').scrollHeight; });
document.addEventListener('visibilitychange', () => ctrl.analysis.setHidden(document.hidden));

// Navigation keys work wherever the focus is, except in fields that take text, and never with a
// modifier (Alt+← is the browser's back).
document.addEventListener('keydown', (event) => {
  if (board.promoting && event.key === 'Escape') return board.closePromotion(null);
  if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || !(event.key in targets)) return;
  if (event.target.closest?.('textarea, select, input:not([type="checkbox"]):not([type="radio"])')) return;
  event.preventDefault();
  const node = targets[event.key]();
  if (node && node !== ctrl.cursor) ctrl.jump(node);
});

// The page opens ready for a game as White at the selected clock; a clock the browser restored
// into the form that cannot be played is replaced by the default one.
let opening = readTimeControl($('clock-select').value, $('custom-minutes').value, $('custom-increment').value);
if (opening.problem) {
  showMessage(`The custom clock in the form could not be used (${opening.problem}), so this game is at 5+3.`, { kind: 'note' });
  $('clock-select').value = '5+3';
  $('custom-clock').hidden = true;
  opening = readTimeControl('5+3');
} else {
  $('custom-clock').hidden = $('clock-select').value !== 'custom';
}
ctrl.newGame({ humanColor: 'w', timeControl: opening, level: chosenLevel() });
