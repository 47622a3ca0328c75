// Draws the page from the controller's state, at most once per animation frame.
import { COLOR_NAME } from '../../chess/rules.js';
import { $, clearMessage, drawClocks, drawMaterial, drawMoves, drawThinkingFor, markCurrent } from './panels.js';
import { drawReview, markMoves, reviewShapes } from './review.js';
import { drawOpening } from './opening.js';

const moveButtons = new Map();  // button -> node, for the clicks on the move list
export const nodeOfButton = (button) => moveButtons.get(button);

function statusText(ctrl) {
  const { game, cursor, line } = ctrl;
  const turn = COLOR_NAME[cursor.fen.split(' ')[1]];
  if (ctrl.welcome) return 'Choose your game under New game.';
  if (ctrl.playing) {
    if (game.takingBack) return 'Taking back…';
    if (game.turn === game.humanColor) {
      if (!game.hasMoved(game.humanColor)) {
        return `You play ${COLOR_NAME[game.humanColor]}: make your first move`;
      }
      return cursor === game.last ? 'Your move' : 'Your move: press End (or ») to go back to the game';
    }
    if (ctrl.engine.state === 'starting') return 'Waiting for the engine to start…';
    return game.waitingForSeat ? 'Quellark is thinking in another tab of this page…' : 'Quellark is thinking…';
  }
  const outcome = ctrl.outcome;
  if (cursor.end && (!outcome || cursor !== line.lastOf(line.root))) return cursor.end.text;
  if (outcome) {
    if (!line.isMainline(cursor)) return `${outcome.text}. You are looking at a side line; the game stays as it ended.`;
    return outcome.text;
  }
  return `Analysis board: ${turn} to move`;
}

function analysisText(ctrl) {
  const { analysis } = ctrl;
  if (ctrl.playing && !ctrl.game.thinkingShown) {
    return 'The engine\'s thinking is hidden while you play, since it names your best reply; tick "Show its thinking" to see it. It shows after the game.';
  }
  if (analysis.state === 'over') return 'The game is over in this position: there is nothing to analyse.';
  if (analysis.state === 'paused') return 'Analysis paused while the page is hidden; it goes on when you come back.';
  if (analysis.state === 'refused') return `The engine could not analyse this position (it said "${analysis.refusal}").`;
  return null;
}

function engineState(ctrl) {
  const { driver, engine } = ctrl;
  if (engine.failure) return 'error';
  if (engine.state === 'starting') return 'starting';
  if (driver.searching && ctrl.game?.thinking) return 'thinking';
  if (driver.searching && ctrl.analysis.state === 'running') return 'analysing';
  if (driver.searching) return 'stopping';
  return 'idle';
}

let drawnLine = null;
let drawnVersion = -1;

export function drawPage(ctrl) {
  const { cursor, line, game } = ctrl;
  const premover = ctrl.playing && game.thinking && cursor === game.last ? game.humanColor : null;
  ctrl.board.draw({ node: cursor, orientation: ctrl.orientation, movable: ctrl.movable, premover, shapes: reviewShapes(ctrl) });
  // The move list and the PGN change only with the record or the outcome.
  if (drawnLine !== line || drawnVersion !== line.version) {
    drawnLine = line;
    drawnVersion = line.version;
    drawMoves(line, moveButtons);
    markMoves(ctrl, moveButtons);
    $('pgn-output').value = ctrl.pgn();
  }
  markCurrent(moveButtons, cursor);
  drawOpening(ctrl);
  drawClocks(game?.clock ?? null);
  const last = line.lastOf(cursor);
  Object.assign(document.body.dataset, {
    fen: cursor.fen, turn: cursor.fen.split(' ')[1], ply: last.ply, viewPly: cursor.ply, lastMove: cursor.uci,
    orientation: ctrl.orientation, phase: game ? game.phase : 'free', gameCount: ctrl.gameCount,
    result: ctrl.result, reason: ctrl.outcome?.reason ?? '', engine: engineState(ctrl), analysis: ctrl.analysis.state,
    welcome: ctrl.welcome,
  });
  $('welcome').hidden = !ctrl.welcome;
  $('new-game-form').classList.toggle('first-visit', ctrl.welcome);
  $('board-column').dataset.orientation = ctrl.orientation;
  $('status').textContent = statusText(ctrl);
  // What was said of the game in play, as a declined draw or a move typed out of turn, no longer
  // applies once it is over.
  if (!ctrl.playing && $('message').dataset.ofGame === 'true') clearMessage();
  if (!ctrl.playing && $('move-problem').dataset.ofGame === 'true') $('move-problem').hidden = true;
  drawThinkingFor(cursor);
  const note = analysisText(ctrl);
  if (note !== null) $('eval-summary').textContent = note;
  const names = { w: ctrl.headers.White ?? '?', b: ctrl.headers.Black ?? '?' };
  $('name-white').textContent = names.w === '?' ? 'White' : names.w;
  $('name-black').textContent = names.b === '?' ? 'Black' : names.b;
  $('takeback').disabled = !ctrl.playing || !game.canTakeBack;
  $('resign').disabled = !ctrl.playing;
  $('abort').disabled = !ctrl.playing || !game.canAbort;
  $('offer-draw').disabled = !ctrl.playing;
  $('rematch').hidden = game?.phase !== 'over';
  drawMaterial(cursor.fen);
  $('analyse').disabled = ctrl.playing || Boolean(ctrl.engine.failure) || ctrl.reviewer.running;
  drawReview(ctrl);
  $('analyse').checked = ctrl.analysis.on;
  $('nav-first').disabled = $('nav-back').disabled = cursor === line.root;
  $('nav-last').disabled = $('nav-forward').disabled = cursor.children.length === 0;
  // A refused FEN stays in its field, next to the reason, until the shown position changes.
  if (document.activeElement !== $('fen-input') && $('fen-problem').hidden) $('fen-input').value = cursor.fen;
}
