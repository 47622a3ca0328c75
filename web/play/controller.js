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
import { playerName } from '../chess/levels.js';
import { Line } from '../chess/line.js';
import { pgnDate, writePgn } from '../chess/pgn.js';
import { START_FEN } from '../chess/rules.js';
import { openingTags } from '../chess/openings.js';
import { byRules } from './endings.js';
import { newId } from './games.js';

export const ENGINE_NAME = 'Quellark 1.0';

const soundOf = (node) => (node.check ? 'check' : node.san.includes('x') ? 'capture' : 'move');

export class Controller {
  game = null;      // the game against the engine, while one is on the board
  recorded = null;  // a loaded game's outcome (endings.js's recorded), or null
  headers = {};
  orientation = 'white';
  gameCount = 0;
  onRecordChange = () => {};
  onOrientation = () => {};  // a game turned the board to its player
  onSeated = () => {};       // this tab has the engine's seat for an engine turn (keeping.js looks
                             // for a move another tab made meanwhile)
  engine = { state: 'starting', failure: null };
  showThinking = false;  // the engine's thinking shown during a game
  welcome = false;       // a first visit, until the person starts a game or sets up a position
  gameId = null;         // the record's id in the list of games (archive.js)
  whenStored = async () => {};  // resolves once the record as it is now is on disk

  // `board`: the board view; `redraw()`: draws the page at the next frame; `tick()`: draws the
  // clocks; `thinking`: { clear(), info(line, fen) } of the engine panel; `sound(kind)`: plays
  // one of sound.js's sounds; `seat`: engine-seat.js's, shared by the page's tabs.
  constructor({ driver, board, redraw, tick, thinking, sound, seat }) {
    Object.assign(this, { driver, board, redraw, tick, thinking, sound, seat });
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

  // Reviews the game's main line with Quellark or, `strong`, the strong engine; the analysis is
  // switched off meanwhile, so that the engine does nothing else.
  async startReview({ strong = false } = {}) {
    if (!this.canReview) return;
    if (this.learning.active) this.learning.stop();
    this.analysis.set(false, this.cursor);
    const line = this.line;
    const tags = await this.reviewer.run(line, { strong });
    if (!tags || line !== this.line) return;
    this.headers = { ...this.headers, ...tags };
    // The review took out an earlier analysis's better lines: the shown move may have been in one.
    let shown = this.cursor;
    while (!line.holds(shown)) shown = shown.parent;
    if (shown !== this.cursor) this.jump(shown);
    // The review's comments and marks are in the record now: it is drawn and kept again.
    line.touch();
    this.redraw();
  }

  // A review of this game that a reload or a closed tab cut short goes on, or the page says it
  // stopped; one that another tab is still running is that tab's.
  resumeReview() {
    this.reviewer.afterOthers(() => {
      const unfinished = !this.reviewer.running && this.reviewer.unfinished(this.line);
      if (!unfinished) return;
      if (this.canReview) this.startReview({ strong: unfinished.strong });
      else this.reviewer.stopped('it stopped when the page was reloaded');
    });
  }

  get playing() { return this.game?.phase === 'playing'; }
  // A game that something would be lost of: one being played, with a move made.
  get atStake() { return this.playing && this.game.line.root.children.length > 0; }
  // The one answer to "how did the record on the board end": the game's own outcome, outside a
  // game the rules' end of the line's last position, else what a loaded game recorded.
  get outcome() {
    if (this.game) return this.game.outcome;
    const end = this.line.lastOf(this.line.root).end;
    return end ? byRules(end, this.headers.Termination) : this.recorded;
  }

  // A game that ended, as played here or as recorded: its last position takes no more moves.
  get decided() { return Boolean(this.game?.outcome ?? this.recorded); }

  // The one door for "the shown position changed".
  jump(node) {
    this.board.closePromotion(null);
    this.cursor = node;
    this.analysis.follow(node);
    this.redraw();
  }

  // The record on the board is now `line` (loading.js and new games come through here).
  setLine(line) {
    this.reviewer.cancel();
    if (this.learning.active) this.learning.stop();
    this.line = this.analysis.line = line;
    this.gameId = newId();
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
    if (this.decided && this.cursor === this.line.lastOf(this.line.root)) {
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
    return this.begin({ line: new Line(fen), headers, humanColor, timeControl, level, book }, (game) => game.start());
  }

  // A game against the engine on `line`, started by `go(game)` (its start() or resume()). The
  // game is built whole at once; only the engine's turn waits for the engine.
  begin({ line, headers, humanColor, timeControl, level, book }, go) {
    this.game?.dispose();
    this.game = null;
    this.gameCount++;
    this.recorded = null;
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
      takeSeat: async (turn) => {
        const seat = await this.seat.take(turn);
        // The person's move is on disk before the engine is asked for its reply.
        await this.whenStored();
        this.onSeated();
        return seat;
      },
      book, seed: gameSeed(headers),
    });
    let lastPly = line.lastOf(line.root).ply;
    let ended = false;
    this.game = game;
    this.setLine(line);
    // A game against the engine is listed under its own GameId.
    this.gameId = headers.GameId ?? this.gameId;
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

  // A record that is no game against the engine takes the board: `recorded` is how it ended.
  showRecord({ line, headers, recorded = null }) {
    this.game?.dispose();
    this.game = null;
    this.recorded = recorded;
    this.headers = headers;
    this.setLine(line);
    this.thinking.clear();
    this.jump(line.lastOf(line.root));
  }

  get result() { return this.outcome?.result ?? '*'; }

  // The tags of the PGN written: the record's own and the game's clock and end.
  get pgnHeaders() {
    const tc = this.game?.timeControl;
    return {
      ...this.headers,
      TimeControl: tc ? `${tc.baseMs / 1000}+${tc.incrementMs / 1000}` : this.headers.TimeControl ?? '-',
      Termination: this.outcome?.termination || (this.game ? 'unterminated' : this.headers.Termination ?? 'unterminated'),
      ...openingTags(this.headers, [this.line.root, ...this.line.mainline()].map((node) => node.fen)),
    };
  }

  pgn() { return writePgn(this.line, this.pgnHeaders, this.result); }
}
