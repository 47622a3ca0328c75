// A game's review: the engine's score and line for every position of the main line, and from
// them the verdict on every move and each side's figures. No DOM: the page and the command line
// both use it, each with its own engine behind the small interface below.
//
// The engine's iterations are fully determined by the position, so the first completed iteration
// that reaches a fixed node budget gives the same score and line on every machine and build; the
// iterations the engine may print after it, before the stop takes effect, are ignored.
import { Chess } from 'chess.js';

import { parseInfo, pvToSan } from '../chess/uci.js';
import { MATE, judgeMove, sideAccuracy, volatilityWeights, whiteWinPercent } from '../chess/chances.js';
import { bookPlies } from '../chess/openings.js';

// Each position's search ends with the first iteration of at least this many nodes, or at the
// engine's last depth (a mate found in a small tree can reach it first).
export const REVIEW_NODES = 500_000;
const LAST_DEPTH = 64;
// The better line written with a marked move is cut to this many plies.
const LINE_PLIES = 10;

// An engine for the review is { send(line), next() }: next() resolves with the engine's next
// output line, or null once it has ended. lineQueue() makes next() for an engine whose lines
// arrive by callback: push each line, end() when it is gone.
export function lineQueue() {
  const lines = [];
  const waiting = [];
  let ended = false;
  return {
    push(line) {
      if (waiting.length) waiting.shift()(line);
      else lines.push(line);
    },
    end() {
      ended = true;
      for (const wake of waiting.splice(0)) wake(null);
    },
    next() {
      if (lines.length) return Promise.resolve(lines.shift());
      if (ended) return Promise.resolve(null);
      return new Promise((resolve) => waiting.push(resolve));
    },
  };
}

// The game's positions from `startFen` through the UCI `moves`, each with the move played from
// it: { fen, turn, legal (count of legal moves), checkmate, uci, san }. Throws when a move is not
// legal.
export function replay(startFen, moves) {
  const chess = new Chess(startFen);
  const positions = [];
  for (const uci of [...moves, null]) {
    const position = { fen: chess.fen(), turn: chess.turn(), legal: chess.moves().length, checkmate: chess.isCheckmate() };
    positions.push(position);
    if (uci === null) break;
    let made;
    try {
      made = chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
    } catch {
      throw new Error(`move ${positions.length} (${uci}) is not legal in ${position.fen}`);
    }
    Object.assign(position, { uci: made.lan, san: made.san });
  }
  return positions;
}

// Whether an iteration (parseInfo's) is the one a review takes.
export const reachesBudget = (info, nodes = REVIEW_NODES) => info.nodes >= nodes || info.depth >= LAST_DEPTH;

// 1 when White is to move after `moves` from `startFen`, −1 for Black: the engine's scores are
// the side to move's.
export const sideSign = (startFen, moves) => ((startFen.split(' ')[1] === 'w') === (moves.length % 2 === 0) ? 1 : -1);

// The engine's verdict on one position: { score (White's side), pv }. `moves` lead there from
// `startFen`.
export async function searchPosition(engine, startFen, moves, nodes = REVIEW_NODES) {
  engine.send(`position fen ${startFen}${moves.length ? ` moves ${moves.join(' ')}` : ''}`);
  engine.send('go infinite');
  let chosen = null, last = null, refused = null;
  for (;;) {
    const line = await engine.next();
    if (line === null) throw new Error('the engine ended during the review');
    if (line.startsWith('bestmove')) break;
    if (line.startsWith('info string ') && !last) {
      // A refused position: the engine searches the one it had before, which is not ours.
      if (!refused) engine.send('stop');
      refused ??= line.slice('info string '.length);
      continue;
    }
    const info = parseInfo(line);
    if (!info || chosen || refused) continue;
    last = info;
    if (reachesBudget(info, nodes)) {
      chosen = info;
      engine.send('stop');
    }
  }
  if (refused) throw new Error(`the engine refused the position: ${refused}`);
  const found = chosen ?? last;
  if (!found) throw new Error('the engine gave no score');
  return { score: sideSign(startFen, moves) * found.score, pv: found.pv };
}

// The search of reviewGame() for an engine of the interface above.
export const uciSearch = (engine, nodes = REVIEW_NODES) => (startFen, moves) => searchPosition(engine, startFen, moves, nodes);

// A position with no legal move needs no engine: mate or stalemate.
export const endScore = (position) => (position.checkmate ? (position.turn === 'w' ? -MATE : MATE) : 0);

export const KINDS = ['inaccuracy', 'mistake', 'blunder'];
// The marks that Quellark's review gives. Measured against a strong engine on real games
// (bench/judge.mjs), three in five of its inaccuracies were no fault: a loss of that size is
// within the gap between its search at the review's budget and a far deeper one.
export const QUELLARK_MARKS = ['mistake', 'blunder'];

