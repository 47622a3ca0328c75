// Playing levels: how the page (and bench/level-engine.mjs, which measures them) makes the
// unchanged engine play weaker. Pure: no DOM and no engine of its own; the caller supplies the
// searches. The engine's strength is its thinking time, so the upper levels only shorten its
// clock; below the shortest useful clock, a level scores every legal move with a short search and
// picks one at random, a move that loses more being less likely, as a weaker player errs.
//
//   LEVELS                  the levels, weakest first: { id, name, description, strength,
//                           rating, ratingError, moveMs, temperature, maxLoss }
//     id                    1 .. LEVELS.length; the last is full strength
//     name                  "Level 3"
//     description           what the level does, for a person choosing one
//     strength              its measured strength as a person reads it, from the calibration
//                           table (bench/calibrate-levels.mjs), e.g. "about 1350 ± 60"
//     rating, ratingError   the same as numbers (Stockfish's UCI_Elo scale, 10+0.1)
//     moveMs                thinking time a move (at the choosing levels: for each legal move's
//                           search) in milliseconds, or null: the game's real clock
//     temperature, maxLoss  for the levels that pick among moves, else null (see chooseMove)
//   FULL_STRENGTH           the id of the full-strength level
//   levelById(id)           the level, or undefined
//   playerName(engineName, level)   "Quellark 1.0, level 3", the engine's name in a PGN
//   levelGo(level, clock, turn)     the go command of the level's own search (see below)
//   clockGo(clock)          the game's real clock as a go command
//   chooseMove(game, level, search, random = Math.random)   the level's move (see below)
//   seededRandom(seed)      a repeatable stand-in for Math.random
//
// A clock is { wtime, btime, winc, binc } in milliseconds, the time left as the game's clocks
// stand when the engine is to move.
//
// chooseMove({ fen, moves, legalMoves, clock, position }, level, search, random) resolves with
// { move, score, pv } or with null when a search resolved with null (stopped or superseded):
//   fen, moves    the position: a FEN and the coordinate moves played from it (the game's start
//                 position and all its moves, so that the engine sees repetitions)
//   position      optional: the FEN of the position reached, to move in; the choosing levels need
//                 it to keep their king at home (see below)
//   legalMoves    the legal moves there in coordinate notation ("e2e4", "e7e8q"); not empty
//   clock         as above; needed at full strength, optional elsewhere
//   search(positionLine, goLine, { fen, moves })   async, the caller's engine: positionLine is
//                 "position fen F [moves ...]", the same position also given as { fen, moves };
//                 resolves with { bestmove, score, pv } from the search's last info line (score
//                 in centipawns for the side to move, a mate in n plies as 32000 - n, being mated
//                 as -32000 + n; bestmove null when there is no legal move) or with null
//   random        () => a number in [0, 1)
//   move          always one of legalMoves; it rejects with an Error if the engine answers
//                 anything else
//   score         the engine's score of the position after that move, for the side to move
//   pv            the line starting with that move, as far as the engine gave it
//
// With the page's EngineDriver and parseInfo (uci-lines.js), for example:
//   const search = async (positionLine, go, { fen, moves }) => {
//     let last = null;
//     const answer = await driver.search({ fen, moves, go, onInfo: (line) => { last = parseInfo(line) ?? last; } });
//     return answer && { bestmove: answer.move, score: last?.score ?? 0, pv: last?.pv ?? [] };
//   };
// A choosing level runs one search per legal move, one after the other; a newer wish of the
// page (a take-back, analysis) supersedes the running one, and the choice then resolves null.
//
// A level with a moveMs and no temperature plays the engine's own move, the engine told to play
// 30 moves in 30 * moveMs + 1 ms (`go wtime 31 btime 31 movestogo 30` for 1 ms), with moveMs cut
// to a thirtieth of the time left on the game's clock. The engine finishes depth 1 and then
// stops at its next time check, every 4096 nodes, so its shortest search is about 4096 nodes
// (depth 3 to 4) on every machine alike.
// A level with a temperature searches each legal move that way, for its moveMs, and plays move m
// with a probability proportional to exp(-loss(m) / temperature), loss(m) being how much worse
// than the best move the search finds it (a mate as the engine scores it, beyond any material:
// no level misses a mate that its search sees, nor walks into one it sees). A
// move losing maxLoss or more is never played (the best move loses nothing, so one is always
// left): the middle levels do not throw away a queen at random, only the lowest one does, rarely.
// A weak player errs by missing what the pieces threaten, not by moving at random: a short search
// scores many aimless moves about alike, and among them the king's steps, which a player does not
// make without a reason. So with the queens on the board a king move that is neither castling nor
// out of check counts KING_WALK_LOSS more than its search says (then the least loss counts as 0).
// With under HURRY_MS left it plays the engine's 1 ms move instead, not to lose on time.

