// The play page: a game against the engine with clocks, the engine's thinking, analysis, and the
// game as PGN. chess.js knows the rules and decides every game end; the engine only searches.
import { Chess, DEFAULT_POSITION, validateFen } from 'chess.js';
import { Chessground } from 'chessground';
import { EngineDriver } from './engine-driver.js';
import { GameClock, formatClock } from './clock.js';
import {
  moveFromUci, nodesPerSecond, numberedSan, parseInfo, pvToSan, shortCount, whiteScore, whiteShare,
} from './uci.js';

const ENGINE_NAME = 'Quellark 1.0';
const COLOR_NAME = { w: 'White', b: 'Black' };
const BOARD_COLOR = { w: 'white', b: 'black' };
const OTHER = { w: 'b', b: 'w' };
const LOG_LIMIT = 5000;
const ITERATION_ROWS = 40;

const $ = (id) => document.getElementById(id);
const element = (tag, className, text) => {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
};

const state = {
  startFen: DEFAULT_POSITION,
  moves: [],            // chess.js moves of the line on the board, from startFen
  game: new Chess(),    // the position after all of `moves`, with its history for repetitions
  viewPly: 0,           // the ply the board shows; moves.length is the end of the line
  phase: 'playing',     // 'playing' against the engine, 'over' after it, 'free' for any other line
  humanColor: 'w',
  timeControl: null,    // { baseMs, incrementMs }
  clock: null,
  result: '*',
  reason: '',           // why the game ended, as a data-reason word
  endText: '',          // the same for a person
  termination: '',      // the PGN Termination tag's value
  comment: '',          // the PGN's comment after the last move: how the game ended
  headers: {},          // White, Black, Event, Date of the line's PGN
  orientation: 'white',
  analysing: false,
  engineThinking: false,  // the engine is searching its move in the game
  takingBack: false,
  gameToken: 0,         // changes whenever a pending engine move would no longer fit the game
  gameCount: 0,
  engineState: 'starting',
  engineFailure: null,
};

// ---------------------------------------------------------------------------------------------
// Positions of the line

function fenAt(ply) {
  return ply === 0 ? state.startFen : state.moves[ply - 1].after;
}

// A board at `ply` that knows the positions before it, so that repetitions count.
function lineAt(ply) {
  const board = new Chess(state.startFen);
  for (const move of state.moves.slice(0, ply)) board.move(moveFromUci(move.lan));
  return board;
}

function legalDests(board) {
  const dests = new Map();
  for (const move of board.moves({ verbose: true })) {
    if (!dests.has(move.from)) dests.set(move.from, []);
    dests.get(move.from).push(move.to);
  }
  return dests;
}

// How the rules end the game in `board`'s position, or null while it goes on.
function rulesEnd(board) {
  if (board.isCheckmate()) {
    const winner = OTHER[board.turn()];
    return { result: winner === 'w' ? '1-0' : '0-1', reason: 'checkmate', text: `${COLOR_NAME[winner]} wins by checkmate` };
  }
  const draw = (reason, text) => ({ result: '1/2-1/2', reason, text });
  if (board.isStalemate()) return draw('stalemate', 'Draw by stalemate');
  if (board.isInsufficientMaterial()) return draw('insufficient-material', 'Draw by insufficient material');
  if (board.isThreefoldRepetition()) return draw('threefold-repetition', 'Draw by threefold repetition');
  if (board.isDrawByFiftyMoves()) return draw('fifty-move-rule', 'Draw by the fifty-move rule');
  return null;
}

// Whether `color` has anything left that could ever give mate; a flag fall against a side that
// cannot is a draw.
function canMate(board, color) {
  const pieces = board.board().flat().filter((piece) => piece && piece.color === color && piece.type !== 'k');
  if (pieces.some((piece) => piece.type === 'p' || piece.type === 'r' || piece.type === 'q')) return true;
  if (pieces.length >= 2) return true;
  // A lone minor piece mates only with help from the other side's own men.
  const helpers = board.board().flat().filter((piece) => piece && piece.color !== color && piece.type !== 'k');
  return pieces.length === 1 && helpers.length > 0;
}