// Reviews the game (`startFen` and its UCI `moves`) with `search(startFen, moves)`, which
// resolves with a position's { score, pv } as searchPosition() does (uciSearch() makes one).
// `confirm`, where given, is a deeper search of the same kind: the two positions of each blunder
// are searched again with it until every blunder left stands on its scores. `onProgress(done,
// total)` is called after each search (the total grows as blunders are confirmed); `signal` (an
// AbortSignal) ends the review between two searches with its reason; `shown`: the kinds of marks
// given (Quellark's by default; KINDS for a strong reviewer). Resolves with judgeGame()'s review.
export async function reviewGame({ startFen, moves }, search, { confirm, onProgress, signal, shown = QUELLARK_MARKS } = {}) {
  const positions = replay(startFen, moves);
  const evaluations = [];
  const scored = (index, how) => (positions[index].legal ? how(startFen, moves.slice(0, index)) : { score: endScore(positions[index]), pv: [] });
  for (const index of positions.keys()) {
    signal?.throwIfAborted();
    evaluations.push(await scored(index, search));
    onProgress?.(index + 1, positions.length);
  }
  let review = judgeGame({ startFen, moves }, evaluations, null, shown);
  const deeper = new Set();
  let total = positions.length;
  for (let todo; confirm && (todo = unconfirmed(review, deeper)).length;) {
    total += todo.length;
    for (const index of todo) {
      signal?.throwIfAborted();
      evaluations[index] = await scored(index, confirm);
      deeper.add(index);
      onProgress?.(positions.length + deeper.size, total);
    }
    review = judgeGame({ startFen, moves }, evaluations, null, shown);
  }
  return review;
}

// The positions (indices) of `review`'s blunders not yet searched deeper (`deeper`, a Set): a
// blunder's verdict rests on the position before it and the one after it.
export function unconfirmed(review, deeper) {
  const todo = new Set();
  review.moves.forEach((move, index) => {
    if (move.judgment === 'blunder') for (const at of [index, index + 1]) if (!deeper.has(at)) todo.add(at);
  });
  return [...todo];
}

// The review from each position's { score, pv } (pv may be empty when only the scores are known,
// as in a PGN with evaluations): { scores, moves, sides }. scores: White's side, one a position;
// moves: one a move, { san, uci, color, book, judgment, reason, loss, accuracy, cpLoss, best, line };
// book: the move and all before it stay in named opening lines; a book move is never marked;
// best: the engine's move in SAN where it is another than the one played; line: its line in SAN
// (lineUci in UCI).
// `marks`, where given, are the verdicts (a judgment or null) to take instead of the scores';
// else the scores' verdicts of the kinds in `shown` are given.
export function judgeGame({ startFen, moves }, evaluations, marks = null, shown = KINDS) {
  const positions = replay(startFen, moves);
  if (evaluations.length !== positions.length) throw new Error(`${positions.length} positions but ${evaluations.length} scores`);
  const scores = positions.map((position, index) => (position.legal ? evaluations[index].score : endScore(position)));
  const book = bookPlies(positions.map((position) => position.fen));
  const judged = positions.slice(0, -1).map((position, index) => {
    const pv = evaluations[index].pv ?? [];
    const engineMove = pv[0] ?? null;
    const sign = position.turn === 'w' ? 1 : -1;
    const verdict = judgeMove(scores[index], scores[index + 1], sign, {
      forced: position.legal === 1, best: engineMove === position.uci,
    });
    if (marks) verdict.judgment = marks[index];
    else if (!shown.includes(verdict.judgment)) verdict.judgment = null;
    if (index < book) verdict.judgment = null;
    if (!verdict.judgment) verdict.reason = null;
    const line = engineMove && engineMove !== position.uci ? pvToSan(position.fen, pv.slice(0, LINE_PLIES)) : [];
    return {
      san: position.san, uci: position.uci, color: position.turn, book: index < book, ...verdict,
      best: line[0] ?? null, line, lineUci: pv.slice(0, line.length),
    };
  });
  return { scores, moves: judged, sides: sideFigures(judged, scores) };
}

// Each side's { moves, accuracy, acpl, inaccuracy, mistake, blunder }, as sides.w and sides.b.
function sideFigures(moves, scores) {
  const weights = volatilityWeights(scores.map(whiteWinPercent));
  const sides = {};
  for (const color of ['w', 'b']) {
    const mine = moves.map((move, index) => ({ move, weight: weights[index] })).filter(({ move }) => move.color === color);
    const side = {
      moves: mine.length,
      accuracy: sideAccuracy(mine.map(({ move }) => move.accuracy), mine.map(({ weight }) => weight)),
      acpl: mine.length ? mine.reduce((sum, { move }) => sum + move.cpLoss, 0) / mine.length : null,
    };
    for (const kind of KINDS) side[kind] = mine.filter(({ move }) => move.judgment === kind).length;
    sides[color] = side;
  }
  return sides;
}
