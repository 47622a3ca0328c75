// The engine's move in a game, at the game's level: at full strength one search on the game's
// clock, below it the level's own searches (levels.js). Either way the engine's clock starts as
// the first go is sent.
import { Chess } from 'chess.js';
import { FULL_STRENGTH, chooseMove, clockGo } from '../chess/levels.js';
import { parseInfo } from '../chess/uci.js';

// The engine's first move of a game is untimed, and no clock runs while it thinks: at full
// strength it gets the budget of a one-minute clock (under two seconds) rather than the game's,
// which at a long clock would leave the page looking frozen for half a minute.
const FIRST_MOVE_CLOCK_MS = 60_000;

// `clock()`: { wtime, btime, winc, binc } as the clocks stand; `firstMove`: the engine has not
// moved yet in this game; `onGo()`: the first go is being sent; `onInfo(line)`: the lines of a
// search of the position itself, and at the levels that score each move one line for the move
// chosen (its score and line, with the depth, nodes and time of those searches). Resolves with { move } (and below full strength
// its score), { refused } (the engine refused the position), { invalid } (the engine's answer was no legal
// move; says what it was) or null (superseded, or the engine failed).
export async function opponentMove({ driver, level, fen, moves, before, clock, firstMove = false, onGo, onInfo }) {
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
    const chosen = await chooseMove({ fen, moves, legalMoves, clock: clock(), position: before }, level, search);
    if (refused) return { refused };
    if (chosen && scored.has(chosen.move)) {
      onInfo(`info depth ${scored.get(chosen.move)} time ${time} nodes ${nodes} score cp ${chosen.score} pv ${chosen.pv.join(' ')}`);
    }
    return chosen && { move: chosen.move, score: chosen.score };
  } catch (error) {
    return { invalid: error.message };
  }
}
