// The engine's move in a game, at the game's level: at full strength one search on the game's
// clock, below it the level's own searches (levels.js). Either way the engine's clock starts as
// the first go is sent.
import { Chess } from 'chess.js';
import { FULL_STRENGTH, chooseMove, clockGo } from './levels.js';
import { parseInfo } from './uci.js';

// `clock()`: { wtime, btime, winc, binc } as the clocks stand; `onGo()`: the first go is being
// sent; `onInfo(line)`: the lines of a search of the position itself (not those of the searches
// that score each move at the lowest levels). Resolves with { move } (and below full strength
// its score), { refused } (the engine refused the position), { invalid } (the engine's answer was no legal
// move; says what it was) or null (superseded, or the engine failed).
export async function opponentMove({ driver, level, fen, moves, before, clock, onGo, onInfo }) {
  let started = false;
  const go = (line) => () => {
    if (!started) {
      started = true;
      onGo();
    }
    return line;
  };
  if (level.id === FULL_STRENGTH) {
    return driver.search({ fen, moves, go: () => go(clockGo(clock()))(), onInfo });
  }
  let refused = null;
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
    if (answer?.refused) refused = answer.refused;
    if (!answer || refused) return null;
    return { bestmove: answer.move, score: last?.score ?? 0, pv: last?.pv ?? [] };
  };
  const legalMoves = new Chess(before).moves({ verbose: true }).map((move) => move.lan);
  try {
    const chosen = await chooseMove({ fen, moves, legalMoves, clock: clock() }, level, search);
    if (refused) return { refused };
    return chosen && { move: chosen.move, score: chosen.score };
  } catch (error) {
    return { invalid: error.message };
  }
}
