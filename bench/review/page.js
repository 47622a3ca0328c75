// The page of bench/review.mjs: one game reviewed by the page's engine in the mode asked for, or
// by the page's strong reviewer at a budget (its blunders searched again at twice that), with the review module the page uses; the time goes
// back through window.benchDone.
import { lineQueue, reviewGame, uciSearch } from '../../web/review/review.js';
import { openStrongEngine } from '../../web/play/strong-engine.js';

window.startStrongReview = async (nodes, game) => {
  try {
    const engine = await openStrongEngine({ nodes });
    let deeper = 0;
    const confirm = (...position) => {
      deeper++;
      return engine.confirm(...position);
    };
    const started = performance.now();
    const review = await reviewGame(game, engine.search, { confirm, shown: engine.shown });
    const ms = performance.now() - started;
    engine.close();
    window.benchDone({ ms, mode: 'strong', positions: review.scores.length, deeper, scores: review.scores });
  } catch (error) {
    window.benchFailed(String(error?.message ?? error));
  }
};

window.startReview = async (mode, game) => {
  try {
    const { QuellarkEngine } = await import('./engine/quellark-engine.js');
    const queue = lineQueue();
    const engine = new QuellarkEngine({ mode, onLine: (line) => queue.push(line), onError: (error) => window.benchFailed(error.message) });
    await engine.ready;
    const uci = { send: (line) => engine.send(line), next: () => queue.next() };
    uci.send('uci');
    while ((await uci.next()) !== 'uciok');
    const started = performance.now();
    const review = await reviewGame(game, uciSearch(uci));
    const ms = performance.now() - started;
    engine.terminate();
    window.benchDone({ ms, mode: engine.mode, positions: review.scores.length, scores: review.scores });
  } catch (error) {
    window.benchFailed(String(error?.message ?? error));
  }
};
