// A game against the engine, kept on the record's main line: colours, clock, phase and one
// outcome. A game is whole as soon as it is built: its phase, outcome and clocks never wait for
// the engine, only the engine's own turn does. An answer the engine worked on is stale once the
// record's version has moved on. Each side's first move is untimed; from its second move on a
// side's clock runs.
import { GameClock, pgnClock } from './clock.js';
import { COLOR_NAME, OTHER, canMate } from '../chess/rules.js';
import { opponentMove } from './opponent.js';
import { moveFromUci, parseInfo } from '../chess/uci.js';
import { Chess } from 'chess.js';

const winning = (color) => (color === 'w' ? '1-0' : '0-1');
// A draw offer is taken only past the opening: the game's position at this move number or later.
export const DRAW_FROM_MOVE = 20;

export class Game {
  phase = 'playing';  // then 'over'
  outcome = null;     // { result, reason, text, termination } once it is over
  thinking = false;   // the engine is searching its move
  takingBack = false;
  lastScore = null;   // the engine's last score of the game, in centipawns from its own side

  // `onMove(node)`: a move was added to the game or taken back (node: the game's new last
  // node); `onChange()`: anything else to draw; `onTick()`: the clocks to draw; `panel`:
  // { clear(), info(line, fen) } shows the engine's search.
  // `level`: one of levels.js's LEVELS; `showThinking()`: the person's choice for the levels
  // below full strength.
  // `book`: the engine plays the opening book's moves while the game stands on a named line;
  // `seed`: the game's seed for the engine's random choices (opponent.js gameSeed), or null.
  constructor({ line, humanColor, timeControl, level, driver, onMove, onChange, onTick, panel, showThinking, book = false, seed = null }) {
    Object.assign(this, { line, humanColor, timeControl, level, driver, onMove, onChange, panel, showThinking, book, seed });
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

  #thinkingOnPanel = null;
  #lastThinking = null;  // the last line of the engine's thinking, { text, fen }, shown or not

  #think(text, fen) {
    this.#lastThinking = { text, fen };
    this.#thinkingOnPanel = this.thinkingShown;
    if (this.#thinkingOnPanel) this.panel.info(text, fen);
  }

  // Puts the panel in line with thinkingShown: cleared when hidden, the last line when shown.
  refreshThinking() {
    const shown = this.thinkingShown;
    if (shown === this.#thinkingOnPanel) return;
    this.#thinkingOnPanel = shown;
    this.panel.clear();
    if (shown && this.#lastThinking) this.panel.info(this.#lastThinking.text, this.#lastThinking.fen);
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
    if (end) this.#finish({ ...end, termination: 'normal' });
    else if (this.turn === this.engineColor) this.#engineTurn();
  }

  // The person's move at the end of the game; null when it is not theirs to make now. The
  // clock is asked first: a move made after the flag fell never enters the record.
  humanMove(move) {
    if (!this.humanToMove || this.clock.expired(this.humanColor)) return null;
    const node = this.line.play(this.last, move);
    if (!node) return null;
    this.#timed(node, this.humanColor);
    this.onMove(node);
    if (node.end) this.#finish({ ...node.end, termination: 'normal' });
    else this.#engineTurn();
    return node;
  }

  // `node`, just made by `color`, stops its clock; the times after it are kept with it, for a
  // take back to this position.
  #timed(node, color) {
    this.clock.moveMade(color);
    node.times = { w: this.clock.timeLeft('w'), b: this.clock.timeLeft('b') };
    // The mover's clock after the move, in the PGN after it.
    node.comment = `[%clk ${pgnClock(this.clock.timeLeft(color))}]`;
  }

  hasMoved(color) {
    return this.line.mainline().some((node) => node.color === color);
  }

  // A side's clock runs only once it has made its first move of the game.
  #startClock(color) {
    if (this.hasMoved(color)) this.clock.start(color);
    else this.clock.stop();
  }

  #clockNow() {
    const inc = this.clock.incrementMs;
    return { wtime: this.clock.timeLeft('w'), btime: this.clock.timeLeft('b'), winc: inc, binc: inc };
  }