import { Chess } from 'chess.js';

// A level's own clock is stated as this many moves in this many times the move's time.
const MOVES_TO_GO = 30;
// Scoring every move takes some dozens of short searches: too many with less time than this left.
const HURRY_MS = 2000;
const QUICK = { moveMs: 1 };
// What a choosing level counts a king's step without a reason as losing, in centipawns, on top of
// what its search says: about a minor piece.
export const KING_WALK_LOSS = 300;

// rating and ratingError from the calibration table (bench/calibrate-levels.mjs, README: Levels):
// Stockfish's UCI_Elo scale at 10+0.1, with the times scaled to the page's WebAssembly engine.
const LEVEL_TABLE = [
  { moveMs: 1, temperature: 110, maxLoss: Infinity, rating: 477, ratingError: 63,
    description: 'Plays almost any sensible-looking move, often a poor one, and now and then leaves a piece, even its queen, to be taken. For a first game.' },
  { moveMs: 1, temperature: 70, maxLoss: 500, rating: 818, ratingError: 54,
    description: 'Often misses the best move and sometimes loses a piece, but never a rook or its queen by chance.' },
  { moveMs: 1, temperature: 50, maxLoss: 300, rating: 1005, ratingError: 48,
    description: 'Plays sensibly but makes a small mistake in many moves; it loses a piece only when it does not see the threat.' },
  { moveMs: 1, temperature: 25, maxLoss: 200, rating: 1122, ratingError: 38,
    description: 'Mostly finds a good move; its mistakes cost a pawn or two.' },
  { moveMs: 1, rating: 1392, ratingError: 31,
    description: 'The engine\'s own move at its shortest thought, about 4000 positions: it sees three to four moves ahead.' },
  { moveMs: 4, rating: 1490, ratingError: 25,
    description: 'The engine thinking 4 milliseconds a move.' },
  { moveMs: 25, rating: 1644, ratingError: 26,
    description: 'The engine thinking 25 milliseconds a move.' },
  { moveMs: null, rating: 1742, ratingError: 26,
    description: 'Full strength: the engine uses the game\'s clock as it likes.' },
];

function strengthText(rating, error) {
  if (rating == null) return 'not measured yet';
  return `about ${Math.round(rating / 10) * 10} ± ${Math.round(error / 10) * 10}`;
}

export const LEVELS = Object.freeze(LEVEL_TABLE.map((entry, index) => Object.freeze({
  id: index + 1,
  name: `Level ${index + 1}`,
  description: entry.description,
  strength: strengthText(entry.rating, entry.ratingError),
  rating: entry.rating,
  ratingError: entry.ratingError,
  moveMs: entry.moveMs,
  temperature: entry.temperature ?? null,
  maxLoss: entry.maxLoss ?? null,
})));

export const FULL_STRENGTH = LEVELS.length;

export function levelById(id) {
  return LEVELS.find((level) => level.id === Number(id));
}

export function playerName(engineName, level) {
  return `${engineName}, level ${level.id}`;
}

export function clockGo(clock) {
  const ms = (value) => Math.max(1, Math.floor(value));
  const increment = (value) => Math.max(0, Math.floor(value ?? 0));
  return `go wtime ${ms(clock.wtime)} btime ${ms(clock.btime)} winc ${increment(clock.winc)} binc ${increment(clock.binc)}`;
}

