#!/usr/bin/env node
// Speed of the WebAssembly builds next to the native one, in one run on one pinned core: the whole
// run, Chromium included, is started again under `taskset`, so every program measured shares it.
//
// Bench: the native quellark-bench, the wasm bench under node and the wasm bench in a Chromium
// worker, in turn, pair after pair; median of the pairwise ratios of nodes per second.
// UCI: the same positions searched through UCI by the native engine and by the browser engine in
// its two modes (shared ring, fallback), the fallback both with JSPI and, as in a browser without
// it, with Asyncify: go infinite, stop after the info line of a given depth,
// nodes per second from those lines (total nodes / total time); median of the pairwise ratios.
// Trees that differ in node count stop the run. With --old-wasm-dir, the wasm contestants of
// that build tree run in the same pairs too, and each section adds the ratios new / old.
//
//   node bench/web.mjs --pairs 5 --cpu 3
import { spawn, spawnSync } from 'node:child_process';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { BrowserBench, DEFAULT_WASM_DIR, benchPositions } from './web/run.mjs';

const ROOT = fileURLToPath(new URL('../', import.meta.url));
const PINNED = 'QUELLARK_WEB_BENCH_PINNED';

const { values: options } = parseArgs({
  options: {
    pairs: { type: 'string', default: '5' },
    cpu: { type: 'string', default: '1' },
    depth: { type: 'string', default: '7' },
    'uci-depth': { type: 'string', default: '7' },
    'native-dir': { type: 'string', default: path.join(ROOT, 'build/release') },
    'wasm-dir': { type: 'string', default: DEFAULT_WASM_DIR },
    'old-wasm-dir': { type: 'string' },
    'skip-bench': { type: 'boolean', default: false },
    'skip-uci': { type: 'boolean', default: false },
    help: { type: 'boolean', short: 'h', default: false },
  },
});

if (options.help) {
  console.log(`usage: node bench/web.mjs [--pairs N] [--cpu N] [--depth N] [--uci-depth N]
       [--native-dir DIR] [--wasm-dir DIR] [--old-wasm-dir DIR] [--skip-bench] [--skip-uci]
defaults: 5 pairs on core 1, bench depth 7, UCI depth 7, build/release and build/wasm`);
  process.exit(0);
}

// Once, to put the run, the browser and all its processes on the one core.
if (process.env[PINNED] !== options.cpu) {
  const rerun = spawnSync('taskset', ['-c', options.cpu, process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)],
    { stdio: 'inherit', env: { ...process.env, [PINNED]: options.cpu } });
  process.exit(rerun.status ?? 1);
}

const pairs = Number(options.pairs);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const mega = (speed) => `${(speed / 1e6).toFixed(2)} M nodes/s`;

function fail(message) {
  console.error(`web.mjs: ${message}`);
  process.exit(1);
}

function run(command, args) {
  return new Promise((resolve) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('close', (status) => resolve({ status, output }));
  });
}

// Nodes and nodes per second from a bench's closing lines, as bench/ab.py reads them.
function benchSpeed(name, lines) {
  const text = lines.join('\n');
  const nodes = /^Nodes searched: (\d+)/m.exec(text);
  const millis = /^Time \(ms\): (\d+)/m.exec(text);
  if (!nodes || !millis) fail(`${name} gave no bench result:\n${text}`);
  return { nodes: Number(nodes[1]), speed: (Number(nodes[1]) * 1000) / Math.max(Number(millis[1]), 1) };
}

async function processBench(name, command, args) {
  const { status, output } = await run(command, args);
  if (status !== 0) fail(`${name} failed (status ${status}):\n${output}`);
  return benchSpeed(name, output.split('\n'));
}

