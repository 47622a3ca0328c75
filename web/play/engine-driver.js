// One engine, many wishes: the page asks for searches and stops at any moment, and this keeps
// the engine's conversation in order. The engine reads nothing but `stop` and `ponderhit` while
// it searches, so a new search always waits until the running one has answered with its
// bestmove; the newest wish wins and every older one gets null. An engine that does not finish
// its handshake or answer a `stop` in time counts as failed, so that the page never waits forever.
import { parseBestmove } from '../chess/uci.js';

export const HANDSHAKE_MS = 60_000;
export const STOP_MS = 10_000;

// `promise`, or a rejection with `message` after `ms`.
function within(promise, ms, message) {
  let timer;
  const late = new Promise((resolve, reject) => { timer = setTimeout(() => reject(new Error(message)), ms); });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

export class EngineDriver {
  #engine = null;
  #started;
  #failure = null;
  #search = null;  // { onInfo, cancelled, refused, informed, finish, done }
  #newest = null;  // the newest search or stop request; only it may start a search
  #newGame = false;  // a ucinewgame is owed before the next search
  #waiters = [];   // { test, resolve, reject } for handshake replies

  // `onLog(direction, line)`: every line sent ('>') and received ('<'); `onFailure(error)`: the
  // engine could not start or died; `onInfoString(text)`: the engine refused something;
  // `onSearching(searching)`: a search began or ended.
  constructor({ loadModule, onLog, onFailure, onInfoString, onSearching }) {
    this.onLog = onLog;
    this.onSearching = onSearching;
    this.onFailure = onFailure;
    this.onInfoString = onInfoString;
    this.#started = this.#start(loadModule);
    this.#started.catch(() => {});
  }

  get mode() { return this.#engine?.mode ?? null; }
  get modeReason() { return this.#engine?.modeReason ?? ''; }
  get build() { return this.#engine?.build ?? null; }
  get searching() { return this.#search !== null; }
  get started() { return this.#started; }

  async #start(loadModule) {
    try {
      let QuellarkEngine;
      try {
        ({ QuellarkEngine } = await loadModule());
      } catch (error) {
        throw new Error(`its module did not load (${error.message})`);
      }
      this.#engine = new QuellarkEngine({
        onLine: (line) => this.#receive(line),
        onError: (error) => this.#fail(error),
        onExit: () => this.#fail(new Error('the engine ended unexpectedly')),
      });
      await within((async () => {
        await this.#engine.ready;
        const uciok = this.#expect((line) => line === 'uciok');
        this.#send('uci');
        await uciok;
        const readyok = this.#expect((line) => line === 'readyok');
        this.#send('isready');
        await readyok;
      })(), HANDSHAKE_MS, `it did not finish its start-up within ${HANDSHAKE_MS / 1000} s`);
    } catch (error) {
      this.#fail(error);
      throw this.#failure;
    }
  }

  #fail(error) {
    if (this.#failure) return;
    this.#failure = error instanceof Error ? error : new Error(String(error));
    for (const waiter of this.#waiters.splice(0)) waiter.reject(this.#failure);
    const search = this.#search;
    this.#search = null;
    search?.finish(null);
    try { this.#engine?.terminate(); } catch { /* already gone */ }
    this.onFailure(this.#failure);
  }

  #expect(test) {
    return new Promise((resolve, reject) => this.#waiters.push({ test, resolve, reject }));
  }

  #send(line) {
    this.onLog('>', line);
    this.#engine.send(line);
  }

  #receive(line) {
    this.onLog('<', line);
    const search = this.#search;
    if (line.startsWith('bestmove')) {
      this.#search = null;
      if (search?.refused) search.finish({ refused: search.refused });
      else search?.finish(search.cancelled ? null : { move: parseBestmove(line) });
      this.onSearching(false);
    } else if (line.startsWith('info string ')) {
      const text = line.slice('info string '.length);
      // The engine refuses a position line before its search says anything; it then searches
      // the position it had before, whose lines and move belong to no position the page asked.
      if (search && !search.informed && !search.cancelled) {
        search.refused = text;
        search.cancelled = true;
        this.#send('stop');
      } else {
        this.onInfoString(text);
      }
    } else if (line.startsWith('info ') && search && !search.cancelled) {
      search.informed = true;
      search.onInfo(line);
    }
    this.#waiters = this.#waiters.filter((waiter) => !(waiter.test(line) && (waiter.resolve(line), true)));
  }

  // Stops the running search, if any, and waits for its bestmove, which is discarded. False once
  // a newer request than `wish` has come in meanwhile.
  async #settle(wish) {
    while (this.#search) {
      const search = this.#search;
      if (!search.cancelled) {
        search.cancelled = true;
        this.#send('stop');
      }
      try {
        await within(search.done, STOP_MS, `it did not answer stop within ${STOP_MS / 1000} s`);
      } catch (error) {
        this.#fail(error);
        return false;
      }
      if (wish !== this.#newest) return false;
    }
    return wish === this.#newest;
  }

  // Searches the position after `fen` and `moves` with `go` (e.g. "go wtime ... " or
  // "go infinite", or a function that makes it at the moment it is sent); `onInfo(line)` gets the
  // search's info lines. Resolves with { move }, the bestmove's move (null when there is no legal
  // move), with { refused } and the engine's words when it refused the position, or with null
  // when the search was stopped, superseded, or the engine failed.
  async search({ fen, moves = [], go, onInfo }) {
    const wish = this.#wish();
    try {
      await this.#started;
    } catch {
      return null;
    }
    if (!(await this.#settle(wish)) || this.#failure) return null;
    let finish;
    const done = new Promise((resolve) => { finish = resolve; });
    this.#search = { onInfo, cancelled: false, refused: null, informed: false, finish, done };
    this.#sendNewGame();
    this.#send(`position fen ${fen}${moves.length ? ' moves ' + moves.join(' ') : ''}`);
    this.#send(typeof go === 'function' ? go() : go);
    this.onSearching(true);
    return done;
  }

  // Ends every search: the running one is stopped and its bestmove awaited (and discarded).
  async stop() {
    await this.#settle(this.#wish());
  }

  // Ends every search and tells the engine that a new game begins: at once when it is free, else
  // right before the next search, which may be asked for before this one is settled.
  async newGame() {
    const wish = this.#wish();
    this.#newGame = true;
    try {
      await this.#started;
    } catch {
      return;
    }
    if (await this.#settle(wish) && !this.#failure) this.#sendNewGame();
  }

  #wish() {
    this.#newest = {};
    return this.#newest;
  }

  #sendNewGame() {
    if (!this.#newGame) return;
    this.#newGame = false;
    this.#send('ucinewgame');
  }
}
