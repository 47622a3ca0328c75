// The game as the store keeps it: { pgn, game }, with game null for a line that is no game
// against the engine, else { humanColor, timeControl: { baseMs, incrementMs }, level, book (the
// engine opens from the book; a game kept before that choice was made has none, and opens from
// it), remaining: { w, b }, outcome, times: the clocks after the root and each move of the main
// line }. Made from the controller by snapshot(), checked field by field by gameProblem() as it
// is read, and read back whole by readSaved(), which takes it only when its moves, result and
// outcome agree. No DOM, no storage.
import { levelById } from '../chess/levels.js';
import { RESULTS, readPgn } from '../chess/pgn.js';

// A read game's headers less those the page writes from the record itself (the start position
// and the result), which would otherwise stand twice.
export const ownHeaders = ({ SetUp, FEN, Result, ...headers }) => headers;

const isTime = (ms) => Number.isFinite(ms) && ms >= 0;
const isTimes = (times) => times && typeof times === 'object' && isTime(times.w) && isTime(times.b);
const isText = (text) => typeof text === 'string';

// What is wrong with a stored game record (its format aside), or null.
export function gameProblem(record) {
  if (record.format !== undefined && !isTime(record.stamp)) return 'its stamp is not a time';
  if (!isText(record.pgn)) return 'it holds no game';
  const game = record.game;
  if (game === null) return null;
  if (!game || typeof game !== 'object') return 'its game is not a game';
  if (!['w', 'b'].includes(game.humanColor)) return 'its colour is not w or b';
  if (!(game.timeControl?.baseMs > 0) || !Number.isFinite(game.timeControl.baseMs) || !isTime(game.timeControl.incrementMs)) {
    return 'its clock is not a clock';
  }
  if (!isTimes(game.remaining)) return 'its clock times are not times';
  if (!Number.isInteger(game.level)) return 'its level is not a number';
  if (game.book !== undefined && typeof game.book !== 'boolean') return 'its choice of openings is not true or false';
  const { outcome } = game;
  if (outcome !== null) {
    if (!outcome || !RESULTS.includes(outcome.result) || ![outcome.reason, outcome.text, outcome.termination].every(isText)) {
      return 'its outcome cannot be read';
    }
  }
  // Only a flag fall leaves a clock at nothing.
  if (outcome?.reason !== 'time' && (game.remaining.w === 0 || game.remaining.b === 0)) return 'a clock stands at 0:00 in a game not lost on time';
  if (game.times !== undefined && !(Array.isArray(game.times) && game.times.every((times) => times === null || isTimes(times)))) {
    return 'its times after each move are not times';
  }
  return null;
}

// What loading.js's restore() takes back: the record as PGN and the game's state beside it. A
// running clock counts from the start of its turn, so that one position of a game is saved as one
// record; `live` takes it as it stands now (the page goes away).
export function snapshot(ctrl, { live = false } = {}) {
  const { game } = ctrl;
  return {
    id: ctrl.gameId,
    pgn: ctrl.pgn(),
    game: game && {
      humanColor: game.humanColor, timeControl: game.timeControl, level: game.level.id, book: game.book,
      remaining: live ? { w: game.clock.timeLeft('w'), b: game.clock.timeLeft('b') } : { ...game.clock.remaining },
      outcome: game.outcome,
      times: [ctrl.line.root, ...ctrl.line.mainline()].map((node) => node.times ?? null),
    },
  };
}

// A saved game against the engine, as { game: { line, headers, humanColor, timeControl, level, book },
// resume: { remaining, outcome, times } }, or { problem } in a player's words.
export function readSaved(saved) {
  let read;
  try {
    read = readPgn(saved.pgn);
  } catch (error) {
    return { problem: error.message };
  }
  const level = levelById(saved.game.level);
  if (!level) return { problem: `it was played at a level this page does not have (${saved.game.level})` };
  const { humanColor, timeControl, remaining, outcome, times } = saved.game;
  const end = read.line.lastOf(read.line.root).end;
  const problem = end && !outcome ? `its last position ends the game (${end.text}) but it has no outcome`
    : end && outcome.result !== end.result ? `its outcome ${outcome.result} is not the ${end.result} of its last position`
      : read.result !== (outcome?.result ?? '*') ? `its result ${read.result} is not the ${outcome?.result ?? '*'} of its outcome`
        : null;
  if (problem) return { problem };
  // The page names a game's opening from its moves as the game goes on.
  const { ECO, Opening, ...headers } = ownHeaders(read.headers);
  const book = saved.game.book !== false;
  return { game: { line: read.line, headers, humanColor, timeControl, level, book }, resume: { remaining, outcome, times } };
}