// The native engine through a pipe, with the protocol of the page's searches.
async function nativeSearches(engine, fens, depth) {
  const child = spawn(engine, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const send = (line) => child.stdin.write(`${line}\n`);
  const next = async (test) => {
    for (;;) {
      const { value, done } = await lines.next();
      if (done) fail(`${engine} ended its output early`);
      if (test(value)) return value;
    }
  };
  send('uci');
  await next((line) => line === 'uciok');
  const results = [];
  for (const fen of fens) {
    send('ucinewgame');
    send(`position fen ${fen}`);
    send('isready');
    await next((line) => line === 'readyok');
    send('go infinite');
    const info = await next((line) => new RegExp(`^info depth ${depth} `).test(line));
    send('stop');
    await next((line) => line.startsWith('bestmove'));
    results.push({ nodes: Number(/ nodes (\d+)/.exec(info)[1]), time: Number(/ time (\d+)/.exec(info)[1]) });
  }
  send('quit');
  child.stdin.end();
  await new Promise((resolve) => child.on('close', resolve));
  return results;
}

const totals = (results) => {
  const nodes = results.reduce((sum, { nodes }) => sum + nodes, 0);
  const time = results.reduce((sum, { time }) => sum + time, 0);
  return { nodes, speed: (nodes * 1000) / Math.max(time, 1) };
};

// Runs every contestant once unmeasured, as bench/ab.py does (a core that was idle starts slow,
// which would weigh on the first pair's first contestant alone), then once per pair, in the order
// given, and prints the ratios' medians.
async function compare(title, contestants, ratios) {
  console.log(`\n${title}`);
  for (const { measure } of contestants) await measure();
  const history = ratios.map(() => []);
  for (let pair = 1; pair <= pairs; pair++) {
    const measured = [];
    for (const { measure } of contestants) measured.push(await measure());
    const nodes = new Set(measured.map((result) => result.nodes));
    if (nodes.size > 1) fail(`the trees differ: ${measured.map((result) => result.nodes).join(', ')} nodes`);
    const speeds = measured.map((result) => result.speed);
    ratios.forEach(([over, under], index) => history[index].push(speeds[over] / speeds[under]));
    console.log(`pair ${pair}: ${contestants.map(({ name }, index) => `${name} ${mega(speeds[index])}`).join(', ')}`);
  }
  for (const [index, [over, under]] of ratios.entries()) {
    const values = history[index];
    console.log(`${contestants[over].name} / ${contestants[under].name}: median ${median(values).toFixed(3)} over ` +
      `${pairs} pairs (lowest ${Math.min(...values).toFixed(3)}, highest ${Math.max(...values).toFixed(3)})`);
  }
}

const benchDepth = Number(options.depth);
const uciDepth = Number(options['uci-depth']);
const wasmDir = options['wasm-dir'];
const oldWasmDir = options['old-wasm-dir'];
console.log(`core ${options.cpu}, ${pairs} pairs; native from ${options['native-dir']}, wasm from ${wasmDir}` +
  (oldWasmDir ? `, old wasm from ${oldWasmDir}` : ''));
const browser = await BrowserBench.open({ wasmDir });
const oldBrowser = oldWasmDir ? await BrowserBench.open({ wasmDir: oldWasmDir }) : null;

// The native contestant first, then each wasm one of this build; with an old build, its wasm
// contestants follow, and the ratios of every new one to its old one are added.
function withOld(native, wasm, ratios) {
  const contestants = [native, ...wasm(browser, wasmDir, '')];
  if (!oldBrowser) return [contestants, ratios];
  const count = contestants.length - 1;
  const old = wasm(oldBrowser, oldWasmDir, 'old ');
  return [[...contestants, ...old], [...ratios, ...old.map((_, index) => [index + 1, count + index + 1])]];
}

try {
  if (!options['skip-bench']) {
    await compare(`Bench at depth ${benchDepth} (nodes/second of quellark-bench)`, ...withOld(
      { name: 'native', measure: () => processBench('native bench', path.join(options['native-dir'], 'quellark-bench'), [String(benchDepth)]) },
      (host, dir, prefix) => [
        { name: `${prefix}node`, measure: () => processBench(`${prefix}node bench`, process.execPath, ['--no-experimental-fetch', path.join(dir, 'quellark-bench.js'), String(benchDepth)]) },
        { name: `${prefix}chromium`, measure: async () => benchSpeed(`${prefix}browser bench`, await host.bench(benchDepth)) },
      ],
      [[1, 0], [2, 0], [2, 1]]));
  }
  if (!options['skip-uci']) {
    let fens;
    try {
      fens = await benchPositions();
    } catch (error) {
      fail(error.message);
    }
    await compare(`UCI: ${fens.length} bench positions, go infinite, stop after depth ${uciDepth}`, ...withOld(
      { name: 'native', measure: async () => totals(await nativeSearches(path.join(options['native-dir'], 'quellark'), fens, uciDepth)) },
      (host, dir, prefix) => [['shared', 'shared', true], ['fallback', 'fallback', true], ['asyncify', 'fallback', false]].map(([name, mode, jspi]) =>
        ({ name: `${prefix}${name}`, measure: async () => totals(await host.searches(mode, fens, uciDepth, { jspi })) })),
      [[1, 0], [2, 0], [3, 0], [2, 1], [2, 3]]));
  }
} finally {
  await browser.close();
  await oldBrowser?.close();
}
