// The play page's start-up: the engine, the board and the controller, and the page's events
// wired to the controller's actions.
import { EngineDriver } from './engine-driver.js';
import { Controller } from './controller.js';
import { createBoard } from './view/board.js';
import { $, addLog, clearMessage, clearThinking, drawClocks, showInfo, showMessage } from './view/panels.js';
import { drawPage, nodeOfButton } from './view/page.js';
import { describeFailure, describeMode } from './words.js';
import { START_FEN, readMove } from './rules.js';
import { loadGame, loadSettings, saveGame, saveSettings, snapshot } from './store.js';
import { createSounds } from './sound.js';
import { applySettings, formSettings, readForm, resetClock, setUpForm } from './view/form.js';

let frame = 0;
// Each drawn state is also the one kept for a reload.
const redraw = () => {
  frame ||= requestAnimationFrame(() => {
    frame = 0;
    drawPage(ctrl);
    saveGame(snapshot(ctrl));
  });
};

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

const sounds = createSounds({ muted: !$('sound-toggle').checked });
let lowTimeGame = null;  // the game whose low time was sounded

// The clocks drawn; the person's clock under ten seconds sounds once a game.
function tick() {
  const clock = ctrl.game?.clock ?? null;
  drawClocks(clock);
  const human = ctrl.game?.humanColor;
  if (clock?.running === human && clock.timeLeft(human) < 10_000 && lowTimeGame !== ctrl.game) {
    lowTimeGame = ctrl.game;
    sounds.play('lowTime');
  }
}

const ctrl = new Controller({
  driver, board, redraw, tick, thinking: { clear: clearThinking, info: (line, fen) => { showInfo(line, fen); redraw(); } }, sound: (kind) => sounds.play(kind),
});

driver.started.then(() => {
  ctrl.engine.state = 'idle';
  document.body.dataset.mode = driver.mode;
  $('engine-mode').replaceChildren(describeMode(driver.mode, driver.modeReason));
  redraw();
}, () => {});

function startGame() {
  const asked = readForm(ctrl.cursor.fen);
  if (asked.problem) return showMessage(`This clock cannot be used: ${asked.problem}.`);
  clearMessage();
  ctrl.newGame(asked);
}

const storeSettings = () => saveSettings(formSettings(ctrl.orientation));
setUpForm(storeSettings);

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
$('takeback').addEventListener('click', () => ctrl.game?.takeBack());
$('resign').addEventListener('click', resign);
$('abort').addEventListener('click', () => ctrl.game?.abort());
$('offer-draw').addEventListener('click', () => {
  const refusal = ctrl.game?.offerDraw();
  if (refusal) showMessage(refusal, { kind: 'note' });
});
$('resign-yes').addEventListener('click', () => { $('resign-confirm').hidden = true; ctrl.game?.resign(); });
$('resign-no').addEventListener('click', () => { $('resign-confirm').hidden = true; });
$('show-thinking').addEventListener('change', () => {
  ctrl.showThinking = $('show-thinking').checked;
  storeSettings();
  redraw();
});
$('sound-toggle').addEventListener('change', () => {
  sounds.setMuted(!$('sound-toggle').checked);
  storeSettings();
});
$('flip').addEventListener('click', () => {
  ctrl.orientation = ctrl.orientation === 'white' ? 'black' : 'white';
  storeSettings();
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
// A move typed in the field by the board, played as if made on the board.
$('move-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const move = readMove(ctrl.cursor.fen, $('move-input').value);
  let problem = move.problem;
  if (!problem && !ctrl.movable) problem = ctrl.playing && !ctrl.game.humanToMove ? 'it is not your move now' : 'go to the game\'s last position (End) to move';
  if (!problem) problem = ctrl.userMove(move.from, move.to, move.promotion);
  problemNext('move-problem', problem && `${problem[0].toUpperCase()}${problem.slice(1)}${/[.!?]$/.test(problem) ? '' : '.'}`);
  if (!problem) $('move-input').value = '';
});
$('move-input').addEventListener('input', () => problemNext('move-problem', null));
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
// The clocks as they stand when the page goes away.
window.addEventListener('pagehide', () => saveGame(snapshot(ctrl)));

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

// The page opens with the game it had, or ready for a new one with the settings used last; a
// clock the form cannot play (restored by the browser, or stored) is replaced by the default.
const settings = loadSettings();
if (settings.value) applySettings(settings.value);
sounds.setMuted(!$('sound-toggle').checked);
ctrl.showThinking = $('show-thinking').checked;
const stored = loadGame();
const problem = stored.problem ?? settings.problem ?? (stored.value && ctrl.restore(stored.value));
if (problem) showMessage('The game or settings kept in this browser could not be read, so they were dropped.', { kind: 'note', detail: problem });
if (!stored.value || problem) {
  let opening = readForm(START_FEN, { opening: true });
  if (opening.problem) {
    showMessage(`The custom clock in the form could not be used (${opening.problem}), so this game is at 5+3.`, { kind: 'note' });
    resetClock();
    opening = readForm(START_FEN, { opening: true });
  }
  ctrl.newGame(opening);
}
if (settings.value?.orientation === 'white' || settings.value?.orientation === 'black') ctrl.orientation = settings.value.orientation;
