// The page's state and the few named actions that change it. The record (a Line) and the cursor
// (the shown node) are the one source of truth; every change of the shown position goes through
// jump(), which closes a pending promotion and moves the analysis along. `onRecordChange()` is
// told of every change of the record or of its game, for the store.
import { Analysis } from './analysis.js';
import { GameReview } from './reviewing.js';
import { Learning } from './learning.js';
import { reviewFromPgn } from '../review/annotate.js';
import { Game } from './game.js';
import { gameSeed, newGameId } from './opponent.js';
import { levelById, playerName } from '../chess/levels.js';
import { Line } from '../chess/line.js';
import { commentWords, pgnDate, readPgn, writePgn } from '../chess/pgn.js';
import { START_FEN, readFen } from '../chess/rules.js';
import { openingTags } from '../chess/openings.js';

export const ENGINE_NAME = 'Quellark 1.0';

// What prepareFen() or preparePgn() gave, set up at once: the problem, or null.
const load = (prepared) => prepared.problem ?? (prepared.load(), null);

const soundOf = (node) => (node.check ? 'check' : node.san.includes('x') ? 'capture' : 'move');

export class Controller {
  game = null;      // the game against the engine, while one is on the board
  record = null;    // a loaded game's outcome: { result, reason, text, termination }
  headers = {};
  orientation = 'white';
  gameCount = 0;
  onRecordChange = () => {};
  onOrientation = () => {};  // a game turned the board to its player
  engine = { state: 'starting', failure: null };
  showThinking = false;  // the engine's thinking shown during a game
  welcome = false;       // a first visit, until the person starts a game or sets up a position

  // `board`: the board view; `redraw()`: draws the page at the next frame; `tick()`: draws the
  // clocks; `thinking`: { clear(), info(line, fen) } of the engine panel; `sound(kind)`: plays
  // one of sound.js's sounds.
  constructor({ driver, board, redraw, tick, thinking, sound }) {
    Object.assign(this, { driver, board, redraw, tick, thinking, sound });
    this.line = new Line(START_FEN);
    this.cursor = this.line.root;
    this.analysis = new Analysis({
      driver, line: this.line, onStart: () => thinking.clear(), onInfo: thinking.info, onChange: redraw,
    });
    this.reviewer = new GameReview({ driver, onChange: redraw });
    this.learning = new Learning({ ctrl: this, driver });
  }

  // The learning mode on the mistakes of the side at the bottom of the board.
  startLearning() {
    if (!this.review || this.reviewer.running || this.playing) return;
    this.analysis.set(false, this.cursor);
    this.learning.start(this.orientation === 'white' ? 'w' : 'b');
  }

  #reviewOf = { line: null, version: -1, headers: null, review: null };

  // The review the record carries (from an earlier run, a reload or a PGN with evaluations), or
  // null; worked out again only when the record or its headers change.
  get review() {
    const { line, headers } = this;
    const known = this.#reviewOf;
    if (known.line !== line || known.version !== line.version || known.headers !== headers) {
      let review = null;
      try {
        review = reviewFromPgn({ line, headers });
      } catch {
        // Evaluations that do not fit the game are no review.
      }
      this.#reviewOf = { line, version: line.version, headers, review };
    }
    return this.#reviewOf.review;
  }

  get canReview() {
    return !this.playing && !this.reviewer.running && !this.engine.failure && this.line.root.children.length > 0;
  }

  // Reviews the game's main line; the analysis is switched off meanwhile, so that the engine
  // does nothing else.
  async startReview() {
    if (!this.canReview) return;
    if (this.learning.active) this.learning.stop();
    this.analysis.set(false, this.cursor);
    const line = this.line;
    const tags = await this.reviewer.run(line);
    if (!tags || line !== this.line) return;
    this.headers = { ...this.headers, ...tags };
    // The review's comments and marks are in the record now: it is drawn and kept again.
    line.touch();
    this.redraw();
  }