  async #engineTurn() {
    const version = this.line.version;
    const stale = () => version !== this.line.version || this.phase !== 'playing';
    const before = this.last;
    this.thinking = true;
    this.panel.clear();
    this.onChange();
    await this.ready;
    if (stale()) return;
    const answer = await opponentMove({
      driver: this.driver, level: this.level, fen: this.line.startFen, firstMove: !this.hasMoved(this.engineColor),
      moves: this.line.pathTo(before).map((node) => node.uci), before: before.fen,
      clock: () => this.#clockNow(), book: this.book, seed: this.seed,
      // The engine's clock starts as its go is sent, with the times of that moment.
      onGo: () => this.#startClock(this.engineColor),
      onInfo: (text) => {
        this.lastScore = parseInfo(text)?.score ?? this.lastScore;
        this.#think(text, before.fen);
      },
    });
    if (stale()) return;
    if (Number.isFinite(answer?.score)) this.lastScore = answer.score;
    this.thinking = false;
    if (!answer) return this.onChange();  // the engine failed: abandon() ends the game
    if (answer.refused) {
      return this.#finish({ result: '*', reason: 'engine-refused', termination: 'abandoned',
        text: `The game cannot go on: the engine refused this position (it said "${answer.refused}")` });
    }
    if (this.clock.expired(this.engineColor)) return;
    const node = answer.move && this.line.play(before, moveFromUci(answer.move));
    if (!node) {
      const sent = answer.invalid ?? `the engine sent ${answer.move ?? 'no move'}, which is not a legal move here`;
      return this.#finish({
        result: winning(this.humanColor), reason: 'illegal-engine-move', termination: 'rules infraction',
        text: `${sent[0].toUpperCase()}${sent.slice(1)}, so the game ends: ${COLOR_NAME[this.humanColor]} wins`,
      });
    }
    this.#timed(node, this.engineColor);
    this.onMove(node);
    if (node.end) return this.#finish({ ...node.end, termination: 'normal' });
    this.#startClock(this.humanColor);
    this.onChange();
  }

  // The flag fell in the game's last position, the one on the board when the time ran out.
  #flagFall(color) {
    const winner = OTHER[color];
    const text = canMate(new Chess(this.last.fen), winner)
      ? `${COLOR_NAME[winner]} wins on time`
      : `Draw: ${COLOR_NAME[color]}'s time ran out, but ${COLOR_NAME[winner]} cannot mate`;
    this.#finish({ result: text.startsWith('Draw') ? '1/2-1/2' : winning(winner), reason: 'time', termination: 'time forfeit', text });
  }

  resign() {
    if (this.phase !== 'playing') return;
    const winner = this.engineColor;
    this.#finish({ result: winning(winner), reason: 'resignation', termination: 'normal',
      text: `${COLOR_NAME[winner]} wins: ${COLOR_NAME[this.humanColor]} resigned` });
  }

  get canAbort() {
    return this.phase === 'playing' && !this.takingBack && !(this.hasMoved('w') && this.hasMoved('b'));
  }

  // Before both sides have moved a game can be called off, with no result.
  abort() {
    if (this.canAbort) this.#finish({ result: '*', reason: 'aborted', termination: 'abandoned', text: 'Game aborted' });
  }

  // The page answers a draw offer for the engine: accepted from move DRAW_FROM_MOVE on, when the
  // engine's last score of the game is below zero for it. Returns the answer in words, or null.
  offerDraw() {
    if (this.phase !== 'playing') return null;
    if (Number(this.last.fen.split(' ')[5]) < DRAW_FROM_MOVE) {
      return `Quellark declines the draw: it is too early in the game (it considers a draw from move ${DRAW_FROM_MOVE} on).`;
    }
    if (this.lastScore === null) return 'Quellark declines the draw: it has not judged this game yet.';
    if (this.lastScore >= 0) {
      const score = (this.lastScore / 100).toFixed(2);
      return `Quellark declines the draw: it does not stand worse (${this.lastScore > 0 ? '+' : ''}${score} for it).`;
    }
    this.#finish({ result: '1/2-1/2', reason: 'agreement', termination: 'normal', text: 'Draw agreed: Quellark accepted your offer' });
    return null;
  }

  // The engine stopped working: the game cannot go on.
  abandon(text) {
    if (this.phase === 'playing') this.#finish({ result: '*', reason: 'engine-failure', termination: 'abandoned', text });
  }

  // The game leaves the page (another one takes its place): its clock and engine stop, and its
  // record stays as it is.
  dispose() {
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
