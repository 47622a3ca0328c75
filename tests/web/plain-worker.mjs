// Drives the plain worker in a page: string commands in, string lines out, as a page written for
// other engines' workers uses it. Every wait is for a line and only stops a hung worker.
export const WAIT_MS = 120_000;

// Starts the worker at `url` in `page` (as a module worker unless `type` says 'classic'); its
// lines are kept in the page with the time each arrived.
export async function startWorker(page, url, type = 'module') {
  await page.evaluate((url, type) => {
    window.received = [];
    window.consumed = 0; // lines before this one were returned by an exchange
    window.workerErrors = [];
    window.worker = new Worker(url, { type });
    window.worker.onmessage = ({ data }) => window.received.push({ line: data, at: performance.now() });
    window.worker.onerror = (event) => {
      event.preventDefault();
      window.workerErrors.push(event.message);
    };
  }, url, type);
}

// Posts `commands` and waits for the `count`th line that matches `until`: resolves with the lines
// since the last exchange (so a stray line that came after its answer is seen) up to that one,
// the milliseconds from posting to it, and the worker's errors. A worker error or WAIT_MS without
// that line ends the wait early.
export function exchange(page, commands, until = /^bestmove/, count = 1) {
  return page.evaluate(async (commands, pattern, count, waitMs) => {
    const match = new RegExp(pattern);
    const from = window.consumed;
    const sent = performance.now();
    for (const command of commands) window.worker.postMessage(command);
    const end = () => {
      let left = count;
      return window.received.slice(from).findIndex(({ line }) => match.test(line) && --left === 0);
    };
    while (end() < 0 && !window.workerErrors.length && performance.now() - sent < waitMs) {
      await new Promise((resolve) => setTimeout(resolve, 2));
    }
    const last = end();
    const got = window.received.slice(from, last < 0 ? undefined : from + last + 1);
    window.consumed = from + got.length;
    return { lines: got.map(({ line }) => line), ms: last < 0 ? null : got.at(-1).at - sent, errors: [...window.workerErrors] };
  }, commands, until.source, count, WAIT_MS);
}

export const stopWorker = (page) => page.evaluate(() => window.worker.terminate());

// An info line without its time, which differs between runs.
export const timeless = (line) => line.replace(/ time \d+ /, ' time - ');

export function readInfo(line) {
  const m = /^info depth (\d+) time \d+ nodes (\d+) score cp -?\d+ pv ((?:\S+ )*)$/.exec(line);
  return m && { depth: Number(m[1]), nodes: Number(m[2]), pv: m[3].split(' ').filter(Boolean) };
}

// The answer the engine gives for an iteration's line.
export function answerOf(line) {
  const { pv } = readInfo(line);
  if (!pv.length) return 'bestmove a1a1';
  return pv.length > 1 ? `bestmove ${pv[0]} ponder ${pv[1]}` : `bestmove ${pv[0]}`;
}