// Why a FEN cannot be set up, or null when it can.
function fenProblem(fen) {
  const check = validateFen(fen);
  if (!check.ok) return check.error.replace(/^Invalid FEN: /, '');
  const board = new Chess(fen);
  const waiting = OTHER[board.turn()];
  const [king] = board.findPiece({ type: 'k', color: waiting });
  if (king && board.isAttacked(king, board.turn())) return `${COLOR_NAME[waiting]} is in check but it is ${COLOR_NAME[board.turn()]}'s move`;
  return null;
}

// ---------------------------------------------------------------------------------------------
// The engine

const driver = new EngineDriver({
  loadModule: () => import('../engine/quellark-engine.js'),
  onLog: (direction, line) => addLog(`${direction} ${line}`),
  onFailure: (error) => engineFailed(error),
  onInfoString: (text) => showMessage(`The engine says: ${text}`),
  onSearching: () => renderEngineState(),
});

driver.started.then(() => {
  state.engineState = 'idle';
  const fast = driver.mode === 'shared';
  const text = `Engine: ${fast ? 'fast mode' : 'fallback mode'} (${driver.mode}): ${driver.modeReason}.`;
  $('engine-mode').textContent = text;
  document.body.dataset.mode = driver.mode;
  renderEngineState();
}, () => {});

function engineFailed(error) {
  state.engineFailure = error;
  state.engineState = 'error';
  state.analysing = false;
  const text = `The engine could not start or stopped working: ${error.message.replace(/^Quellark: /, '')}`;
  $('engine-mode').textContent = `Engine: not running. ${text}`;
  showMessage(`${text}. You can still move the pieces, load positions and games, but the engine cannot play or analyse.`);
  if (state.phase === 'playing') endGame({ result: '*', reason: 'engine-failure', text: 'The game cannot go on: the engine is not running', termination: 'abandoned' });
  else render();
}

function addLog(entry) {
  const pre = $('uci-log');
  pre.append(entry + '\n');
  while (pre.childNodes.length > LOG_LIMIT) pre.firstChild.remove();
  if ($('uci-log-box').open) pre.scrollTop = pre.scrollHeight;
}

function goCommand() {
  const { clock } = state;
  const ms = (color) => Math.max(1, Math.floor(clock.timeLeft(color)));
  return `go wtime ${ms('w')} btime ${ms('b')} winc ${clock.incrementMs} binc ${clock.incrementMs}`;
}

async function engineTurn() {
  const token = state.gameToken;
  const engineColor = OTHER[state.humanColor];
  const go = goCommand();
  state.clock.start(engineColor);
  state.engineThinking = true;
  clearThinking();
  render();
  const fenBefore = state.game.fen();
  const answer = await driver.search({
    fen: state.startFen,
    moves: state.moves.map((move) => move.lan),
    go,
    onInfo: (line) => showInfo(line, fenBefore),
  });
  if (token !== state.gameToken || state.phase !== 'playing') return;
  state.engineThinking = false;
  if (!answer) return;  // the engine failed; engineFailed ends the game
  if (state.clock.timeLeft(engineColor) <= 0) return flagFall(engineColor);
  let move;
  try {
    if (!answer.move) throw new Error('no move');
    move = state.game.move(moveFromUci(answer.move));
  } catch {
    const winner = state.humanColor;
    return endGame({
      result: winner === 'w' ? '1-0' : '0-1',
      reason: 'illegal-engine-move',
      text: `The engine sent ${answer.move ?? 'no move'}, which is not a legal move here, so the game ends: ${COLOR_NAME[winner]} wins`,
      termination: 'rules infraction',
    });
  }
  state.moves.push(move);
  state.viewPly = state.moves.length;
  state.clock.moveMade(engineColor);
  if (!checkRulesEnd()) state.clock.start(state.humanColor);
  render();
}

function analyse() {
  if (!state.analysing) return;
  const fen = fenAt(state.viewPly);
  clearThinking();
  driver.search({ fen, go: 'go infinite', onInfo: (line) => showInfo(line, fen) }).then((answer) => {
    // Only a position without a legal move ends an infinite search by itself.
    if (answer && state.analysing && fenAt(state.viewPly) === fen) $('eval-summary').textContent = 'no legal move';
    renderEngineState();
  });
}

async function setAnalysis(on) {
  state.analysing = on && state.phase !== 'playing' && !state.engineFailure;
  $('analyse').checked = state.analysing;
  if (state.analysing) analyse();
  else {
    await driver.stop();
    renderEngineState();
  }
}

