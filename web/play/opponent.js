// The engine's move in a game, at the game's level: a move of the opening book while the game
// stands on a named line, else at full strength one search on the game's clock, below it the
// level's own searches (levels.js). Either way the engine's clock starts as the first go is sent
// (at a book move, as the move is chosen).
import { Chess } from 'chess.js';
import { FULL_STRENGTH, chooseMove, clockGo, seededRandom } from '../chess/levels.js';
import { chooseBookMove } from '../chess/openings.js';
import { parseInfo } from '../chess/uci.js';

// A game's seed, from its GameId tag (or, for a record without one, from all its tags), so that
// the same record makes the same choices again: after a reload, or a take back and the same move.
export function gameSeed(headers) {
  const text = headers.GameId ?? JSON.stringify(headers);
  let h = 0x811c9dc5;
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), 0x01000193);
  return h >>> 0;
}

// A new game's GameId: 8 letters and digits.
export function newGameId() {
  const letters = 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789';
  return Array.from(crypto.getRandomValues(new Uint8Array(8)), (n) => letters[n % letters.length]).join('');
}

// The random choices of the engine's move at `ply` of the game seeded `seed`: one stream a move,
// so that a move's choice does not depend on how many numbers the moves before it drew.
export const moveRandom = (seed, ply) => seededRandom((seed ^ Math.imul(ply + 1, 0x9e3779b1)) >>> 0);

// The engine's first move of a game is untimed, and no clock runs while it thinks: at full
// strength it gets the budget of a one-minute clock (under two seconds) rather than the game's,
// which at a long clock would leave the page looking frozen for half a minute.
const FIRST_MOVE_CLOCK_MS = 60_000;

// `clock()`: { wtime, btime, winc, binc } as the clocks stand; `firstMove`: the engine has not
// moved yet in this game; `onGo()`: the first go is being sent; `onInfo(line)`: the lines of a
// search of the position itself, and at the levels that score each move one line for the move
// chosen (its score and line, with the depth, nodes and time of those searches). Resolves with { move } (and below full strength
// its score), { refused } (the engine refused the position), { invalid } (the engine's answer was no legal
// move; says what it was) or null (superseded, or the engine failed); a book move as { move, book }.
// `book`: the opening book is played; `seed`: the game's seed (gameSeed), or null for choices
// that do not repeat.
export async function opponentMove({ driver, level, fen, moves, before, clock, firstMove = false, onGo, onInfo, book = false, seed = null }) {
  const random = seed === null ? Math.random : moveRandom(seed, moves.length);
  const named = book ? chooseBookMove(before, random) : null;
  if (named) {
    onGo();
    return { move: named, book: true };
  }
  let started = false;
  const go = (line) => () => {
    if (!started) {
      started = true;
      onGo();
    }
    return line;
  };
  if (level.id === FULL_STRENGTH) {
    const short = (now) => ({ wtime: Math.min(now.wtime, FIRST_MOVE_CLOCK_MS), btime: Math.min(now.btime, FIRST_MOVE_CLOCK_MS), winc: 0, binc: 0 });
    return driver.search({ fen, moves, go: () => go(clockGo(firstMove ? short(clock()) : clock()))(), onInfo });
  }
  let refused = null;
  const scored = new Map();  // candidate move -> the depth its search reached from here
  let nodes = 0, time = 0;
  const search = async (positionLine, goLine, at) => {
    let last = null;
    const answer = await driver.search({
      fen: at.fen,
      moves: at.moves,
      go: go(goLine),
      onInfo: (line) => {
        last = parseInfo(line) ?? last;
        if (level.temperature === null) onInfo(line);
      },
    });
    nodes += last?.nodes ?? 0;
    time += last?.time ?? 0;
    if (last && at.moves.length > moves.length) scored.set(at.moves.at(-1), last.depth + 1);
    if (answer?.refused) refused = answer.refused;
    if (!answer || refused) return null;
    return { bestmove: answer.move, score: last?.score ?? 0, pv: last?.pv ?? [] };
  };
  const legalMoves = new Chess(before).moves({ verbose: true }).map((move) => move.lan);
  try {
    const chosen = await chooseMove({ fen, moves, legalMoves, clock: clock(), position: before }, level, search, random);
    if (refused) return { refused };
    if (chosen && scored.has(chosen.move)) {
      onInfo(`info depth ${scored.get(chosen.move)} time ${time} nodes ${nodes} score cp ${chosen.score} pv ${chosen.pv.join(' ')}`);
    }
    return chosen && { move: chosen.move, score: chosen.score };
  } catch (error) {
    return { invalid: error.message };
  }
}
