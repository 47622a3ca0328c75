// A game against the engine, kept on the record's main line: colours, clock, phase and one
// outcome. A game is whole as soon as it is built: its phase, outcome and clocks never wait for
// the engine, only the engine's own turn does. An answer the engine worked on is stale once the
// record's version has moved on. Each side's first move is untimed; from its second move on a
// side's clock runs.
import { GameClock } from './clock.js';
import { OTHER } from '../chess/rules.js';
import { opponentMove } from './opponent.js';
import { moveFromUci, parseInfo } from '../chess/uci.js';
import { ThinkingShown } from './thinking.js';
import { TurnSeats } from './engine-seat.js';
import {
  aborted, byRules, drawAnswer, engineFailure, engineRefused, illegalEngineMove, resignation, timeOut,
} from './endings.js';

export class Game {
  phase = 'playing';  // then 'over'
  outcome = null;     // { result, reason, text, termination } once it is over
  thinking = false;   // the engine is searching its move
  waitingForSeat = false;  // on the engine's turn, until this tab has the engine's seat
  takingBack = false;
  lastScore = null;   // the engine's last score of the game, in centipawns from its own side
  #shown;

  // `onMove(node)`: a move was added to the game or taken back (node: the game's new last
  // node); `onChange()`: anything else to draw; `onTick()`: the clocks to draw; `panel`:
  // { clear(), info(line, fen) } shows the engine's search.
  // `level`: one of levels.js's LEVELS; `showThinking()`: the person's choice for the levels
  // below full strength; `takeSeat(turn)`: resolves with engine-seat.js's seat for an engine turn.
  // `book`: the engine plays the opening book's moves while the game stands on a named line;
  // `seed`: the game's seed for the engine's random choices (opponent.js gameSeed), or null.
  constructor({
    line, humanColor, timeControl, level, driver, onMove, onChange, onTick, panel, showThinking,
    takeSeat = async () => ({ onYield: null, release() {} }), book = false, seed = null,
  }) {
    Object.assign(this, { line, humanColor, timeControl, level, driver, onMove, onChange, panel, showThinking, book, seed });
    this.#shown = new ThinkingShown(panel);
    this.seats = new TurnSeats(takeSeat);
    this.engineColor = OTHER[humanColor];
    this.clock = new GameClock({ ...timeControl, onFlag: (color) => this.#flagFall(color), onTick });
    this.line.root.times ??= { ...this.clock.remaining };
    // The engine hears of the new game once it runs; its first turn waits for that.
    this.ready = driver.newGame();
  }

  get last() { return this.line.lastOf(this.line.root); }
  get turn() { return this.last.fen.split(' ')[1]; }
  get humanToMove() { return this.phase === 'playing' && this.turn === this.humanColor && !this.takingBack; }

  // During play the engine's thinking, which names the person's best reply, shows only when the
  // person asks for it (`showThinking()`), at every level; after the game it shows.
  get thinkingShown() {
    return this.phase !== 'playing' || this.showThinking();
  }

  // Puts the panel in line with thinkingShown: cleared when hidden, the last line when shown.
  refreshThinking() {
    this.#shown.refresh(this.thinkingShown);
  }

  // A stored game goes on as it stood: its clocks and their times after each move, its outcome,
  // or the engine's move asked for. `times`: { w, b } or null for the root and each move of the
  // main line.
  resume({ remaining, outcome, times = [] }) {
    this.clock.remaining = { ...remaining };
    [this.line.root, ...this.line.mainline()].forEach((node, index) => { if (times[index]) node.times = times[index]; });
    if (outcome) {
      this.phase = 'over';
      this.outcome = outcome;
    } else if (this.turn === this.engineColor) {
      this.#engineTurn();
    } else {
      this.#startClock(this.humanColor);
    }
    this.onChange();
  }

  start() {
    const end = this.line.root.end;
    if (end) this.#finish(byRules(end));
    else if (this.turn === this.engineColor) this.#engineTurn();
  }

  // The person's move at the end of the game; null when it is not theirs to make now. The
  // clock is asked first: a move made after the flag fell never enters the record.
  humanMove(move) {
    if (!this.humanToMove || this.clock.expired(this.humanColor)) return null;
    const node = this.line.play(this.last, move);
    if (!node) return null;
    this.seats.moveOn();
    this.#timed(node, this.humanColor);
    this.onMove(node);
    if (node.end) this.#finish(byRules(node.end));
    else this.#engineTurn();
    return node;
  }

  // `node`, just made by `color`, stops its clock; the times after it are kept with it, for a
  // take back to this position.
  #timed(node, color) {
    this.clock.moveMade(color);
    node.times = { w: this.clock.timeLeft('w'), b: this.clock.timeLeft('b') };
    // The mover's clock after the move, to the second, in the PGN after it.
    node.clock = Math.floor(this.clock.timeLeft(color) / 1000) * 1000;
  }

  hasMoved(color) {
    return this.line.mainline().some((node) => node.color === color);
  }

  // A side's clock runs only once it has made its first move of the game.
  #startClock(color) {
    if (this.hasMoved(color)) this.clock.start(color);
    else this.clock.stop();
  }

