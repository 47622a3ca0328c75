// A review of the game on the page: by Quellark through the page's engine driver, each position
// stopped at the review's node budget, or by the strong engine (strong-engine.js); with its
// progress, a cancel, and the review written into the record when it is done. Each position's
// verdict is kept as it comes (`keep`, review-progress.js), so that a review cut short by a
// reload or a closed tab goes on from where it was, but not in another tab while this one is
// still at it. No DOM.
import { parseInfo } from '../chess/uci.js';
import { QUELLARK_MARKS, reachesBudget, reviewGame, sideSign } from '../review/review.js';
import { reviewTags, writeReview } from '../review/annotate.js';
import { quellarkAnnotator } from '../review/reviewers.js';
import { openStrongEngine } from './strong-engine.js';
import { afterOtherReviews, holdReviewLock, storedProgress } from './review-progress.js';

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
  strong = false;  // the running or last review is the strong engine's
  done = 0;
  total = 0;
  error = null;
  #abort = null;
  #engine = null;  // the strong engine while it reviews

  // `onChange()`: the progress or the state changed; `keep`: where the progress is kept
  // (storedProgress's load, save and clear).
  constructor({ driver, onChange, keep = storedProgress }) {
    Object.assign(this, { driver, onChange, keep });
  }

  get running() { return this.state === 'running'; }

  // The review of `line`'s main line that a reload cut short: { strong, evaluations, deeper } (one
  // a position searched, a hole for one not yet searched; deeper: the strong engine's confirming
  // searches), or null. A kept entry that is not a
  // search's answer is searched again.
  unfinished(line) {
    const progress = this.keep.load();
    const same = progress?.startFen === line.startFen && Array.isArray(progress.moves) && Array.isArray(progress.evaluations)
      && progress.moves.join(' ') === line.mainline().map((node) => node.uci).join(' ');
    if (!same) return null;
    const answer = (found) => Number.isFinite(found?.score) && Array.isArray(found.pv) && found.pv.every((uci) => typeof uci === 'string');
    const answers = (list) => (Array.isArray(list) ? list.map((found) => (answer(found) ? found : undefined)) : []);
    return { strong: progress.strong === true, evaluations: answers(progress.evaluations), deeper: answers(progress.deeper) };
  }

  // Calls `resume()` once no other tab of the page is reviewing, so that a tab opened while
  // another reviews leaves the review kept in storage to that one.
  afterOthers(resume) {
    afterOtherReviews(resume);
  }

  // Says that the review cut short could not go on.
  stopped(reason) {
    this.keep.clear();
    this.error = new Error(reason);
    this.onChange();
  }

  // Reviews the main line of `line` with Quellark or, `strong`, the strong engine, and writes the
  // review into it; the positions of a review of the same game and reviewer that a reload cut
  // short are taken as they were. Resolves with the tags to add to the game's headers, or null
  // when it was cancelled or failed.
  async run(line, { strong = false } = {}) {
    if (this.running) return null;
    const abort = this.#abort = new AbortController();
    const startFen = line.startFen;
    const moves = line.mainline().map((node) => node.uci);
    const cut = this.unfinished(line);
    const same = cut?.strong === strong;
    const [evaluations, deeper] = same ? [cut.evaluations, cut.deeper] : [[], []];
    Object.assign(this, { state: 'running', strong, done: 0, total: moves.length + 1, error: null });
    this.onChange();
    const release = holdReviewLock();
    try {
      let search, confirm, annotator, shown;
      if (strong) {
        this.#engine = await openStrongEngine();
        abort.signal.throwIfAborted();
        ({ search, confirm, annotator, shown } = this.#engine);
      } else {
        search = driverSearch(this.driver, abort.signal);
        annotator = quellarkAnnotator();
        shown = QUELLARK_MARKS;
      }
      const kept = (how, into) => async (fen, played) => {
        const index = played.length;
        if (into[index]) return into[index];
        const found = await how(fen, played);
        abort.signal.throwIfAborted();
        into[index] = found;
        this.keep.save({ strong, startFen, moves, evaluations, deeper });
        return found;
      };
      const review = await reviewGame({ startFen, moves }, kept(search, evaluations), {
        shown, confirm: confirm && kept(confirm, deeper),
        signal: abort.signal,
        onProgress: (done, total) => {
          Object.assign(this, { done, total });
          this.onChange();
        },
      });
      // Moves added at the end of the game meanwhile would have no verdict: the review is void.
      if (line.mainline().map((node) => node.uci).join(' ') !== moves.join(' ')) {
        throw new Error('the game changed while it was reviewed');
      }
      writeReview(line, review);
      return { Annotator: annotator, ...reviewTags(review) };
    } catch (error) {
      if (!abort.signal.aborted) this.error = error;
      return null;
    } finally {
      this.keep.clear();
      release();
      this.#engine?.close();
      this.#engine = null;
      this.state = 'idle';
      this.#abort = null;
      this.onChange();
    }
  }

  cancel() {
    if (!this.#abort) return;
    this.#abort.abort();
    if (this.#engine) this.#engine.close();
    else this.driver.stop();
  }
}
