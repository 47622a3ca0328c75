// The strong reviewer: a browser build of another engine, in a worker of its own that is started
// only when a review with it is asked for. Its files are the site's own (stockfish/), which the
// service worker keeps once they have been fetched, not before: a person who never asks for it
// never downloads them.
import { lineQueue } from '../review/review.js';
import { OTHER_NODES, STRONG_NAME, otherReviewer, prepare, uciHello } from '../review/reviewers.js';

export const STRONG_SCRIPT = 'stockfish/stockfish-19-lite-single.js';
// A game reviewed by this engine, at this budget or an earlier one.
export const reviewedByStrong = (text) => typeof text === 'string' && text.startsWith(`${STRONG_NAME} (`);

// Starts the engine for `nodes` a position; resolves with otherReviewer()'s { annotator, search,
// confirm, shown } and close().
export async function openStrongEngine({ nodes = OTHER_NODES, base = document.baseURI } = {}) {
  const worker = new Worker(new URL(STRONG_SCRIPT, base));
  const queue = lineQueue();
  worker.onmessage = (event) => {
    for (const line of String(event.data).split('\n')) queue.push(line);
  };
  // A script that cannot be fetched (offline before its first use) ends the conversation.
  worker.onerror = (event) => {
    event.preventDefault();
    queue.end();
  };
  const engine = { send: (line) => worker.postMessage(line), next: () => queue.next() };
  const close = () => {
    worker.terminate();
    queue.end();
  };
  try {
    const hello = await uciHello(engine);
    // The [Annotator] names the engine of this build, and the learning mode knows it by that.
    if (hello.name !== STRONG_NAME) throw new Error(`it says it is "${hello.name}", not ${STRONG_NAME}`);
    prepare(engine, hello);
    // Loaded past the service worker (a first visit): it keeps them now, for use offline.
    if (navigator.serviceWorker && !navigator.serviceWorker.controller) {
      navigator.serviceWorker.getRegistration().then((registration) => registration?.active?.postMessage('keep on-demand files'), () => {});
    }
    return { ...otherReviewer(engine, hello, STRONG_NAME, nodes), close };
  } catch (error) {
    close();
    throw new Error(`the strong engine could not be started (${error.message}); it is downloaded on its first use, which needs the network`);
  }
}