// ---------------------------------------------------------------------------------------------
// The engine's thinking

function clearThinking() {
  $('iterations').replaceChildren();
  $('score').textContent = '–';
  delete $('score').dataset.mate;
  delete $('score').dataset.depth;
  $('eval-summary').textContent = '';
  $('pv').textContent = '';
  setScoreBar(0.5);
}

function setScoreBar(share) {
  $('score-bar-white').style.height = `${(share * 100).toFixed(1)}%`;
}

function showInfo(line, fen) {
  const info = parseInfo(line);
  if (!info) return;
  const turn = fen.split(' ')[1];
  const score = whiteScore(info.score, turn);
  const nps = nodesPerSecond(info.nodes, info.time);
  const pv = numberedSan(fen, pvToSan(fen, info.pv));
  $('score').textContent = score.text;
  $('score').dataset.mate = score.mate ?? '';
  $('score').dataset.depth = info.depth;
  $('eval-summary').textContent = `depth ${info.depth} · ${shortCount(info.nodes)} nodes · ${shortCount(nps)} nodes/s`;
  $('pv').textContent = pv;
  setScoreBar(whiteShare(score.white));
  const row = element('tr');
  for (const text of [info.depth, score.text, shortCount(info.nodes), shortCount(nps), pv]) row.append(element('td', '', String(text)));
  const rows = $('iterations');
  rows.prepend(row);
  while (rows.children.length > ITERATION_ROWS) rows.lastChild.remove();
}

// ---------------------------------------------------------------------------------------------
// Games

function readTimeControl() {
  const choice = $('clock-select').value;
  let minutes, increment;
  if (choice === 'custom') {
    minutes = Number($('custom-minutes').value);
    increment = Number($('custom-increment').value);
    if (!(minutes > 0 && minutes <= 180) || !(increment >= 0 && increment <= 180)) {
      showMessage('A custom clock needs more than 0 and at most 180 minutes, and an increment from 0 to 180 seconds.');
      return null;
    }
  } else {
    [minutes, increment] = choice.split('+').map(Number);
  }
  return { baseMs: Math.round(minutes * 60_000), incrementMs: Math.round(increment * 1000) };
}

async function newGame({ fen = DEFAULT_POSITION, humanColor = 'w', timeControl }) {
  state.gameToken++;
  state.gameCount++;
  state.analysing = false;
  $('analyse').checked = false;
  state.engineThinking = false;
  state.phase = 'playing';
  state.startFen = fen;
  state.moves = [];
  state.game = new Chess(fen);
  state.viewPly = 0;
  state.humanColor = humanColor;
  state.timeControl = timeControl;
  state.clock = new GameClock(timeControl.baseMs, timeControl.incrementMs);
  state.result = '*';
  state.reason = '';
  state.endText = '';
  state.termination = '';
  state.comment = '';
  state.orientation = BOARD_COLOR[humanColor];
  const you = 'You', engine = ENGINE_NAME;
  state.headers = {
    Event: 'Casual game against Quellark',
    Date: pgnDate(new Date()),
    White: humanColor === 'w' ? you : engine,
    Black: humanColor === 'b' ? you : engine,
  };
  clearThinking();
  clearMessage();
  const token = state.gameToken;
  await driver.stop();
  if (token !== state.gameToken) return;
  if (state.engineFailure) {
    return endGame({ result: '*', reason: 'engine-failure', text: 'The game cannot start: the engine is not running', termination: 'abandoned' });
  }
  if (checkRulesEnd()) return render();
  // The side to move first starts the clock only when it is the engine: a person's first move
  // is not timed, so the page can open ready for it.
  if (state.game.turn() !== humanColor) engineTurn();
  else render();
}

function endGame({ result, reason, text, termination }) {
  state.gameToken++;
  state.phase = 'over';
  state.result = result;
  state.reason = reason;
  state.endText = text;
  state.termination = termination;
  state.comment = text;
  state.clock?.stop();
  // A promotion the person was still choosing comes too late.
  if (pendingPromotion) {
    pendingPromotion = null;
    $('promotion').hidden = true;
    delete document.body.dataset.promotion;
  }
  if (state.engineThinking) {
    state.engineThinking = false;
    driver.stop();
  }
  render();
}

