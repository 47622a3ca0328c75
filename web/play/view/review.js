// The review, drawn from the controller's state: the two Review buttons and the progress, the
// evaluation graph (White's winning chances over the game, the marked moves and the shown one),
// the verdict on the shown move and each side's figures. Clicks on the graph go to that move
// through `onJump`.
import { NAGS, hasMoveSymbol, verdictText } from '../../review/annotate.js';
import { reviewKinds, reviewWorth } from '../../review/worth.js';
import { NAG_SYMBOLS } from '../../chess/pgn.js';
import { whiteWinPercent } from '../../chess/chances.js';
import { whiteScore } from '../../chess/uci.js';
import { $, element } from './panels.js';

const SVG = 'http://www.w3.org/2000/svg';
const HEIGHT = 60;
const KIND_WORDS = { inaccuracy: 'inaccuracies', mistake: 'mistakes', blunder: 'blunders' };
const SIDE = { w: 'White', b: 'Black' };
const ARTICLE = { inaccuracy: 'an inaccuracy', mistake: 'a mistake', blunder: 'a blunder' };

function svg(tag, attributes) {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  return node;
}

// The graph of `review`, one unit of width a ply: White's share above, Black's below.
function drawGraph(review) {
  const graph = $('review-graph');
  const plies = Math.max(1, review.scores.length - 1);
  graph.setAttribute('viewBox', `0 0 ${plies} ${HEIGHT}`);
  graph.setAttribute('preserveAspectRatio', 'none');
  const y = (score) => HEIGHT * (1 - whiteWinPercent(score) / 100);
  const points = review.scores.map((score, ply) => `${ply},${y(score).toFixed(2)}`);
  graph.replaceChildren(
    svg('rect', { x: 0, y: 0, width: plies, height: HEIGHT, class: 'graph-black' }),
    svg('polygon', { points: `0,${HEIGHT} ${points.join(' ')} ${plies},${HEIGHT}`, class: 'graph-white' }),
    svg('line', { x1: 0, y1: HEIGHT / 2, x2: plies, y2: HEIGHT / 2, class: 'graph-middle' }),
    svg('line', { x1: 0, y1: 0, x2: 0, y2: HEIGHT, class: 'graph-current', id: 'review-current' }),
  );
  review.moves.forEach((move, index) => {
    if (!move.judgment) return;
    const ply = index + 1;
    graph.append(svg('line', { x1: ply, y1: 0, x2: ply, y2: HEIGHT, class: `graph-mark ${move.judgment}`, 'data-ply': ply }));
  });
}

// A kind of mark that the review does not give is no count of 0: it shows as a dash.
function drawSummary(review, headers) {
  const given = reviewKinds(headers);
  const rows = $('review-summary');
  rows.replaceChildren();
  for (const [color, name] of [['w', 'White'], ['b', 'Black']]) {
    const side = review.sides[color];
    const row = element('tr');
    row.dataset.color = color;
    row.append(element('th', '', name),
      element('td', 'accuracy', side.accuracy === null ? '–' : `${side.accuracy.toFixed(1)}%`),
      ...['inaccuracy', 'mistake', 'blunder'].map((kind) => element('td', kind, given.includes(kind) ? String(side[kind]) : '–')),
      element('td', 'acpl', side.acpl === null ? '–' : side.acpl.toFixed(0)));
    rows.append(row);
  }
}

let drawnReview = null, drawnAnnotator = null;

// The verdict on the shown node's move, when it is one of the reviewed game's.
export function shownMove(ctrl) {
  const { review, cursor, line } = ctrl;
  if (!review || !cursor.parent || !line.isMainline(cursor)) return null;
  return review.moves[cursor.ply - line.root.ply - 1] ?? null;
}

// The verdict on the main line's move from the shown node, the move played next.
function nextMove(ctrl) {
  const { review, cursor, line } = ctrl;
  if (!review || !line.isMainline(cursor)) return null;
  return review.moves[cursor.ply - line.root.ply] ?? null;
}

// The better move as an arrow on the board, in the position it is played from: the one before a
// marked move. Not while the learning mode asks for it.
export function reviewShapes(ctrl) {
  if (ctrl.learning.active) return [];
  const move = nextMove(ctrl);
  const uci = move?.judgment ? move.lineUci[0] : null;
  return uci ? [{ orig: uci.slice(0, 2), dest: uci.slice(2, 4), brush: 'green' }] : [];
}

// Where the side column stands beside the board, the review sits at its top, so that the board
// stays whole in view while a person goes through the review or learns from it; under the board
// otherwise.
function placeReview() {
  const panel = $('review-panel');
  const side = document.querySelector('.side');
  const beside = side.getBoundingClientRect().top < $('board-column').getBoundingClientRect().bottom - 1;
  if ((panel.parentElement === side) === beside) return;
  if (beside) $('status-panel').after(panel);
  else $('move-problem').after(panel);
  panel.classList.toggle('panel', beside);
}
addEventListener('resize', placeReview);

