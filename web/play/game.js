// A game against the engine, kept on the record's main line: colours, clock, phase, one
// outcome, and a token that changes whenever an answer the engine is working on would no longer
// fit the game. Each side's first move is untimed; from its second move on a side's clock runs.
import { GameClock } from './clock.js';
import { COLOR_NAME, OTHER, canMate } from './rules.js';
import { FULL_STRENGTH } from './levels.js';
import { opponentMove } from './opponent.js';
import { moveFromUci, parseInfo } from './uci.js';
import { Chess } from 'chess.js';

const winning = (color) => (color === 'w' ? '1-0' : '0-1');

export class Game {
  phase = 'playing';  // then 'over'
  outcome = null;     // { result, reason, text, termination } once it is over
  token = 0;
  thinking = false;   // the engine is searching its move
  takingBack = false;
  lastScore = null;   // the engine's last score of the game, in centipawns from its own side

  // `onMove(node)`: a move was added to the game or taken back (node: the game's new last
  // node); `onChange()`: anything else to draw; `onTick()`: the clocks to draw; `panel`:
  // { clear(), info(line, fen) } shows the engine's search.
  // `level`: one of levels.js's LEVELS; `showThinking()`: the person's choice for the levels
  // below full strength.
  constructor({ line, humanColor, timeControl, level, driver, onMove, onChange, onTick, panel, showThinking }) {
    Object.assign(this, { line, humanColor, timeControl, level, driver, onMove, onChange, panel, showThinking });
    this.engineColor = OTHER[humanColor];
    this.clock = new GameClock({ ...timeControl, onFlag: (color) => this.#flagFall(color), onTick });
  }

  get last() { return this.line.lastOf(this.line.root); }
  get turn() { return this.last.fen.split(' ')[1]; }
  get humanToMove() { return this.phase === 'playing' && this.turn === this.humanColor && !this.takingBack; }

  // Below full strength the engine's line is shown only when the person asks for it
  // (`showThinking()`), and never at the levels that pick among scored moves.
  get thinkingShown() {
    if (this.level.temperature !== null) return false;
    return this.level.id === FULL_STRENGTH || this.showThinking();
  }

  // A stored game goes on as it stood: its clocks, its outcome, or the engine's move asked for.
  resume({ remaining, outcome }) {
    this.clock.remaining = { ...remaining };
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

  // The person's move at the end of the game; null when it is not theirs to make now.
  humanMove(move) {
    if (!this.humanToMove) return null;
    const node = this.line.play(this.last, move);
    if (!node) return null;
    if (!this.clock.moveMade(this.humanColor)) {
      // Made after the flag fell: the game ended before it.
      this.line.cut(node);
      return null;
    }
    this.onMove(node);
    if (node.end) this.#finish({ ...node.end, termination: 'normal' });
    else this.#engineTurn();
    return node;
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
    const token = this.token;
    const before = this.last;
    this.thinking = true;
    this.panel.clear();
    this.onChange();
    const answer = await opponentMove({
      driver: this.driver, level: this.level, fen: this.line.startFen,
      moves: this.line.pathTo(before).map((node) => node.uci), before: before.fen,
      clock: () => this.#clockNow(),
      // The engine's clock starts as its go is sent, with the times of that moment.
      onGo: () => this.#startClock(this.engineColor),
      onInfo: (text) => {
        this.lastScore = parseInfo(text)?.score ?? this.lastScore;
        if (this.thinkingShown) this.panel.info(text, before.fen);
      },
    });
    if (token === this.token && Number.isFinite(answer?.score)) this.lastScore = answer.score;
    if (token !== this.token) return;
    this.thinking = false;
    if (!answer) return this.onChange();  // the engine failed: abandon() ends the game
    if (answer.refused) {
      return this.#finish({ result: '*', reason: 'engine-refused', termination: 'abandoned',
        text: `The game cannot go on: the engine refused this position (it said "${answer.refused}")` });
    }
    if (!this.clock.moveMade(this.engineColor)) return;
    const node = answer.move && this.line.play(before, moveFromUci(answer.move));
    if (!node) {
      const sent = answer.invalid ?? `the engine sent ${answer.move ?? 'no move'}, which is not a legal move here`;
      return this.#finish({
        result: winning(this.humanColor), reason: 'illegal-engine-move', termination: 'rules infraction',
        text: `${sent[0].toUpperCase()}${sent.slice(1)}, so the game ends: ${COLOR_NAME[this.humanColor]} wins`,
      });
    }
    this.onMove(node);
    if (node.end) return this.#finish({ ...node.end, termination: 'normal' });
    this.#startClock(this.humanColor);
    this.onChange();
  }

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

  // The page answers a draw offer for the engine: accepted when the engine's last score does not
  // judge its own side better. Returns the answer in words, or null outside a game.
  offerDraw() {
    if (this.phase !== 'playing') return null;
    if (this.lastScore === null) return 'Quellark declines the draw: it has not judged this game yet.';
    if (this.lastScore > 0) {
      return `Quellark declines the draw: it judges its side better (+${(this.lastScore / 100).toFixed(2)} for it).`;
    }
    this.#finish({ result: '1/2-1/2', reason: 'agreement', termination: 'normal', text: 'Draw agreed: Quellark accepted your offer' });
    return null;
  }

  // The engine stopped working: the game cannot go on.
  abandon(text) {
    if (this.phase === 'playing') this.#finish({ result: '*', reason: 'engine-failure', termination: 'abandoned', text });
  }

  #finish(outcome) {
    this.token++;
    this.phase = 'over';
    this.outcome = outcome;
    this.last.comment = outcome.text;
    this.clock.stop();
    if (this.thinking || this.takingBack) {
      this.thinking = this.takingBack = false;
      this.driver.stop();
    }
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

  // A thinking engine is stopped first; its answer is thrown away through the token.
  async takeBack() {
    const plies = this.#takeBackPlies();
    if (!plies) return;
    const token = ++this.token;
    this.takingBack = true;
    this.clock.stop();
    this.onChange();
    await this.driver.stop();
    if (token !== this.token) return;  // the game ended meanwhile
    this.takingBack = this.thinking = false;
    const moves = this.line.mainline();
    const first = moves[moves.length - plies];
    const node = first.parent;
    this.line.cut(first);
    this.onMove(node);
    this.#startClock(this.humanColor);
    this.onChange();
  }
}
