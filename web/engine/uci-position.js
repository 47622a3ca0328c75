// The position the engine holds, followed from the position lines it is sent and read the way it
// reads them: a position it refuses (a FEN it cannot take, an illegal move) leaves the last one.
import { Chess } from 'chess.js';
import { START_FEN, readFen } from '../chess/rules.js';

export class EnginePosition {
  fen = START_FEN;
  moves = [];

  // `words`: the words of a position line, "position" first.
  read(words) {
    let fen = START_FEN;
    // The word after "startpos" (or whatever stands there) decides whether moves follow.
    let next = 2;
    if (words[1] === 'fen') {
      next = words.indexOf('moves');
      if (next < 0) next = words.length;
      const read = readFen(words.slice(2, next).join(' '));
      if (read.problem) return;
      fen = read.fen;
    }
    const moves = words[next] === 'moves' ? words.slice(next + 1) : [];
    if (!this.#play(fen, moves)) return;
    this.fen = fen;
    this.moves = moves;
  }

  // The position reached: its FEN and its legal moves in coordinate notation ("e2e4", "e7e8q").
  reached() {
    const board = this.#play(this.fen, this.moves);
    return { fen: board.fen(), legalMoves: board.moves({ verbose: true }).map((move) => move.lan) };
  }

  // The position after `moves`, or null when one of them is not legal.
  #play(fen, moves) {
    const chess = new Chess(fen, { skipValidation: true });
    for (const word of moves) {
      const move = chess.moves({ verbose: true }).find((legal) => legal.lan === word);
      if (!move) return null;
      chess.move(move);
    }
    return chess;
  }
}