// Ends the game if the rules say so; true when they did.
function checkRulesEnd() {
  const end = rulesEnd(state.game);
  if (!end) return false;
  endGame({ ...end, termination: 'normal' });
  return true;
}

function flagFall(color) {
  const winner = OTHER[color];
  if (!canMate(state.game, winner)) {
    return endGame({
      result: '1/2-1/2', reason: 'time', termination: 'time forfeit',
      text: `Draw: ${COLOR_NAME[color]}'s time ran out, but ${COLOR_NAME[winner]} cannot mate`,
    });
  }
  endGame({
    result: winner === 'w' ? '1-0' : '0-1', reason: 'time', termination: 'time forfeit',
    text: `${COLOR_NAME[winner]} wins on time`,
  });
}

function resign() {
  if (state.phase !== 'playing') return;
  const winner = OTHER[state.humanColor];
  endGame({
    result: winner === 'w' ? '1-0' : '0-1', reason: 'resignation', termination: 'normal',
    text: `${COLOR_NAME[winner]} wins: ${COLOR_NAME[state.humanColor]} resigned`,
  });
}

// The person's last move goes back (and the engine's answer to it, if it came): a thinking
// engine is stopped first, and its bestmove is waited for and thrown away.
async function takeBack() {
  if (!canTakeBack()) return;
  state.takingBack = true;
  state.gameToken++;
  state.clock.stop();
  render();
  await driver.stop();
  state.engineThinking = false;
  state.takingBack = false;
  if (state.phase !== 'playing') return render();
  const plies = state.game.turn() === state.humanColor ? 2 : 1;
  state.moves.splice(state.moves.length - plies, plies);
  state.game = lineAt(state.moves.length);
  state.viewPly = state.moves.length;
  if (state.moves.some((move) => move.color === state.humanColor)) state.clock.start(state.humanColor);
  clearThinking();
  render();
}

function canTakeBack() {
  if (state.phase !== 'playing' || state.takingBack) return false;
  const plies = state.game.turn() === state.humanColor ? 2 : 1;
  return state.moves.length >= plies && state.moves[state.moves.length - plies].color === state.humanColor;
}

// A move made on the board, from chessground's move or the promotion dialog.
function boardMove(from, to, promotion) {
  clearMessage();
  if (state.phase === 'playing') {
    if (state.game.turn() !== state.humanColor || state.viewPly !== state.moves.length || state.takingBack) return render();
    let move;
    try {
      move = state.game.move({ from, to, promotion });
    } catch {
      return render();
    }
    state.moves.push(move);
    state.viewPly = state.moves.length;
    state.clock.moveMade(state.humanColor);
    if (checkRulesEnd()) return;
    engineTurn();
    return;
  }
  // Outside a game the move starts a line of its own from the position on the board.
  const board = lineAt(state.viewPly);
  let move;
  try {
    move = board.move({ from, to, promotion });
  } catch {
    return render();
  }
  state.moves = state.moves.slice(0, state.viewPly).concat(move);
  state.game = board;
  state.viewPly = state.moves.length;
  freeLineChanged();
  render();
  analyse();
}

// A line that is no game against the engine any more ends where the rules end it, or not at all.
function freeLineChanged() {
  if (state.phase === 'over') state.headers = { ...state.headers, Event: 'Analysis' };
  state.phase = 'free';
  const end = rulesEnd(state.game);
  state.result = end?.result ?? '*';
  state.reason = end?.reason ?? '';
  state.endText = end?.text ?? '';
  state.termination = end ? 'normal' : '';
  state.comment = '';
}

// ---------------------------------------------------------------------------------------------
// Positions and games from outside

async function leaveGame() {
  state.gameToken++;
  state.engineThinking = false;
  state.clock?.stop();
  await driver.stop();
}

async function loadFen() {
  const fen = $('fen-input').value.trim().replace(/\s+/g, ' ');
  const problem = fen ? fenProblem(fen) : 'the field is empty';
  if (problem) return showMessage(`This FEN cannot be loaded: ${problem}. Nothing was changed.`);
  clearMessage();
  await leaveGame();
  setLine({ fen, moves: [], headers: { Event: 'Analysis', Date: pgnDate(new Date()), White: '?', Black: '?' } });
  state.viewPly = 0;
  freeLineChanged();
  render();
  analyse();
}

