// "Learn from your mistakes": the reviewed game's mistakes and blunders by one side, one after
// another, each from the position before it, where the person tries moves until one no longer
// counts as a mistake, or asks for the answer. A move tried is searched as the review searches
// a position, by the engine that reviewed the game, and judged by the same rule against the
// review's score before the mistake. No DOM.
import { MATE, judgeMove } from '../chess/chances.js';
import { driverSearch } from './reviewing.js';
import { openStrongEngine, reviewedByStrong } from './strong-engine.js';
import { moveFromUci } from '../chess/uci.js';

export class Learning {
  state = 'off';  // 'asking', 'checking', 'wrong', 'right', 'shown', 'done'
  color = null;   // whose mistakes
  index = 0;      // into `plies`
  plies = [];     // the mainline plies of the mistakes
  tried = null;   // the SAN of the last move tried
  #abort = null;
  #strong = null;  // the strong engine, for a game it reviewed

  // A score is compared only with one of the same engine's, and at the same budget: the strong
  // engine's review scored a blunder's positions with its deeper search.
  async #search(startFen, moves, signal, { blunder }) {
    if (!reviewedByStrong(this.ctrl.headers.Annotator)) return driverSearch(this.driver, signal)(startFen, moves);
    this.#strong ??= await openStrongEngine();
    return (blunder ? this.#strong.confirm : this.#strong.search)(startFen, moves);
  }

  // `ctrl`: the page's controller (its line, review, jump() and redraw()).
  constructor({ ctrl, driver }) {
    Object.assign(this, { ctrl, driver });
  }

  get active() { return this.state !== 'off'; }
  get mistake() { return this.ctrl.review?.moves[this.plies[this.index] - 1] ?? null; }

  // The mistakes of `color` in the reviewed game; false when it has none.
  start(color) {
    const review = this.ctrl.review;
    if (!review) return false;
    this.plies = review.moves.map((move, index) => (move.color === color && ['mistake', 'blunder'].includes(move.judgment) ? index + 1 : 0))
      .filter(Boolean);
    this.color = color;
    this.index = 0;
    if (!this.plies.length) {
      this.state = 'done';
      this.ctrl.redraw();
      return false;
    }
    this.#ask();
    return true;
  }

  #nodeAt(ply) {
    return ply === 0 ? this.ctrl.line.root : this.ctrl.line.mainline()[ply - 1];
  }

  #ask() {
    this.state = 'asking';
    this.tried = null;
    this.ctrl.jump(this.#nodeAt(this.plies[this.index] - 1));
  }

  // The person's move in the position before the mistake; a new side line it made is taken out
  // again when it is no better.
  async tryMove(move) {
    if (this.state !== 'asking' && this.state !== 'wrong') return;
    const ply = this.plies[this.index];
    const before = this.#nodeAt(ply - 1);
    if (this.ctrl.cursor !== before) return this.ctrl.redraw();
    const existed = new Set(before.children);
    const node = this.ctrl.line.play(before, move);
    if (!node) return this.ctrl.redraw();
    const fresh = !existed.has(node);
    this.tried = node.san;
    this.state = 'checking';
    this.ctrl.jump(node);
    const mistake = this.mistake;
    let verdict;
    if (node.uci === mistake.lineUci[0]) verdict = null;
    else {
      const abort = this.#abort = new AbortController();
      const { line } = this.ctrl;
      const moves = line.pathTo(node).map((each) => each.uci);
      try {
        const after = node.end?.reason === 'checkmate' ? (node.color === 'w' ? MATE : -MATE)
          : node.end?.reason === 'stalemate' ? 0
            : (await this.#search(line.startFen, moves, abort.signal, { blunder: mistake.judgment === 'blunder' })).score;
        const scores = this.ctrl.review.scores;
        verdict = judgeMove(scores[ply - 1], after, this.color === 'w' ? 1 : -1).judgment;
      } catch {
        // Stopped or failed: nothing is known of the move, and the person may try again.
        verdict = 'unknown';
      } finally {
        this.#abort = null;
      }
    }
    // Stopped meanwhile; a person who went to another move meanwhile still gets the verdict.
    if (this.state !== 'checking') return;
    if (verdict === 'unknown') {
      this.state = 'asking';
      if (fresh) this.ctrl.line.cut(node);
      return this.ctrl.jump(before);
    }
    if (verdict === null || verdict === 'inaccuracy') {
      this.state = 'right';
      this.ctrl.redraw();
      return;
    }
    this.state = 'wrong';
    if (fresh) this.ctrl.line.cut(node);
    this.ctrl.jump(before);
  }

  // Plays the better move of the review from the position before the mistake.
  showAnswer() {
    const mistake = this.mistake;
    if (!mistake?.lineUci.length || !['asking', 'wrong'].includes(this.state)) return;
    const before = this.#nodeAt(this.plies[this.index] - 1);
    const node = this.ctrl.line.play(before, moveFromUci(mistake.lineUci[0]));
    this.state = 'shown';
    this.ctrl.jump(node);
  }

  next() {
    if (this.index + 1 >= this.plies.length) {
      this.#strong?.close();
      this.#strong = null;
      this.state = 'done';
      this.ctrl.redraw();
      return;
    }
    this.index++;
    this.#ask();
  }

  stop() {
    this.#abort?.abort();
    this.driver.stop();
    this.#strong?.close();
    this.#strong = null;
    this.state = 'off';
    this.ctrl.redraw();
  }
}
