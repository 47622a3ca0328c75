// The plain worker's side of the protocol towards the page, as pages written for other engines'
// workers expect it. The engine reads only stop and ponderhit while it searches and drops every
// other line; this layer keeps the page from losing any:
//   isready      answered at once while a search runs (readyok), passed on otherwise
//   stop, ponderhit   passed on at once
//   quit         stops a running search, then follows its answer
//   anything else during a search (position, go, setoption, ucinewgame ...) is held and passed
//                on in order after that search's bestmove, so every go gets its own answer for
//                its own position
// A search runs from a go passed on to the bestmove that answers it; the layers below answer
// every go with exactly one bestmove.
//
//   const protocol = new UciProtocol({ toEngine: (line) => ..., toPage: (line) => ... });
//   protocol.fromPage(line)     one command line from the page, without its newline
//   protocol.fromEngine(line)   one output line from the layers below
export class UciProtocol {
  #toEngine;
  #toPage;
  #searching = false;
  #held = [];

  constructor({ toEngine, toPage }) {
    this.#toEngine = toEngine;
    this.#toPage = toPage;
  }

  fromPage(raw) {
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    if (!this.#searching) return this.#pass(line);
    // The engine takes only spaces as blanks, and reads the first word of a line.
    const words = line.split(' ').filter(Boolean);
    const command = words.join(' ');
    if (words[0] === 'isready') return this.#toPage('readyok');
    if (command === 'stop' || command === 'ponderhit') return this.#toEngine(command);
    if (words[0] === 'quit') this.#toEngine('stop');
    this.#held.push(line);
  }

  fromEngine(line) {
    this.#toPage(line);
    if (!this.#searching || !line.startsWith('bestmove')) return;
    this.#searching = false;
    while (!this.#searching && this.#held.length) this.#pass(this.#held.shift());
  }

  #pass(line) {
    if (line.split(' ').find(Boolean) === 'go') this.#searching = true;
    this.#toEngine(line);
  }
}