async function loadPgn() {
  const text = $('pgn-input').value.trim();
  const board = new Chess();
  try {
    if (!text) throw new Error('the field is empty');
    board.loadPgn(text);
  } catch (error) {
    return showMessage(`This PGN cannot be read: ${error.message}. Nothing was changed.`);
  }
  clearMessage();
  await leaveGame();
  const headers = board.getHeaders();
  const fen = headers.SetUp === '1' && headers.FEN ? headers.FEN : DEFAULT_POSITION;
  const moves = board.history({ verbose: true });
  setLine({ fen, moves, headers });
  state.phase = 'free';
  const end = rulesEnd(state.game);
  state.result = ['1-0', '0-1', '1/2-1/2'].includes(headers.Result) ? headers.Result : end?.result ?? '*';
  state.reason = end?.reason ?? (state.result !== '*' ? 'recorded' : '');
  state.comment = board.getComment() ?? '';
  state.endText = end?.text ?? `Game loaded: ${headers.White ?? '?'} – ${headers.Black ?? '?'}, ${state.result}` +
    (state.comment ? ` (${state.comment})` : '');
  state.termination = headers.Termination ?? (end ? 'normal' : '');
  render();
  analyse();
}

function setLine({ fen, moves, headers }) {
  state.startFen = fen;
  state.moves = moves;
  state.game = lineAt(moves.length);
  state.viewPly = moves.length;
  state.headers = headers;
  state.clock = null;
  state.timeControl = null;
  state.phase = 'free';
  clearThinking();
}

