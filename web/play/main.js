// The play page's start-up: the engine, the board, the controller and the store, wired together
// by the modules that own each part (controls.js, navigation.js, keeping.js), and the page opened
// with the game and settings it had.
import { EngineDriver } from './engine-driver.js';
import { Controller } from './controller.js';
import { createBoard } from './view/board.js';
import { $, addLog, clearMessage, clearThinking, drawClocks, showInfo, showMessage } from './view/panels.js';
import { drawPage } from './view/page.js';
import { applySettings, readForm, resetClock } from './view/form.js';
import { describeFailure, describeMode } from './words.js';
import { START_FEN } from '../chess/rules.js';
import { createSounds } from './sound.js';
import { createStore } from './store.js';
import { createEngineSeat } from './engine-seat.js';
import { wireControls } from './controls.js';
import { wireNavigation } from './navigation.js';
import { keepGame, openKept } from './keeping.js';
import { archiveGames, takeNewer } from './archiving.js';
import { setUpGames } from './games-panel.js';
import { restore } from './loading.js';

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
  driver, board, redraw, tick, thinking: { clear: clearThinking, info: (line, fen) => { showInfo(line, fen); redraw(); } },
  sound: (kind) => sounds.play(kind), seat: createEngineSeat(),
});

driver.started.then(() => {
  ctrl.engine.state = 'idle';
  document.body.dataset.mode = driver.mode;
  $('engine-mode').replaceChildren(describeMode(driver.mode, driver.modeReason, null, driver.build));
  // A first visit to a host without the isolation headers: the service worker gives full speed
  // from the next load on, once it holds the site.
  const worker = navigator.serviceWorker;
  if (driver.mode === 'fallback' && worker && window.isSecureContext && !worker.controller) {
    $('engine-mode').replaceChildren(describeMode(driver.mode, driver.modeReason, 'soon', driver.build));
    worker.ready.then(() => $('engine-mode').replaceChildren(describeMode(driver.mode, driver.modeReason, 'now', driver.build)));
  }
  redraw();
}, () => {});

const store = createStore();
const { confirm, storeSettings } = wireControls({ ctrl, sounds, saveSettings: store.saveSettings });
wireNavigation({ ctrl, board });

// The page opens with the game it had, or ready for a new one with the settings used last; a
// clock the form cannot play (restored by the browser, or stored) is replaced by the default.
// The game and the settings are read apart: a fault in one costs only that one. The stored
// orientation is the board's last one, kept also when a game turned it to its player.
const settings = store.loadSettings();
if (settings.value) applySettings(settings.value);
sounds.setMuted(!$('sound-toggle').checked);
ctrl.showThinking = $('show-thinking').checked;
const kept = openKept(ctrl, store);
const games = setUpGames({
  currentId: () => ctrl.gameId,
  open: (entry) => {
    const problem = restore(ctrl, entry);
    if (!problem) ctrl.welcome = false;
    return problem;
  },
});
const archiving = archiveGames({ ctrl, onChange: () => games.refresh() });
const keeper = keepGame({
  ctrl, store, showNote: (text, detail) => showMessage(text, { kind: 'note', detail }), onFollow: () => confirm.close(), onKept: archiving.add,
});
ctrl.whenStored = () => {
  keeper.flush();
  return archiving.stored();
};
const opened = { line: ctrl.line, version: ctrl.line.version };
archiving.opening.then(async (archive) => {
  games.setArchive(archive);
  const untouched = () => ctrl.line === opened.line && ctrl.line.version === opened.version;
  if (archive && await takeNewer({ ctrl, archive, kept: kept.record, untouched, keepNow: keeper.keepNow })) redraw();
});
const notes = [];
if (kept.problem) {
  notes.push(kept.aside
    ? 'The game kept in this browser could not be read, so a new one begins. Its record is kept aside, untouched: copy it from Details to keep it.'
    : `The game kept in this browser could not be read, so a new one begins. Its record could not be kept aside (${kept.asideProblem}), so it is lost once the new game is kept: copy it from Details now to keep it.`);
}
if (settings.problem) notes.push('The settings kept in this browser could not be read, so the usual ones apply.');
if (notes.length) {
  const detail = [kept.problem && `The game: ${kept.problem}.`, settings.problem && `The settings: ${settings.problem}.`].filter(Boolean).join(' ');
  showMessage(notes.join(' '), { kind: 'note', detail, copy: kept.problem ? kept.text : '' });
}
if (!kept.restored) {
  let opening = readForm(START_FEN, { opening: true });
  if (opening.problem) {
    showMessage(`The custom clock in the form could not be used (${opening.problem}), so the clock is set to 5+3.`, { kind: 'note' });
    resetClock();
    opening = readForm(START_FEN, { opening: true });
  }
  // A first visit starts with the choice of game rather than in one.
  if (!kept.problem && !settings.value && !settings.problem) {
    ctrl.welcome = true;
    redraw();
    $('level-select').focus();
  } else {
    ctrl.newGame(opening);
  }
}
if (settings.value?.orientation === 'white' || settings.value?.orientation === 'black') ctrl.orientation = settings.value.orientation;
// A review of the kept game that the reload cut short goes on, or the page says it stopped.
if (kept.restored) ctrl.resumeReview();
ctrl.onOrientation = storeSettings;
