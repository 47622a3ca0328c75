// The page's buttons, fields and switches wired to the controller's actions: a DOM event, the
// action, and a redraw. Nothing is thrown away without a question: during a game, Start and the
// loads ask first.
import { $, clearMessage, showMessage } from './view/panels.js';
import { createConfirm } from './view/confirm.js';
import { formSettings, readForm, setUpForm } from './view/form.js';
import { OTHER } from '../chess/rules.js';
import { readMove } from './move-input.js';
import { preparePgn, prepareFen } from './loading.js';

// `sounds`: sound.js's; `saveSettings(values)`: the store's. Returns { confirm, storeSettings }:
// the question box (closed when another tab's game takes the board) and the settings' writer.
export function wireControls({ ctrl, sounds, saveSettings }) {
  const confirm = createConfirm({ box: $('leave-confirm'), text: $('leave-text'), yes: $('leave-yes'), no: $('leave-no') });
  const unlessPlaying = (anchor, yes, action) => {
    if (!ctrl.atStake) return action();
    confirm.ask({ anchor, text: 'This ends the game in progress, which is then lost.', yes, onYes: action });
  };
  const storeSettings = () => saveSettings(formSettings(ctrl.orientation));
  setUpForm(storeSettings);
  // After the page has drawn the change: the focus goes where the person would go next.
  const focusAfterDraw = (id) => requestAnimationFrame(() => $(id).focus());
  const on = (id, type, listener) => $(id).addEventListener(type, listener);

  on('new-game-form', 'submit', (event) => {
    event.preventDefault();
    const asked = readForm(ctrl.cursor.fen);
    if (asked.problem) return showMessage(`This clock cannot be used: ${asked.problem}.`);
    unlessPlaying($('new-game'), 'Yes, start a new game', () => {
      clearMessage();
      ctrl.welcome = false;
      ctrl.newGame(readForm(ctrl.cursor.fen));
    });
  });
  // The finished game's opponent, clock and start position again, with the colours swapped.
  on('rematch', 'click', () => {
    const { game } = ctrl;
    if (game?.phase !== 'over') return;
    clearMessage();
    ctrl.newGame({ fen: game.line.startFen, humanColor: OTHER[game.humanColor], timeControl: game.timeControl, level: game.level, book: game.book });
  });

  // A position or a game set up from its field: a problem is said next to it and changes nothing.
  const setUp = (button, field, problemId, prepare, refused, yes) => {
    const read = prepare(ctrl, $(field).value);
    problemNext(problemId, read.problem && `${refused}: ${read.problem}. Nothing was changed.`);
    if (read.problem) return;
    unlessPlaying($(button), yes, () => {
      ctrl.welcome = false;
      read.load();
      clearMessage();
    });
  };
  const loadFen = () => setUp('load-fen', 'fen-input', 'fen-problem', prepareFen, 'This position cannot be set up', 'Yes, set up this position');
  on('load-fen', 'click', loadFen);
  on('fen-input', 'keydown', (event) => {
    if (event.key !== 'Enter') return;
    event.preventDefault();
    loadFen();
  });
  on('fen-input', 'input', () => problemNext('fen-problem', null));
  on('load-pgn', 'click', () => setUp('load-pgn', 'pgn-input', 'pgn-problem', preparePgn, 'This PGN cannot be read', 'Yes, load this game'));

  on('takeback', 'click', () => ctrl.game?.takeBack());
  // Resign asks once more before it ends the game.
  on('resign', 'click', () => {
    $('resign-confirm').hidden = false;
    $('resign-yes').focus();
  });
  on('resign-yes', 'click', () => {
    $('resign-confirm').hidden = true;
    ctrl.game?.resign();
    focusAfterDraw('rematch');
  });
  on('resign-no', 'click', () => { $('resign-confirm').hidden = true; $('resign').focus(); });
  on('abort', 'click', () => ctrl.game?.abort());
  on('offer-draw', 'click', () => {
    const refusal = ctrl.game?.offerDraw();
    if (refusal) showMessage(refusal, { kind: 'note', ofGame: true });
  });

  on('show-thinking', 'change', () => {
    ctrl.showThinking = $('show-thinking').checked;
    ctrl.game?.refreshThinking();
    storeSettings();
    ctrl.redraw();
  });
  on('sound-toggle', 'change', () => {
    sounds.setMuted(!$('sound-toggle').checked);
    storeSettings();
  });
  on('flip', 'click', () => {
    ctrl.orientation = ctrl.orientation === 'white' ? 'black' : 'white';
    storeSettings();
    ctrl.redraw();
  });
  on('analyse', 'change', () => ctrl.analysis.set($('analyse').checked && !ctrl.playing, ctrl.cursor));

  // A move typed in the field by the board, played as if made on the board.
  on('move-form', 'submit', (event) => {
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
    $('move-problem').dataset.ofGame = ctrl.playing;
    if (!problem) $('move-input').value = '';
  });
  on('move-input', 'input', () => problemNext('move-problem', null));

  on('review-start', 'click', () => {
    clearMessage();
    ctrl.startReview();
  });
  on('review-strong', 'click', () => {
    clearMessage();
    ctrl.startReview({ strong: true });
  });
  on('review-cancel', 'click', () => ctrl.reviewer.cancel());
  on('learn-start', 'click', () => ctrl.startLearning());
  on('learn-answer', 'click', () => ctrl.learning.showAnswer());
  on('learn-next', 'click', () => ctrl.learning.next());
  on('learn-stop', 'click', () => ctrl.learning.stop());

  on('copy-pgn', 'click', async () => {
    try {
      await navigator.clipboard.writeText(ctrl.pgn());
      showMessage('The PGN is on the clipboard.', { kind: 'note' });
    } catch {
      $('pgn-output').select();
      showMessage('The browser did not allow copying: the PGN is selected, copy it with Ctrl+C.', { kind: 'note' });
    }
  });
  on('download-pgn', 'click', () => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([ctrl.pgn() + '\n'], { type: 'application/x-chess-pgn' }));
    link.download = `quellark-${(ctrl.headers.Date ?? 'game').replaceAll('.', '-')}.pgn`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10_000);
  });
  on('uci-log-box', 'toggle', () => { $('uci-log').scrollTop = $('uci-log').scrollHeight; });
  document.addEventListener('visibilitychange', () => ctrl.analysis.setHidden(document.hidden));
  return { confirm, storeSettings };
}

function problemNext(id, problem) {
  $(id).hidden = !problem;
  $(id).textContent = problem ?? '';
}
