// A review of the game on the page, run through the page's engine driver: one position after
// another, each stopped at the review's node budget, with its progress, a cancel, and the
// review written into the record when it is done. No DOM.
import { parseInfo } from '../chess/uci.js';
import { reachesBudget, reviewGame, sideSign } from '../review/review.js';
import { reviewTags, writeReview } from '../review/annotate.js';

// The review's search of one position through `driver`: the first iteration that reaches the
// budget is taken and the search stopped there. `signal` ends it.
export function driverSearch(driver, signal) {
  return async (startFen, moves) => {
    let chosen = null;
    const answer = await driver.search({
      fen: startFen, moves, go: 'go infinite',
      onInfo: (text) => {
        const info = parseInfo(text);
        if (!info || chosen || !reachesBudget(info)) return;
        chosen = info;
        driver.stop();
      },
    });
    signal.throwIfAborted();
    if (answer?.refused) throw new Error(`the engine refused a position of the game (it said "${answer.refused}")`);
    if (!chosen) throw new Error('the engine stopped before it had searched a position');
    return { score: sideSign(startFen, moves) * chosen.score, pv: chosen.pv };
  };
}

export class GameReview {
  state = 'idle';  // 'running', then 'idle' again; `error` says why the last one did not finish
  done = 0;
  total = 0;
  error = null;
  #abort = null;

  // `onChange()`: the progress or the state changed.
  constructor({ driver, onChange }) {
    Object.assign(this, { driver, onChange });
  }

  get running() { return this.state === 'running'; }

  // Reviews the main line of `line` and writes the review into it; resolves with the tags to add
  // to the game's headers, or null when it was cancelled or failed.
  async run(line) {
    if (this.running) return null;
    const abort = this.#abort = new AbortController();
    const moves = line.mainline().map((node) => node.uci);
    Object.assign(this, { state: 'running', done: 0, total: moves.length + 1, error: null });
    this.onChange();
    try {
      const review = await reviewGame({ startFen: line.startFen, moves }, driverSearch(this.driver, abort.signal), {
        signal: abort.signal,
        onProgress: (done) => {
          this.done = done;
          this.onChange();
        },
      });
      // Moves added at the end of the game meanwhile would have no verdict: the review is void.
      if (line.mainline().map((node) => node.uci).join(' ') !== moves.join(' ')) {
        throw new Error('the game changed while it was reviewed');
      }
      writeReview(line, review);
      return reviewTags(review);
    } catch (error) {
      if (!abort.signal.aborted) this.error = error;
      return null;
    } finally {
      this.state = 'idle';
      this.#abort = null;
      this.onChange();
    }
  }

  cancel() {
    if (!this.#abort) return;
    this.#abort.abort();
    this.driver.stop();
  }
}
