// Search limits that the engine itself does not understand: `go depth N`, `go nodes N` and
// `go movetime N`. The engine ignores those words, so it runs its own search (until `stop`, or
// until its clock words end it) and this layer stops it:
//   depth N     after the iteration of depth N; the answer is that iteration's line (bestmove its
//               first move, ponder its second), the same on every machine
//   nodes N     after the first completed iteration whose node count reaches N, likewise
//   movetime N  N ms after the go line; the answer is the last completed iteration's
// Nothing of a later iteration reaches the page, neither its info line nor the engine's own
// bestmove. Limits mixed with clock words: whichever ends the search first wins (the engine's
// clock, or the limit). With `infinite` or `ponder` the limits still stop the search, but the
// answer waits for `stop` (and, while pondering, for `ponderhit`), as the protocol asks. A
// `stop` during a limited search answers at once with the last completed iteration's line.
// A search without those words is passed on untouched, and so is every other line.
//
//   const limits = new SearchLimits({ toEngine: (text) => ..., toPage: (line) => ... });
//   limits.fromPage(text)     text from the page, in any pieces; whole lines go on
//   limits.fromEngine(line)   one output line of the engine, without its newline
//   limits.end()              the rest of an unfinished line, for the end of input
//   limits.dispose()          the engine has ended: no timer of a search is left pending, which
//                             would keep a Node.js process alive until its movetime had passed
import { bestmoveLine, parseInfo } from '../chess/uci-lines.js';

const LIMIT_WORDS = ['depth', 'nodes', 'movetime'];
// The engine's deepest iteration; there it waits for stop, so a deeper limit is met by it.
const DEPTH_CAP = 64;
// setTimeout takes no longer delay; about 24 days.
const MAX_DELAY_MS = 2 ** 31 - 1;

// The words of a go line that this layer reads: its limits, `infinite` and `ponder`, and a
// message for each limit word without a number of 0 or more (that word is ignored, as the
// engine ignores it). A later word overrides an earlier one, as in the engine.
function readGo(words) {
  const go = { depth: null, nodes: null, movetime: null, infinite: false, ponder: false, problems: [] };
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === 'infinite') go.infinite = true;
    else if (word === 'ponder') go.ponder = true;
    else if (LIMIT_WORDS.includes(word)) {
      if (/^\d+$/.test(words[i + 1] ?? '')) go[word] = Number(words[++i]);
      else go.problems.push(`go ${word} needs a whole number of 0 or more, not "${words[i + 1] ?? ''}"; it is ignored`);
    }
  }
  return go;
}

export class SearchLimits {
  #toEngine;
  #toPage;
  #pending = '';
  // The searches the engine has begun or will begin, oldest first: its lines belong to the first.
  #searches = [];
  // The page's latest search, until it has its answer.
  #current = null;

  constructor({ toEngine, toPage }) {
    this.#toEngine = toEngine;
    this.#toPage = toPage;
  }

  fromPage(text) {
    const lines = (this.#pending + text).split('\n');
    this.#pending = lines.pop();
    for (const line of lines) this.#command(line);
  }

  end() {
    const rest = this.#pending;
    this.#pending = '';
    return rest;
  }

  dispose() {
    for (const search of this.#searches) clearTimeout(search.timer);
    this.#searches = [];
    this.#current = null;
  }

  fromEngine(line) {
    const search = this.#searches[0];
    if (!search) return this.#toPage(line);
    if (line.startsWith('bestmove')) {
      this.#searches.shift();
      clearTimeout(search.timer);
      // The engine ended the search itself (its clock, or a stop before the first iteration);
      // otherwise the answer is given, or held, from the iteration that met the limit.
      if (!search.answered && !search.held) this.#answer(search, line);
      return;
    }
    const info = parseInfo(line);
    if (!info) return this.#toPage(line);
    if (search.answered || search.held) return;
    this.#toPage(line);
    search.last = info;
    const { depth, nodes } = search.go;
    const met = (depth !== null && info.depth >= depth) || (nodes !== null && info.nodes >= nodes);
    if (search.due || met || (search.limited && info.depth >= DEPTH_CAP)) this.#finish(search);
  }

  #command(raw) {
    // The engine drops a carriage return before the newline, and takes only spaces as blanks.
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    const search = this.#current;
    if (search && !search.answered) {
      if (line === 'stop') return this.#stop(search, raw);
      if (line === 'ponderhit') return this.#ponderhit(search, raw);
    }
    const words = line.split(' ').filter(Boolean);
    // A go that reaches a running search is dropped by the engine; one after a stop is read.
    const engineReads = !this.#searches.length || this.#searches.at(-1).stopSent;
    if (words[0] === 'go' && engineReads) this.#start(readGo(words));
    this.#send(raw);
  }

  #start(go) {
    if (this.#current?.held) this.#answer(this.#current, bestmoveLine(this.#current.held.pv));
    for (const problem of go.problems) this.#toPage(`info string ${problem}`);
    const search = {
      go,
      limited: go.depth !== null || go.nodes !== null || go.movetime !== null,
      waits: go.infinite || go.ponder, // the answer waits for stop (or ponderhit)
      last: null, // the last completed iteration passed on
      held: null, // the iteration that met a limit while the answer waits
      due: false, // the next completed iteration is the answer
      stopSent: false,
      answered: false,
      timer: null,
    };
    if (go.movetime !== null) {
      search.timer = setTimeout(() => {
        search.due = true;
        if (search.last) this.#finish(search);
        else this.#stopEngine(search);
      }, Math.min(go.movetime, MAX_DELAY_MS));
    }
    this.#searches.push(search);
    this.#current = search;
  }

  // A limit is met by search.last: the engine stops, the answer goes out or waits.
  #finish(search) {
    clearTimeout(search.timer);
    this.#stopEngine(search);
    if (search.waits) search.held = search.last;
    else this.#answer(search, bestmoveLine(search.last.pv));
  }

  #stop(search, raw) {
    search.waits = false;
    if (search.held) return this.#answer(search, bestmoveLine(search.held.pv));
    if (search.limited && search.last) return this.#finish(search);
    // The engine answers: with its own line, or, limited, after its first iteration.
    search.due = search.limited;
    search.stopSent = true;
    this.#send(raw);
  }

  #ponderhit(search, raw) {
    this.#send(raw);
    if (!search.go.ponder || search.go.infinite) return;
    search.waits = false;
    if (search.held) this.#answer(search, bestmoveLine(search.held.pv));
  }

  #stopEngine(search) {
    if (search.stopSent || !this.#searches.includes(search)) return;
    search.stopSent = true;
    this.#send('stop');
  }

  #answer(search, line) {
    search.answered = true;
    search.held = null;
    clearTimeout(search.timer);
    this.#toPage(line);
  }

  #send(line) {
    this.#toEngine(`${line}\n`);
  }
}