  // The engine's turn. This tab takes the turn's seat first (engine-seat.js), so that one tab of
  // the page searches it; the seat of a move made is kept until the game moves on, the seat of a
  // search given up meanwhile is asked for again.
  async #engineTurn() {
    const version = this.line.version;
    const stale = () => version !== this.line.version || this.phase !== 'playing';
    this.thinking = true;
    this.panel.clear();
    this.onChange();
    await this.ready;
    if (stale()) return;
    this.waitingForSeat = true;
    this.onChange();
    const sat = await this.seats.sit(`${this.line.startFen} ${this.line.pathTo(this.last).map((node) => node.uci).join(' ')}`,
      () => this.driver.stop());
    this.waitingForSeat = false;
    const moved = !stale() && await this.#engineMove(stale, sat.yielded);
    this.seats.stand(sat, moved && this.phase !== 'gone');
    if (sat.yielded() && !stale() && this.turn === this.engineColor) this.#engineTurn();
  }

  async #engineMove(stale, yielded) {
    const before = this.last;
    this.onChange();
    const answer = await opponentMove({
      driver: this.driver, level: this.level, fen: this.line.startFen, firstMove: !this.hasMoved(this.engineColor),
      moves: this.line.pathTo(before).map((node) => node.uci), before: before.fen,
      clock: () => ({ wtime: this.clock.timeLeft('w'), btime: this.clock.timeLeft('b'), winc: this.clock.incrementMs, binc: this.clock.incrementMs }),
      book: this.book, seed: this.seed,
      // The engine's clock starts as its go is sent, with the times of that moment.
      onGo: () => this.#startClock(this.engineColor),
      onInfo: (text) => {
        this.lastScore = parseInfo(text)?.score ?? this.lastScore;
        this.#shown.show(text, before.fen, this.thinkingShown);
      },
    });
    // A search stopped as the seat was given up is asked for again, once the seat is back.
    if (stale() || (!answer && yielded())) return false;
    if (Number.isFinite(answer?.score)) this.lastScore = answer.score;
    this.thinking = false;
    if (!answer) return this.onChange(), false;  // the engine failed: abandon() ends the game
    if (answer.refused) return this.#finish(engineRefused(answer.refused)), false;
    if (this.clock.expired(this.engineColor)) return false;
    const node = answer.move && this.line.play(before, moveFromUci(answer.move));
    if (!node) {
      const sent = answer.invalid ?? `the engine sent ${answer.move ?? 'no move'}, which is not a legal move here`;
      return this.#finish(illegalEngineMove(sent, this.humanColor)), false;
    }
    this.#timed(node, this.engineColor);
    this.onMove(node);
    if (node.end) this.#finish(byRules(node.end));
    else this.#startClock(this.humanColor);
    this.onChange();
    return true;
  }

  // The flag fell in the game's last position, the one on the board when the time ran out.
  #flagFall(color) {
    this.#finish(timeOut(this.last.fen, color));
  }

  resign() {
    if (this.phase === 'playing') this.#finish(resignation(this.humanColor));
  }

  get canAbort() {
    return this.phase === 'playing' && !this.takingBack && !(this.hasMoved('w') && this.hasMoved('b'));
  }

  // Before both sides have moved a game can be called off, with no result.
  abort() {
    if (this.canAbort) this.#finish(aborted());
  }

  // The page answers a draw offer for the engine (endings.js's drawAnswer); returns the refusal
  // in words, or null when it was accepted.
  offerDraw() {
    if (this.phase !== 'playing') return null;
    const answer = drawAnswer(this.last.fen, this.lastScore);
    if (answer.outcome) this.#finish(answer.outcome);
    return answer.refusal ?? null;
  }

  // The engine stopped working: the game cannot go on.
  abandon(text) {
    if (this.phase === 'playing') this.#finish(engineFailure(text));
  }

  // The game leaves the page (another one takes its place): its clock and engine stop, and its
  // record stays as it is.
  dispose() {
    this.seats.moveOn();
    this.clock.stop();
    this.line.onChange = () => {};
    if (this.phase === 'playing') {
      this.phase = 'gone';
      this.line.touch();
      if (this.thinking || this.takingBack) this.driver.stop();
    }
  }

  #finish(outcome) {
    this.phase = 'over';
    this.outcome = outcome;
    const last = this.last;
    last.comment = last.comment ? `${last.comment} ${outcome.text}` : outcome.text;
    this.clock.stop();
    this.refreshThinking();
    if (this.thinking || this.takingBack) {
      this.thinking = this.takingBack = false;
      this.driver.stop();
    }
    this.line.touch();
    this.onChange();
  }

  // The plies a take back removes: the person's last move and the engine's answer if it came.
  #takeBackPlies() {
    if (this.phase !== 'playing' || this.takingBack) return 0;
    const moves = this.line.mainline();
    const plies = this.turn === this.humanColor ? 2 : 1;
    return moves.length >= plies && moves[moves.length - plies].color === this.humanColor ? plies : 0;
  }

  get canTakeBack() { return this.#takeBackPlies() > 0; }

  // A thinking engine is stopped first; its answer is stale by then. The clocks go back to the
  // times they had in the position taken back to.
  async takeBack() {
    const plies = this.#takeBackPlies();
    if (!plies) return;
    this.seats.moveOn();
    this.takingBack = true;
    this.clock.stop();
    this.line.touch();
    const version = this.line.version;
    this.onChange();
    await this.driver.stop();
    if (version !== this.line.version) return;  // the game ended or left meanwhile
    this.takingBack = this.thinking = false;
    const moves = this.line.mainline();
    const first = moves[moves.length - plies];
    const node = first.parent;
    if (node.times) this.clock.remaining = { ...node.times };
    this.line.cut(first);
    this.onMove(node);
    this.#startClock(this.humanColor);
    this.onChange();
  }
}
