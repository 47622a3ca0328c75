// Who reviews: Quellark with the review's own search (review.js), or any other UCI engine with
// this one: one thread, `go nodes N` from a cleared hash in every position, its last exact score
// and line before `bestmove` taken, and each blunder it finds searched again at twice the budget. Such an engine's tree depends on what its hash table and
// histories hold, so each position starts from nothing (`ucinewgame`, and `Clear Hash` where the
// engine offers it): the same binary then gives the same figures on every run and machine. No
// DOM, no Node.js: the page and the command line both use it with an engine of review.js's
// { send(line), next() }.
import { MATE } from '../chess/chances.js';
import { KINDS, REVIEW_NODES, sideSign } from './review.js';

// The budget for an engine that is not Quellark when none is asked for, and the page's strong
// reviewer's: a 40-move game in under a minute on one desktop core (see the README).
export const OTHER_NODES = 300_000;
// The page's strong reviewer, the build of web/play/strong-engine.js, by its id name.
export const STRONG_NAME = 'Stockfish 19 Lite WASM';
// A blunder stands only on a search of both its positions at this budget. Measured against a
// strong judge on real games, most of a strong engine's wrong blunders are losses that a deeper
// look finds a little smaller: searched again at twice the budget, 86% of its blunders are
// confirmed instead of 83%, for about a quarter more time (README).
export const confirmNodes = (nodes) => 2 * nodes;
const READY_MS = 60_000;

// The engine's answer to `uci`: { name (its id name, or null), options (the names it offers) }.
export async function uciHello(engine) {
  engine.send('uci');
  const hello = { name: null, options: [] };
  for (;;) {
    const line = await engine.next();
    if (line === null) throw new Error('the engine ended before it answered uci');
    if (line === 'uciok') return hello;
    if (line.startsWith('id name ')) hello.name = line.slice('id name '.length).trim();
    const option = /^option name (.+?) type /.exec(line);
    if (option) hello.options.push(option[1]);
  }
}

// The score (the side to move's, a mate in n as ±(MATE − plies) as the review counts it), the
// line and the multipv number of an `info` line; null for one without an exact score: a bound is
// what an iteration cut short by the budget had found so far, not a score.
export function readInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'info' || words.includes('string') || words.includes('lowerbound') || words.includes('upperbound')) return null;
  const info = { score: null, pv: [], multipv: 1 };
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
    if (word === 'multipv') info.multipv = Number(words[++i]);
    if (word !== 'score') continue;
    const [kind, text] = [words[i + 1], Number(words[i + 2])];
    i += 2;
    if (!Number.isInteger(text)) return null;
    if (kind === 'cp') info.score = text;
    else if (kind === 'mate') info.score = text > 0 ? MATE - (2 * text - 1) : -(MATE + 2 * text);
    else return null;
  }
  return info.score === null ? null : info;
}

// The engine made ready for a review: one thread where it has the option. `hello` is uciHello()'s.
export function prepare(engine, hello) {
  if (hello.options.includes('Threads')) engine.send('setoption name Threads value 1');
}

// The search of reviewGame() with `engine` at `nodes` a position; `hello` (uciHello()'s) says
// whether it can clear its hash.
export function nodesSearch(engine, hello, nodes = OTHER_NODES, { readyMs = READY_MS } = {}) {
  const clearHash = hello.options.includes('Clear Hash');
  const next = async () => {
    const line = await engine.next();
    if (line === null) throw new Error('the engine ended during the review');
    return line;
  };
  // The review gives up on an engine that does not answer isready; it is not asked again.
  const ready = async () => {
    let timer;
    const late = new Promise((resolve, reject) => {
      timer = setTimeout(() => reject(new Error(`the engine did not answer isready within ${readyMs / 1000} s`)), readyMs);
    });
    try {
      await Promise.race([(async () => { while ((await next()) !== 'readyok'); })(), late]);
    } finally {
      clearTimeout(timer);
    }
  };
  return async (startFen, moves) => {
    engine.send('ucinewgame');
    if (clearHash) engine.send('setoption name Clear Hash');
    engine.send('isready');
    await ready();
    engine.send(`position fen ${startFen}${moves.length ? ` moves ${moves.join(' ')}` : ''}`);
    engine.send(`go nodes ${nodes}`);
    let last = null, line;
    while (!(line = await next()).startsWith('bestmove')) {
      const info = readInfo(line);
      if (info?.multipv === 1) last = info;
    }
    if (!last) throw new Error('the engine gave no score');
    const best = line.split(/\s+/)[1];
    return { score: sideSign(startFen, moves) * last.score, pv: last.pv.length ? last.pv : [best] };
  };
}

// What the [Annotator] tag says of a review: the engine and its budgets. Quellark's is the same
// from every build, as its figures are.
export const annotator = (name, nodes, confirm = null) => `${name} (${nodes} nodes a position${confirm ? `, ${confirm} for a blunder` : ''})`;
export const quellarkAnnotator = (nodes = REVIEW_NODES) => annotator('Quellark', nodes);
// The review by an engine other than Quellark, `name`, at `nodes` a position: reviewGame()'s
// search, confirm and shown, and the [Annotator]. Its inaccuracies are kept: Quellark's are left
// out as mostly no fault (README).
export function otherReviewer(engine, hello, name, nodes = OTHER_NODES) {
  return {
    search: nodesSearch(engine, hello, nodes), confirm: nodesSearch(engine, hello, confirmNodes(nodes)),
    annotator: annotator(name, nodes, confirmNodes(nodes)), shown: KINDS,
  };
}
export const isQuellark = (name) => /^Quellark\b/.test(name ?? '');
