// The embedding module under Node.js, what `import { QuellarkEngine } from 'quellark'` gives
// there: the same class and interface as in a page, with the engine in a worker thread. Threads
// always share memory under Node.js, so 'auto' takes the shared ring.
import { Worker } from 'node:worker_threads';

import { QuellarkEngine as PageEngine } from '../engine/quellark-engine.js';

function pickMode(requested) {
  if (requested === 'fallback') return { mode: 'fallback', reason: 'fallback mode was asked for' };
  return {
    mode: 'shared',
    reason: requested === 'shared' ? 'shared mode was asked for' : 'under Node.js, commands go through memory shared with the engine thread',
  };
}

const nodeHost = {
  pickMode,
  startWorker(workerUrl, { onMessage, onError }) {
    // None of the program's node options: some (--input-type, --eval) break a thread's start.
    const thread = new Worker(workerUrl ?? new URL('./engine-thread.js', import.meta.url), { execArgv: [] });
    thread.on('message', onMessage);
    thread.on('error', (error) => onError(`the engine thread failed: ${error.message}`));
    // Reported only while the engine is meant to run: terminate() ends the thread too.
    thread.on('exit', (code) => onError(`the engine thread ended with exit code ${code}`));
    return thread;
  },
};

export class QuellarkEngine extends PageEngine {
  constructor(options) {
    super(options, nodeHost);
  }
}