export function drawReview(ctrl) {
  const { review, reviewer } = ctrl;
  placeReview();
  const running = reviewer.running;
  document.body.dataset.review = running ? 'running' : review ? 'done' : 'none';
  for (const id of ['review-start', 'review-strong']) {
    $(id).hidden = running;
    $(id).disabled = !ctrl.canReview;
  }
  $('review-start').textContent = review ? 'Review again' : 'Review the game';
  $('review-cancel').hidden = !running;
  const progress = $('review-progress');
  progress.hidden = !running;
  progress.max = reviewer.total || 1;
  progress.value = reviewer.done;
  const by = reviewer.strong ? ' with Stockfish' : '';
  $('review-note').textContent = running ? `Reviewing${by}: ${reviewer.done} of ${reviewer.total} positions`
    : reviewer.error ? `The review${by} could not be finished: ${reviewer.error.message}.` : '';
  $('review-result').hidden = !review;
  if (!review) {
    drawnReview = null;
    document.body.dataset.learn = ctrl.learning.state;
    return;
  }
  if (drawnReview !== review || drawnAnnotator !== ctrl.headers.Annotator) {
    [drawnReview, drawnAnnotator] = [review, ctrl.headers.Annotator];
    drawGraph(review);
    drawSummary(review, ctrl.headers);
  }
  drawLearning(ctrl);
  $('review-worth').textContent = reviewWorth(ctrl.headers);
  const ply = ctrl.line.isMainline(ctrl.cursor) ? ctrl.cursor.ply - ctrl.line.root.ply : null;
  const current = $('review-current');
  current.style.display = ply === null ? 'none' : '';
  if (ply !== null) for (const name of ['x1', 'x2']) current.setAttribute(name, ply);
  const move = shownMove(ctrl);
  const verdict = $('review-verdict');
  verdict.dataset.judgment = move?.judgment ?? '';
  const evaluation = !move ? '' : ctrl.cursor.end?.reason === 'checkmate' ? 'Checkmate.'
    : `Evaluation ${whiteScore(review.scores[ply], 'w').text}.`;
  const next = nextMove(ctrl);
  const arrow = next?.judgment && next.best && !ctrl.learning.active ? ` Next, ${next.san} is ${ARTICLE[next.judgment]}: the arrow shows ${next.best}.` : '';
  verdict.textContent = (!move ? 'Click the graph or a move to see its verdict.'
    : `${move.san}: ${move.book ? 'a book move.' : verdictText(move) || 'no mistake.'} ${evaluation}`) + arrow;
}

// The review's marks on the moves of the list (`buttons`: button -> node) whose record carries
// no move symbol, as for a PGN that brought evaluations without marks; book moves are shown as
// such.
export function markMoves(ctrl, buttons) {
  const { review, line } = ctrl;
  if (!review) return;
  for (const [button, node] of buttons) {
    const move = line.isMainline(node) ? review.moves[node.ply - line.root.ply - 1] : null;
    if (move?.book) {
      button.classList.add('book');
      button.title = 'Book move: still in a named opening line';
    }
    const judgment = move?.judgment;
    if (judgment && !hasMoveSymbol(node)) button.append(element('span', 'nag', NAG_SYMBOLS[NAGS[judgment]]));
  }
}

// What the learning mode says in its state.
function learningText(learning) {
  const mistake = learning.mistake;
  const side = SIDE[learning.color];
  switch (learning.state) {
    case 'asking': return `${side} played ${mistake.san} here, ${ARTICLE[mistake.judgment]}. Find a better move for ${side}.`;
    case 'checking': return `Checking ${learning.tried}…`;
    case 'wrong': return `${learning.tried} is no better. Try another move, or show the answer.`;
    case 'right': return `${learning.tried} is good: it no longer counts as a mistake.`;
    case 'shown': return `${mistake.best} was best here.`;
    case 'done': return learning.plies.length ? `That was every mistake of ${side}'s.` : `${side} made no mistake or blunder in this game.`;
    default: return '';
  }
}

function drawLearning(ctrl) {
  const { learning } = ctrl;
  const state = learning.state;
  document.body.dataset.learn = state;
  $('learn-start').hidden = learning.active && state !== 'done';
  $('learn-start').textContent = `Learn from ${SIDE[ctrl.orientation === 'white' ? 'w' : 'b']}'s mistakes`;
  $('learn-start').disabled = ctrl.reviewer.running;
  const words = $('learn-text');
  words.hidden = !learning.active;
  words.dataset.state = state;
  words.textContent = learningText(learning);
  $('learn-answer').hidden = !['asking', 'wrong'].includes(state);
  $('learn-next').hidden = !['right', 'shown'].includes(state);
  $('learn-stop').hidden = !learning.active;
}

// The ply of a click on the graph at `clientX`.
export function graphPly(ctrl, clientX) {
  const rect = $('review-graph').getBoundingClientRect();
  const plies = Math.max(1, (ctrl.review?.scores.length ?? 1) - 1);
  return Math.min(plies, Math.max(0, Math.round(((clientX - rect.left) / rect.width) * plies)));
}