  get playing() { return this.game?.phase === 'playing'; }
  // A game that something would be lost of: one being played, with a move made.
  get atStake() { return this.playing && this.game.line.root.children.length > 0; }
  // Outside a game the rules decide a line whose last position ends it, else what was read.
  get outcome() {
    if (this.game) return this.game.outcome;
    const end = this.line.lastOf(this.line.root).end;
    return end ? { ...end, termination: this.headers.Termination ?? 'normal' } : this.record;
  }

  // The one door for "the shown position changed".
  jump(node) {
    this.board.closePromotion(null);
    this.cursor = node;
    this.analysis.follow(node);
    this.redraw();
  }

  #setLine(line) {
    this.reviewer.cancel();
    if (this.learning.active) this.learning.stop();
    this.line = this.analysis.line = line;
    line.onChange = () => this.onRecordChange();
    this.onRecordChange();
  }

  // Whether the person may move on the board in the shown position.
  get movable() {
    if (this.playing) return this.game.humanToMove && this.cursor === this.game.last;
    return true;
  }

  userMove(from, to, promotion) {
    const move = { from, to, promotion };
    if (this.playing) {
      if (!this.movable || !this.game.humanMove(move)) this.redraw();
      return null;
    }
    if (this.learning.active) {
      this.learning.tryMove(move);
      return null;
    }
    // A game that stopped without a result (the engine failed) goes on as an analysis line.
    if (this.game && this.result === '*') {
      this.game = null;
      this.headers = { ...this.headers, Event: 'Analysis' };
    }
    // A finished game stays as it ended: its last position takes no further move.
    if ((this.game?.outcome ?? this.record) && this.cursor === this.line.lastOf(this.line.root)) {
      this.redraw();
      return 'The game is over, so its last position takes no more moves. Step back to try another move in a side line, or start a new game from this position.';
    }
    const node = this.line.play(this.cursor, move);
    if (!node) return this.redraw(), null;
    this.sound(soundOf(node));
    this.jump(node);
    return null;
  }

  // `level`: one of levels.js's LEVELS; the engine's name in the PGN says which. `book`: the
  // engine opens from the book (openings.js), else with its own moves.
  newGame({ fen = START_FEN, humanColor, timeControl, level, book = true }) {
    const engine = playerName(ENGINE_NAME, level);
    const headers = {
      Event: 'Casual game against Quellark', Site: '?', Date: pgnDate(new Date()), Round: '?',
      White: humanColor === 'w' ? 'You' : engine, Black: humanColor === 'b' ? 'You' : engine, GameId: newGameId(),
    };
    return this.#begin({ line: new Line(fen), headers, humanColor, timeControl, level, book }, (game) => game.start());
  }

  // A game or line that store.js's snapshot() kept; the problem in a player's words, or null.
  // Nothing changes unless all of it agrees: its moves, its result and its outcome.
  restore(saved) {
    if (!saved.game) return this.loadPgn(saved.pgn);
    let read;
    try {
      read = readPgn(saved.pgn);
    } catch (error) {
      return error.message;
    }
    const level = levelById(saved.game.level);
    if (!level) return `it was played at a level this page does not have (${saved.game.level})`;
    const { humanColor, timeControl, remaining, outcome, times } = saved.game;
    const end = read.line.lastOf(read.line.root).end;
    if (end && !outcome) return `its last position ends the game (${end.text}) but it has no outcome`;
    if (end && outcome.result !== end.result) return `its outcome ${outcome.result} is not the ${end.result} of its last position`;
    if (read.result !== (outcome?.result ?? '*')) return `its result ${read.result} is not the ${outcome?.result ?? '*'} of its outcome`;
    // A game's opening is named from its moves as it goes on.
    const { SetUp, FEN, Result, ECO, Opening, ...headers } = read.headers;
    // A game kept before the book was chosen opens from it.
    const book = saved.game.book !== false;
    this.#begin({ line: read.line, headers, humanColor, timeControl, level, book }, (game) => game.resume({ remaining, outcome, times }));
    return null;
  }

  // The game is built whole at once; only the engine's turn waits for the engine.
  #begin({ line, headers, humanColor, timeControl, level, book }, go) {
    this.game?.dispose();
    this.game = null;
    this.gameCount++;
    this.record = null;
    this.analysis.set(false, null);
    this.orientation = humanColor === 'w' ? 'white' : 'black';
    this.onOrientation();
    this.headers = headers;
    const game = new Game({
      line, humanColor, timeControl, level, driver: this.driver,
      onMove: (node) => {
        // A move that ends the game sounds as its end.
        if (node.ply > lastPly && !node.end) this.sound(soundOf(node));
        lastPly = node.ply;
        this.jump(node);
      },
      onChange: () => {
        if (game === this.game && game.outcome && !ended) this.sound('end');
        ended ||= Boolean(game.outcome);
        this.redraw();
      },
      onTick: this.tick, panel: this.thinking, showThinking: () => this.showThinking,
      book, seed: gameSeed(headers),
    });
    let lastPly = line.lastOf(line.root).ply;
    let ended = false;
    this.game = game;
    this.#setLine(line);
    this.thinking.clear();
    this.jump(line.lastOf(line.root));
    go(game);
    if (this.engine.failure) game.abandon('The game cannot start: the engine is not running');
  }

  // The engine stopped working: a running game ends, analysis is off.
  engineFailed(error) {
    this.engine = { state: 'error', failure: error };
    this.analysis.set(false, this.cursor);
    this.game?.abandon('The game cannot go on: the engine is not running');
    this.redraw();
  }

  #leaveGame() {
    this.game?.dispose();
    this.game = null;
  }

  // A position typed by the person, as { problem } in a player's words or { load() }, which sets
  // it up: a caller may ask the person first.
  prepareFen(text) {
    const read = text.trim() ? readFen(text) : { problem: 'the field is empty' };
    if (read.problem) return read;
    return {
      load: () => {
        this.#leaveGame();
        this.record = null;
        this.headers = { Event: 'Analysis', Site: '?', Date: pgnDate(new Date()), Round: '?', White: '?', Black: '?' };
        this.#setLine(new Line(read.fen));
        this.thinking.clear();
        this.jump(this.line.root);
      },
    };
  }

  // A game pasted by the person, as prepareFen() gives a position.
  preparePgn(text) {
    let read;
    try {
      if (!text.trim()) throw new Error('the field is empty');
      read = readPgn(text);
    } catch (error) {
      return { problem: error.message };
    }
    return { load: () => this.#loadRead(read) };
  }

  loadFen(text) { return load(this.prepareFen(text)); }
  loadPgn(text) { return load(this.preparePgn(text)); }

  #loadRead({ line, headers, result, comment }) {
    this.#leaveGame();
    const { SetUp, FEN, Result, ...kept } = headers;
    this.headers = kept;
    const last = line.lastOf(line.root);
    const names = `${headers.White ?? '?'} – ${headers.Black ?? '?'}`;
    // A decided game read without its Termination ended as games normally do.
    this.record = result !== '*' ? { result, reason: 'recorded', termination: headers.Termination ?? 'normal',
        text: `Game loaded: ${names}, ${result}${commentWords(comment) ? ` (${commentWords(comment)})` : ''}` } : null;
    this.#setLine(line);
    this.thinking.clear();
    this.jump(last);
  }

  get result() { return this.outcome?.result ?? '*'; }

  pgn() {
    const tc = this.game?.timeControl;
    const headers = {
      ...this.headers,
      TimeControl: tc ? `${tc.baseMs / 1000}+${tc.incrementMs / 1000}` : this.headers.TimeControl ?? '-',
      Termination: this.outcome?.termination || (this.game ? 'unterminated' : this.headers.Termination ?? 'unterminated'),
      ...openingTags(this.headers, [this.line.root, ...this.line.mainline()].map((node) => node.fen)),
    };
    return writePgn(this.line, headers, this.result);
  }
}