// The go command of the level's own search for the side `turn` ('w' or 'b') to move: the real
// clock at full strength, else the level's move time, cut to a thirtieth of the time left.
export function levelGo(level, clock, turn) {
  if (level.moveMs === null) {
    if (!clock) throw new Error('full strength needs the game\'s clock');
    return clockGo(clock);
  }
  let ms = level.moveMs;
  if (clock) ms = Math.min(ms, Math.floor((turn === 'w' ? clock.wtime : clock.btime) / MOVES_TO_GO));
  const total = MOVES_TO_GO * Math.max(0, ms) + 1;
  return `go wtime ${total} btime ${total} movestogo ${MOVES_TO_GO}`;
}

function positionLine(fen, moves) {
  return `position fen ${fen}${moves.length ? ` moves ${moves.join(' ')}` : ''}`;
}

function sideToMove(fen, moves) {
  const white = fen.split(/\s+/)[1] !== 'b';
  return white === (moves.length % 2 === 0) ? 'w' : 'b';
}

// The chance of each candidate of { loss } under a level; exported for the tests.
export function moveWeights(candidates, level) {
  const weights = candidates.map((c) => (c.loss < level.maxLoss ? Math.exp(-c.loss / level.temperature) : 0));
  const total = weights.reduce((sum, w) => sum + w, 0);
  return weights.map((w) => w / total);
}

// The legal moves of `position` that walk the king for no reason: not castling, not out of check,
// with a queen still on the board.
export function kingWalks(position) {
  const board = new Chess(position);
  if (board.inCheck() || !/q/i.test(position.split(' ')[0])) return new Set();
  return new Set(board.moves({ verbose: true })
    .filter((move) => move.piece === 'k' && !move.flags.includes('k') && !move.flags.includes('q')).map((move) => move.lan));
}

export async function chooseMove({ fen, moves = [], legalMoves, clock, position }, level, search, random = Math.random) {
  if (!legalMoves?.length) throw new Error('there is no legal move to choose');
  const turn = sideToMove(fen, moves);
  const hurried = clock && (turn === 'w' ? clock.wtime : clock.btime) < HURRY_MS;
  if (level.temperature === null || hurried) {
    const go = levelGo(level.temperature === null ? level : QUICK, clock, turn);
    const answer = await search(positionLine(fen, moves), go, { fen, moves });
    if (!answer) return null;
    if (!legalMoves.includes(answer.bestmove)) throw new Error(`the engine answered ${answer.bestmove ?? 'no move'}, which is not a legal move here`);
    return { move: answer.bestmove, score: answer.score, pv: answer.pv?.[0] === answer.bestmove ? answer.pv : [answer.bestmove] };
  }

  const go = levelGo(level, clock, turn);
  const candidates = [];
  for (const move of legalMoves) {
    const after = [...moves, move];
    const answer = await search(positionLine(fen, after), go, { fen, moves: after });
    if (!answer) return null;
    // The search speaks for the opponent, who moves next.
    candidates.push({ move, score: -answer.score, pv: [move, ...(answer.pv ?? [])] });
  }
  // Unclamped, so that far ahead a level still tells winning more from winning less and finishes
  // the game rather than wandering.
  const best = Math.max(...candidates.map((c) => c.score));
  const walks = position ? kingWalks(position) : new Set();
  for (const c of candidates) c.loss = best - c.score + (walks.has(c.move) ? KING_WALK_LOSS : 0);
  const least = Math.min(...candidates.map((c) => c.loss));
  for (const c of candidates) c.loss -= least;
  const weights = moveWeights(candidates, level);
  let r = random();
  let chosen = candidates.findLast((_, i) => weights[i] > 0);
  for (let i = 0; i < candidates.length; i++) {
    if (r < weights[i]) {
      chosen = candidates[i];
      break;
    }
    r -= weights[i];
  }
  return { move: chosen.move, score: chosen.score, pv: chosen.pv };
}

// mulberry32: small, fast and good enough to make games repeatable.
export function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
