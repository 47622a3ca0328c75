// The play page's start-up: the engine, the board and the controller, and the page's events
// wired to the controller's actions.
import { EngineDriver } from './engine-driver.js';
import { Controller } from './controller.js';
import { createBoard } from './view/board.js';
import { $, addLog, clearMessage, clearThinking, drawClocks, showInfo, showMessage } from './view/panels.js';
import { drawPage, nodeOfButton } from './view/page.js';
import { graphPly } from './view/review.js';
import { describeFailure, describeMode } from './words.js';
import { OTHER, START_FEN } from '../chess/rules.js';
import { readMove } from './move-input.js';
import { followOtherTabs, loadGame, loadSettings, saveGame, saveSettings, setGameAside, snapshot } from './store.js';
import { createConfirm } from './view/confirm.js';
import { createSounds } from './sound.js';
import { applySettings, formSettings, readForm, resetClock, setUpForm } from './view/form.js';

let frame = 0;
const redraw = () => {
  frame ||= requestAnimationFrame(() => {
    frame = 0;
    drawPage(ctrl);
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
    ctrl.welcome = false;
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
  // A first visit to a host without the isolation headers: the service worker gives full speed
  // from the next load on, once it holds the site.
  const worker = navigator.serviceWorker;
  if (driver.mode === 'fallback' && worker && window.isSecureContext && !worker.controller) {
    $('engine-mode').replaceChildren(describeMode(driver.mode, driver.modeReason, 'soon'));
    worker.ready.then(() => $('engine-mode').replaceChildren(describeMode(driver.mode, driver.modeReason, 'now')));
  }
  redraw();
}, () => {});

// Nothing is thrown away without a question: during a game, Start and the loads ask first.
const confirm = createConfirm({ box: $('leave-confirm'), text: $('leave-text'), yes: $('leave-yes'), no: $('leave-no') });
function unlessPlaying(anchor, yes, action) {
  if (!ctrl.atStake) return action();
  confirm.ask({ anchor, text: 'This ends the game in progress, which is then lost.', yes, onYes: action });
}

function startGame() {
  const asked = readForm(ctrl.cursor.fen);
  if (asked.problem) return showMessage(`This clock cannot be used: ${asked.problem}.`);
  unlessPlaying($('new-game'), 'Yes, start a new game', () => {
    clearMessage();
    ctrl.welcome = false;
    ctrl.newGame(readForm(ctrl.cursor.fen));
  });
}

// The finished game's opponent, clock and start position again, with the colours swapped.
function rematch() {
  const { game } = ctrl;
  if (game?.phase !== 'over') return;
  clearMessage();
  ctrl.newGame({ fen: game.line.startFen, humanColor: OTHER[game.humanColor], timeControl: game.timeControl, level: game.level, book: game.book });
}

// After the page has drawn the change: the focus goes where the person would go next.
const focusAfterDraw = (id) => requestAnimationFrame(() => $(id).focus());

const storeSettings = () => saveSettings(formSettings(ctrl.orientation));
setUpForm(storeSettings);

function problemNext(id, problem) {
  $(id).hidden = !problem;
  $(id).textContent = problem ?? '';
}

function loadFen() {
  const read = ctrl.prepareFen($('fen-input').value);
  problemNext('fen-problem', read.problem && `This position cannot be set up: ${read.problem}. Nothing was changed.`);
  if (read.problem) return;
  unlessPlaying($('load-fen'), 'Yes, set up this position', () => {
    ctrl.welcome = false;
    read.load();
    clearMessage();
  });
}

function loadPgn() {
  const read = ctrl.preparePgn($('pgn-input').value);
  problemNext('pgn-problem', read.problem && `This PGN cannot be read: ${read.problem}. Nothing was changed.`);
  if (read.problem) return;
  unlessPlaying($('load-pgn'), 'Yes, load this game', () => {
    ctrl.welcome = false;
    read.load();
    clearMessage();
  });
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
$('resign-yes').addEventListener('click', () => {
  $('resign-confirm').hidden = true;
  ctrl.game?.resign();
  focusAfterDraw('rematch');
});
$('resign-no').addEventListener('click', () => { $('resign-confirm').hidden = true; $('resign').focus(); });
$('rematch').addEventListener('click', rematch);
$('show-thinking').addEventListener('change', () => {
  ctrl.showThinking = $('show-thinking').checked;
  ctrl.game?.refreshThinking();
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
  let problem = null;
  if (!ctrl.movable) {
    problem = ctrl.cursor !== ctrl.game.last
      ? 'The board shows an earlier position: press End (or ») to go back to the game, then type your move.'
      : 'It is not your move now.';
  }
  const move = problem ? null : readMove(ctrl.cursor.fen, $('move-input').value);
  problem ??= move.problem ?? ctrl.userMove(move.from, move.to, move.promotion);
  problemNext('move-problem', problem);
  if (!problem) $('move-input').value = '';
});
$('move-input').addEventListener('input', () => problemNext('move-problem', null));
$('review-start').addEventListener('click', () => {
  clearMessage();
  ctrl.startReview();
});
$('review-cancel').addEventListener('click', () => ctrl.reviewer.cancel());
$('learn-start').addEventListener('click', () => ctrl.startLearning());
$('learn-answer').addEventListener('click', () => ctrl.learning.showAnswer());
$('learn-next').addEventListener('click', () => ctrl.learning.next());
$('learn-stop').addEventListener('click', () => ctrl.learning.stop());
$('review-graph').addEventListener('click', (event) => {
  const ply = graphPly(ctrl, event.clientX);
  ctrl.jump(ply === 0 ? ctrl.line.root : ctrl.line.mainline()[ply - 1]);
});
$('load-fen').addEventListener('click', loadFen);
$('fen-input').addEventListener('keydown', (event) => {
  if (event.key !== 'Enter') return;
  event.preventDefault();
  loadFen();
});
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

// The game is kept when it changes (a move, a take back, an outcome, a new game or line), once
// for all that one action changed. A game just taken from storage is not written back, or two
// tabs would hand it to each other for ever.
let saveQueued = false;
let taken = null;  // { line, version } of the game last taken from storage
function queueSave() {
  if (saveQueued) return;
  saveQueued = true;
  queueMicrotask(() => {
    saveQueued = false;
    if (taken?.line === ctrl.line && taken.version === ctrl.line.version) return;
    keep();
  });
}

function keep() {
  const { newer } = saveGame(snapshot(ctrl));
  if (newer) follow(newer);
}

// Another tab changed the game: this one shows it as it is now.
function follow(record) {
  const problem = ctrl.restore(record);
  if (problem) return showMessage('Another tab kept a game this page cannot read; this tab goes on with its own.', { kind: 'note', detail: problem });
  taken = { line: ctrl.line, version: ctrl.line.version };
  confirm.close();
  showMessage('The game changed in another tab of this page; this tab now shows it as it is there.', { kind: 'note' });
}

ctrl.onRecordChange = queueSave;
followOtherTabs(follow);
// The clocks as they stand when the page goes away.
window.addEventListener('pagehide', keep);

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
// The game and the settings are read apart: a fault in one costs only that one. The stored
// orientation is the board's last one, kept also when a game turned it to its player.
const settings = loadSettings();
if (settings.value) applySettings(settings.value);
sounds.setMuted(!$('sound-toggle').checked);
ctrl.showThinking = $('show-thinking').checked;
const stored = loadGame();
let gameProblem = stored.problem ?? null;
if (stored.value) {
  gameProblem = ctrl.restore(stored.value);
  if (gameProblem) setGameAside(stored.value);
  else taken = { line: ctrl.line, version: ctrl.line.version };
}
const notes = [];
if (gameProblem) {
  notes.push('The game kept in this browser could not be read, so a new one begins. Its record is kept aside, untouched: copy it from Details to keep it.');
}
if (settings.problem) notes.push('The settings kept in this browser could not be read, so the usual ones apply.');
if (notes.length) {
  const detail = [gameProblem && `The game: ${gameProblem}.`, settings.problem && `The settings: ${settings.problem}.`].filter(Boolean).join(' ');
  showMessage(notes.join(' '), { kind: 'note', detail, copy: gameProblem ? (stored.text ?? JSON.stringify(stored.value)) : '' });
}
const welcome = !stored.value && !settings.value && !settings.problem && !gameProblem;
if (!stored.value || gameProblem) {
  let opening = readForm(START_FEN, { opening: true });
  if (opening.problem) {
    showMessage(`The custom clock in the form could not be used (${opening.problem}), so the clock is set to 5+3.`, { kind: 'note' });
    resetClock();
    opening = readForm(START_FEN, { opening: true });
  }
  // A first visit starts with the choice of game rather than in one.
  if (welcome) {
    ctrl.welcome = true;
    redraw();
    $('level-select').focus();
  } else {
    ctrl.newGame(opening);
  }
}
if (settings.value?.orientation === 'white' || settings.value?.orientation === 'black') ctrl.orientation = settings.value.orientation;
ctrl.onOrientation = storeSettings;