function pgnDate(date) {
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}.${two(date.getMonth() + 1)}.${two(date.getDate())}`;
}

function buildPgn() {
  const board = new Chess(state.startFen);
  for (const move of state.moves) board.move(moveFromUci(move.lan));
  const { Event = '?', Date: date = '????.??.??', White = '?', Black = '?', ...rest } = state.headers;
  board.setHeader('Event', Event);
  board.setHeader('Date', date);
  board.setHeader('White', White);
  board.setHeader('Black', Black);
  board.setHeader('Result', state.result);
  for (const [key, value] of Object.entries(rest)) {
    if (!['Result', 'SetUp', 'FEN', 'TimeControl', 'Termination'].includes(key)) board.setHeader(key, value);
  }
  const tc = state.timeControl;
  board.setHeader('TimeControl', tc ? `${tc.baseMs / 1000}+${tc.incrementMs / 1000}` : rest.TimeControl ?? '-');
  board.setHeader('Termination', state.termination || (state.phase === 'playing' ? 'unterminated' : rest.Termination ?? 'unterminated'));
  if (state.comment) board.setComment(state.comment);
  return board.pgn({ maxWidth: 80 });
}

async function copyPgn() {
  try {
    await navigator.clipboard.writeText(buildPgn());
    showMessage('The PGN is on the clipboard.', 'note');
  } catch {
    $('pgn-output').select();
    showMessage('The browser did not allow copying: the PGN is selected, copy it with Ctrl+C.', 'note');
  }
}

function downloadPgn() {
  const blob = new Blob([buildPgn() + '\n'], { type: 'application/x-chess-pgn' });
  const link = element('a');
  link.href = URL.createObjectURL(blob);
  link.download = `quellark-${(state.headers.Date ?? 'game').replaceAll('.', '-')}.pgn`;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10_000);
}

// ---------------------------------------------------------------------------------------------
// The board

const board = Chessground($('board'), {
  coordinates: true,
  autoCastle: true,
  animation: { enabled: true, duration: 150 },
  highlight: { lastMove: true, check: true },
  movable: { free: false, showDests: true, events: { after: onBoardMove } },
  premovable: { enabled: false },
  draggable: { showGhost: true },
});

function onBoardMove(from, to) {
  const piece = lineAt(state.viewPly).get(from);
  if (piece?.type === 'p' && (to[1] === '8' || to[1] === '1')) return askPromotion(from, to, piece.color);
  boardMove(from, to);
}

let pendingPromotion = null;

function askPromotion(from, to, color) {
  pendingPromotion = { from, to };
  const dialog = $('promotion');
  for (const piece of dialog.querySelectorAll('piece')) {
    piece.classList.toggle('white', color === 'w');
    piece.classList.toggle('black', color === 'b');
  }
  dialog.hidden = false;
  document.body.dataset.promotion = 'open';
  dialog.querySelector('button').focus();
}

function closePromotion(role) {
  const move = pendingPromotion;
  pendingPromotion = null;
  $('promotion').hidden = true;
  delete document.body.dataset.promotion;
  if (move && role) boardMove(move.from, move.to, role);
  else render();
}

function canMoveOnBoard() {
  if (state.viewPly !== state.moves.length && state.phase === 'playing') return false;
  if (state.phase === 'playing') return state.game.turn() === state.humanColor && !state.takingBack;
  return true;
}

function renderBoard() {
  const shown = lineAt(state.viewPly);
  const turn = BOARD_COLOR[shown.turn()];
  const last = state.viewPly > 0 ? state.moves[state.viewPly - 1] : null;
  const movable = canMoveOnBoard() && !pendingPromotion;
  board.set({
    fen: shown.fen(),
    orientation: state.orientation,
    turnColor: turn,
    check: shown.inCheck() ? turn : false,
    lastMove: last ? [last.from, last.to] : undefined,
    movable: { color: movable ? turn : undefined, dests: movable ? legalDests(shown) : new Map() },
  });
  const data = document.body.dataset;
  data.fen = shown.fen();
  data.turn = shown.turn();
  data.ply = state.moves.length;
  data.viewPly = state.viewPly;
  data.lastMove = last?.lan ?? '';
  data.orientation = state.orientation;
  $('board-column').dataset.orientation = state.orientation;
  if (document.activeElement !== $('fen-input')) $('fen-input').value = shown.fen();
}

// ---------------------------------------------------------------------------------------------
// Everything else on the page

function showMessage(text, kind = 'error') {
  const box = $('message');
  box.textContent = text;
  box.dataset.kind = kind;
  box.hidden = false;
}

function clearMessage() {
  $('message').hidden = true;
  $('message').textContent = '';
}

function statusText() {
  if (state.phase === 'over') return state.endText;
  if (state.phase === 'free') {
    if (state.endText) return state.endText;
    return `Analysis board: ${COLOR_NAME[lineAt(state.viewPly).turn()]} to move`;
  }
  if (state.takingBack) return 'Taking back…';
  if (state.game.turn() === state.humanColor) {
    return state.moves.length === 0 ? `You play ${COLOR_NAME[state.humanColor]}: make your first move` : 'Your move';
  }
  return state.engineState === 'starting' ? 'Waiting for the engine to start…' : 'Quellark is thinking…';
}

function renderEngineState() {
  let engineState;
  if (state.engineFailure) engineState = 'error';
  else if (state.engineState === 'starting') engineState = 'starting';
  else if (driver.searching && state.engineThinking) engineState = 'thinking';
  else if (driver.searching && state.analysing) engineState = 'analysing';
  else if (driver.searching) engineState = 'stopping';
  else engineState = 'idle';
  document.body.dataset.engine = engineState;
  $('status').textContent = statusText();
}

function renderClocks() {
  for (const color of ['w', 'b']) {
    const node = $(color === 'w' ? 'clock-white' : 'clock-black');
    if (!state.clock) {
      node.textContent = '–';
      node.dataset.ms = '';
      node.dataset.running = 'false';
      continue;
    }
    const ms = state.clock.timeLeft(color);
    node.textContent = formatClock(ms);
    node.dataset.ms = Math.round(ms);
    node.dataset.running = String(state.clock.running === color);
    node.dataset.low = String(ms < 10_000);
  }
}

function renderMoves() {
  const list = $('moves');
  list.replaceChildren();
  if (!state.moves.length) {
    list.append(element('li', 'empty', 'No moves yet'));
    return;
  }
  let number = Number(state.startFen.split(' ')[5]) || 1;
  let row = null;
  let current = null;
  state.moves.forEach((move, index) => {
    if (!row || move.color === 'w') {
      row = element('li');
      row.append(element('span', 'number', `${number}.`));
      if (move.color === 'b') row.append(element('span', 'number', '…'));
      list.append(row);
    }
    const button = element('button', 'move', move.san);
    button.type = 'button';
    button.dataset.ply = index + 1;
    button.dataset.uci = move.lan;
    if (index + 1 === state.viewPly) {
      button.setAttribute('aria-current', 'true');
      current = button;
    }
    row.append(button);
    if (move.color === 'b') number++;
  });
  if (current) list.scrollTop = Math.max(0, current.offsetTop - list.offsetTop - list.clientHeight / 2);
}

function render() {
  renderBoard();
  renderClocks();
  renderMoves();
  renderEngineState();
  const data = document.body.dataset;
  data.phase = state.phase;
  data.gameCount = state.gameCount;
  data.result = state.result;
  data.reason = state.reason;
  const names = state.phase === 'free'
    ? { w: state.headers.White ?? 'White', b: state.headers.Black ?? 'Black' }
    : { w: state.headers.White, b: state.headers.Black };
  $('name-white').textContent = names.w === '?' ? 'White' : names.w;
  $('name-black').textContent = names.b === '?' ? 'Black' : names.b;
  $('takeback').disabled = !canTakeBack();
  $('resign').disabled = state.phase !== 'playing';
  $('analyse').disabled = state.phase === 'playing' || Boolean(state.engineFailure);
  $('nav-first').disabled = $('nav-back').disabled = state.viewPly === 0;
  $('nav-last').disabled = $('nav-forward').disabled = state.viewPly === state.moves.length;
  $('pgn-output').value = buildPgn();
}

function navigate(ply) {
  const target = Math.max(0, Math.min(state.moves.length, ply));
  if (target === state.viewPly) return;
  state.viewPly = target;
  render();
  analyse();
}

// Clocks tick and flags fall here; a person's move or the engine's answer settles the rest.
setInterval(() => {
  if (state.phase !== 'playing' || !state.clock) return;
  renderClocks();
  const running = state.clock.running;
  if (running && state.clock.timeLeft(running) <= 0) flagFall(running);
}, 100);

$('new-game-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const timeControl = readTimeControl();
  if (!timeControl) return;
  const choice = $('color-select').value;
  const humanColor = choice === 'random' ? (Math.random() < 0.5 ? 'w' : 'b') : choice;
  const fen = $('start-select').value === 'board' ? fenAt(state.viewPly) : DEFAULT_POSITION;
  newGame({ fen, humanColor, timeControl });
});
$('clock-select').addEventListener('change', () => { $('custom-clock').hidden = $('clock-select').value !== 'custom'; });
$('takeback').addEventListener('click', takeBack);
$('resign').addEventListener('click', resign);
$('flip').addEventListener('click', () => {
  state.orientation = state.orientation === 'white' ? 'black' : 'white';
  render();
});
$('analyse').addEventListener('change', () => setAnalysis($('analyse').checked));
$('nav-first').addEventListener('click', () => navigate(0));
$('nav-back').addEventListener('click', () => navigate(state.viewPly - 1));
$('nav-forward').addEventListener('click', () => navigate(state.viewPly + 1));
$('nav-last').addEventListener('click', () => navigate(state.moves.length));
$('moves').addEventListener('click', (event) => {
  const button = event.target.closest('button[data-ply]');
  if (button) navigate(Number(button.dataset.ply));
});
$('load-fen').addEventListener('click', loadFen);
$('fen-input').addEventListener('keydown', (event) => { if (event.key === 'Enter') loadFen(); });
$('load-pgn').addEventListener('click', loadPgn);
$('copy-pgn').addEventListener('click', copyPgn);
$('download-pgn').addEventListener('click', downloadPgn);
$('promotion').addEventListener('click', (event) => {
  const button = event.target.closest('button[data-role]');
  closePromotion(button?.dataset.role ?? null);
});
$('uci-log-box').addEventListener('toggle', () => { $('uci-log').scrollTop = $('uci-log').scrollHeight; });

document.addEventListener('keydown', (event) => {
  if (pendingPromotion && event.key === 'Escape') return closePromotion(null);
  if (event.target.closest('input, textarea, select')) return;
  const targets = {
    ArrowLeft: state.viewPly - 1, ArrowRight: state.viewPly + 1,
    ArrowUp: 0, Home: 0, ArrowDown: state.moves.length, End: state.moves.length,
  };
  if (!(event.key in targets)) return;
  event.preventDefault();
  navigate(targets[event.key]);
});

// The page opens ready for a game as White at the selected clock.
newGame({ humanColor: 'w', timeControl: readTimeControl() });
