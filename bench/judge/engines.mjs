// The judge's and the reviewers' searches, with every position's result kept on disk, so that a
// rerun (or a change of the marking rules) needs no new search.
//
// Quellark is searched as the review searches it (web/review/review.js). Any other UCI engine
// gets the same kind of fixed protocol: one thread, its hash cleared before each position
// (ucinewgame) and a fixed node budget (go nodes N), which makes its results the same on every
// run; the score and line taken are those of its last iteration with an exact score.
import { createHash } from 'node:crypto';
import { appendFileSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

import { startEngine } from '../../web/review/cli/process-engine.js';
import { MATE } from '../../web/chess/chances.js';
import { searchPosition, sideSign } from '../../web/review/review.js';

// The integer score (side to move) of an `info` line of any engine, mates as ±(MATE − plies),
// with its line; null for a line without an exact score.
export function readInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'info' || words.includes('string') || words.includes('lowerbound') || words.includes('upperbound')) return null;
  const at = words.indexOf('score');
  if (at < 0) return null;
  const value = Number(words[at + 2]);
  if (!Number.isInteger(value)) return null;
  let score;
  if (words[at + 1] === 'cp') score = value;
  else if (words[at + 1] === 'mate') score = value > 0 ? MATE - (2 * value - 1) : -MATE + -2 * value;
  else return null;
  const pv = words.indexOf('pv');
  return { score, pv: pv < 0 ? [] : words.slice(pv + 1) };
}

async function fixedNodes(engine, startFen, moves, nodes) {
  engine.send('ucinewgame');
  engine.send(`position fen ${startFen}${moves.length ? ` moves ${moves.join(' ')}` : ''}`);
  engine.send('isready');
  for (let line; (line = await engine.next()) !== 'readyok';) if (line === null) throw new Error('the engine ended');
  engine.send(`go nodes ${nodes}`);
  let last = null;
  for (;;) {
    const line = await engine.next();
    if (line === null) throw new Error('the engine ended during a search');
    if (line.startsWith('bestmove')) break;
    last = readInfo(line) ?? last;
  }
  if (!last) throw new Error(`no score for ${startFen} moves ${moves.join(' ')}`);
  return { score: sideSign(startFen, moves) * last.score, pv: last.pv };
}

// `spec` is "COMMAND [ARGS...]@NODES". Resolves with { name, nodes, quellark, open() } where
// open() starts one engine and resolves with { search(startFen, moves), close() }.
export async function reviewer(spec, defaultNodes) {
  const at = spec.lastIndexOf('@');
  const [command, ...args] = (at > 0 ? spec.slice(0, at) : spec).trim().split(/\s+/);
  const nodes = at > 0 ? Number(spec.slice(at + 1)) : defaultNodes;
  if (!Number.isInteger(nodes) || nodes < 1) throw new Error(`"${spec}": the node budget after @ is a whole number`);
  const open = async () => {
    const engine = await startEngine(command, args);
    const quellark = /^id name Quellark\b/.test(engine.name ?? '');
    if (!quellark) {
      engine.send('setoption name Threads value 1');
      engine.send('setoption name Hash value 16');
    }
    return {
      name: engine.name?.slice('id name '.length) ?? command, quellark,
      search: (startFen, moves) => (quellark ? searchPosition(engine, startFen, moves, nodes) : fixedNodes(engine, startFen, moves, nodes)),
      close: () => engine.close(),
    };
  };
  const probe = await open();
  await probe.close();
  return { name: probe.name, nodes, quellark: probe.quellark, open };
}

const keyOf = (startFen, moves) => createHash('sha1').update(`${startFen} moves ${moves.join(' ')}`).digest('hex');

// Searches every position of `tasks` ({ startFen, moves }) not yet in the cache with `jobs`
// engines of `engine` at once; resolves with lookup(startFen, moves) → { score, pv }.
export async function searchAll(engine, tasks, { cacheDir, jobs, label }) {
  mkdirSync(cacheDir, { recursive: true });
  const file = path.join(cacheDir, `${`${engine.name}-${engine.nodes}`.replace(/[^\w.-]+/g, '_')}.jsonl`);
  const known = new Map();
  try {
    for (const row of readFileSync(file, 'utf8').split('\n')) {
      if (!row) continue;
      const { key, score, pv } = JSON.parse(row);
      known.set(key, { score, pv });
    }
  } catch (error) {
    if (error.code !== 'ENOENT') throw error;
  }
  const todo = [];
  const seen = new Set();
  for (const task of tasks) {
    const key = keyOf(task.startFen, task.moves);
    if (!known.has(key) && !seen.has(key)) todo.push({ ...task, key });
    seen.add(key);
  }
  let next = 0, done = 0;
  const started = Date.now();
  const worker = async () => {
    const one = await engine.open();
    try {
      while (next < todo.length) {
        const task = todo[next++];
        const result = await one.search(task.startFen, task.moves);
        known.set(task.key, result);
        appendFileSync(file, `${JSON.stringify({ key: task.key, ...result })}\n`);
        if (++done % 50 === 0 || done === todo.length) {
          const rate = done / ((Date.now() - started) / 1000);
          process.stderr.write(`${label}: ${done}/${todo.length} positions, ${rate.toFixed(1)}/s, ${Math.round((todo.length - done) / rate)} s left\n`);
        }
      }
    } finally {
      await one.close();
    }
  };
  await Promise.all(Array.from({ length: Math.min(jobs, todo.length) }, worker));
  return (startFen, moves) => known.get(keyOf(startFen, moves));
}
