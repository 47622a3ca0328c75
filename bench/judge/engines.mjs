// The judge's and the reviewers' searches, with every position's result kept on disk, so that a
// rerun (or a change of the marking rules) needs no new search.
//
// Each engine is searched as the review searches it: Quellark with its own search
// (web/review/review.js), any other UCI engine with the review's fixed protocol for it
// (web/review/reviewers.js: one thread, its hash cleared before each position and `go nodes N`,
// its last exact score and line taken), which makes its results the same on every run.
import { createHash } from 'node:crypto';
import { appendFileSync, mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';

import { startEngine } from '../../web/review/cli/process-engine.js';
import { searchPosition } from '../../web/review/review.js';
import { isQuellark, nodesSearch, prepare } from '../../web/review/reviewers.js';

// `spec` is "COMMAND [ARGS...]@NODES". Resolves with { name, nodes, quellark, open() } where
// open() starts one engine and resolves with { search(startFen, moves), close() }.
export async function reviewer(spec, defaultNodes) {
  const at = spec.lastIndexOf('@');
  const [command, ...args] = (at > 0 ? spec.slice(0, at) : spec).trim().split(/\s+/);
  const nodes = at > 0 ? Number(spec.slice(at + 1)) : defaultNodes;
  if (!Number.isInteger(nodes) || nodes < 1) throw new Error(`"${spec}": the node budget after @ is a whole number`);
  const probe = await startEngine(command, args);
  const name = probe.name?.slice('id name '.length).trim() ?? command;
  await probe.close();
  return withNodes({ command, args }, nodes, name);
}

// The same engine at another budget (the strong reviewers' deeper search of their blunders).
export const atNodes = (engine, nodes) => withNodes(engine.started, nodes, engine.name);

function withNodes(started, nodes, name) {
  const quellark = isQuellark(name);
  const open = async () => {
    const engine = await startEngine(started.command, started.args);
    const hello = { name, options: engine.options ?? [] };
    if (!quellark) prepare(engine, hello);
    return {
      search: quellark ? (startFen, moves) => searchPosition(engine, startFen, moves, nodes) : nodesSearch(engine, hello, nodes),
      close: () => engine.close(),
    };
  };
  return { name, nodes, quellark, started, open };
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
