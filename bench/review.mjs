#!/usr/bin/env node
// Speed of the game review, not a test:
//   - page: a 40-move game reviewed in headless Chromium by the page's engine in its fast mode,
//     the whole browser pinned to one core (--cpu); median of --runs; with --strong NODES, by the
//     page's strong reviewer at NODES a position instead, its blunders at twice that (its nodes a
//     second follow from that);
//   - command line: `quellark review` with the native engine over a file of games at 1, 2, 4
//     and 8 jobs (positions a second), on the cores of --cpus; and a file of --file-games games
//     at the most jobs.
// The games come from bench/review/games.mjs with fixed seeds, so every run reviews the same.
//
//   node bench/review.mjs [--cpu 3] [--cpus 2-9] [--runs 3] [--games 16] [--file-games 1000]
//                         [--strong NODES] [--skip-page] [--skip-cli] [--skip-file]
import { spawnSync } from 'node:child_process';
import { cp, mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { webRequire, launchBrowser } from '../tests/web/browser.mjs';
import { startServer } from '../web/serve.mjs';
import { main as review } from '../web/review/cli/cli.js';
import { REVIEW_NODES } from '../web/review/review.js';
import { NATIVE, generateGames } from './review/games.mjs';

const ROOT = fileURLToPath(new URL('../', import.meta.url));
const { values: options } = parseArgs({
  options: {
    cpu: { type: 'string', default: '3' }, cpus: { type: 'string', default: '2-9' }, runs: { type: 'string', default: '3' },
    games: { type: 'string', default: '16' }, 'file-games': { type: 'string', default: '1000' },
    'skip-page': { type: 'boolean', default: false }, 'skip-cli': { type: 'boolean', default: false },
    'skip-file': { type: 'boolean', default: false }, strong: { type: 'string' },
  },
});
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const sink = () => ({ isTTY: false, write() { return true; } });

// The first game of the seeds from 1 on that lasts 80 plies, cut there.
async function fortyMoves() {
  for (let seed = 1; ; seed++) {
    const { Chess } = webRequire('chess.js');
    const chess = new Chess();
    chess.loadPgn(await generateGames({ count: 1, seed, maxPlies: 80, jobs: 1 }));
    if (chess.history().length === 80) return { seed, startFen: new Chess().fen(), moves: chess.history({ verbose: true }).map((m) => m.lan) };
  }
}

async function pageBench() {
  const game = await fortyMoves();
  const site = await mkdtemp(path.join(tmpdir(), 'quellark-review-bench-'));
  let server, browser;
  try {
    await cp(path.join(ROOT, 'build/web'), site, { recursive: true });
    const esbuild = webRequire('esbuild');
    await esbuild.build({
      entryPoints: [fileURLToPath(new URL('./review/page.js', import.meta.url))], bundle: true, format: 'esm',
      outfile: path.join(site, 'review-bench.js'), logLevel: 'warning',
    });
    await writeFile(path.join(site, 'review-bench.html'), '<!doctype html><meta charset="utf-8"><script type="module" src="review-bench.js"></script>');
    server = await startServer({ root: site, isolation: true, port: 0 });
    browser = await launchBrowser();
    const times = [];
    for (let run = 0; run < Number(options.runs); run++) {
      const page = await browser.newPage();
      const result = new Promise((resolve, reject) => {
        page.exposeFunction('benchDone', resolve);
        page.exposeFunction('benchFailed', (message) => reject(new Error(message)));
      });
      await page.goto(`${server.url}review-bench.html`);
      await page.waitForFunction('typeof window.startReview === "function"');
      const strong = options.strong ? Number(options.strong) : null;
      if (strong) await page.evaluate((nodes, g) => void window.startStrongReview(nodes, g), strong, game);
      else await page.evaluate((g) => void window.startReview('shared', g), game);
      const { ms, mode, positions, deeper } = await result;
      await page.close();
      if (mode !== (strong ? 'strong' : 'shared')) throw new Error(`the engine ran in the ${mode} mode`);
      times.push(ms);
      // A position searched stops at the first node past the budget: nodes a second to within that.
      const rate = strong ? `, ${deeper} searched again for blunders, about ${((strong * (positions - 1 + 2 * deeper)) / ms).toFixed(0)}k nodes/s` : '';
      console.log(`  page run ${run + 1}: ${positions} positions in ${(ms / 1000).toFixed(2)} s${rate}`);
    }
    const who = options.strong ? `the strong reviewer at ${options.strong} nodes a position` : 'Chromium fast mode';
    console.log(`page, ${who}, one core: a 40-move game (seed ${game.seed}) in ${(median(times) / 1000).toFixed(2)} s (median of ${times.length})`);
  } finally {
    await browser?.close();
    await server?.close();
    await rm(site, { recursive: true, force: true });
  }
}

async function timedReview(file, jobs) {
  const started = performance.now();
  const status = await review(['--engine', NATIVE, '--jobs', String(jobs), file], { stdout: sink(), stderr: sink() });
  if (status !== 0) throw new Error(`the review exited with ${status}`);
  return (performance.now() - started) / 1000;
}

async function cliBench(dir) {
  const file = path.join(dir, 'games.pgn');
  const text = await generateGames({ count: Number(options.games), seed: 1000, jobs: 4 });
  await writeFile(file, text);
  const positions = text.split(/\n\n(?=\[)/).length && countPositions(text);
  console.log(`command line, native engine: ${options.games} games, ${positions} positions`);
  for (const jobs of [1, 2, 4, 8]) {
    const seconds = await timedReview(file, jobs);
    console.log(`  --jobs ${jobs}: ${(positions / seconds).toFixed(0)} positions/s (${seconds.toFixed(1)} s)`);
  }
}

function countPositions(text) {
  const { Chess } = webRequire('chess.js');
  return text.split(/\n\n(?=\[Event)/).reduce((sum, pgn) => {
    const chess = new Chess();
    chess.loadPgn(pgn);
    return sum + chess.history().length + 1;
  }, 0);
}

async function fileBench(dir) {
  const count = Number(options['file-games']);
  const file = path.join(dir, 'file.pgn');
  const made = performance.now();
  const text = await generateGames({ count, seed: 1, jobs: 8 });
  await writeFile(file, text);
  const positions = countPositions(text);
  console.log(`a file of ${count} games (${positions} positions, made in ${((performance.now() - made) / 1000).toFixed(0)} s):`);
  const seconds = await timedReview(file, 8);
  console.log(`  --jobs 8: ${seconds.toFixed(0)} s, ${(positions / seconds).toFixed(0)} positions/s`);
}

console.log(`review budget: the first iteration of ${REVIEW_NODES} nodes a position`);
if (!options['skip-page']) {
  // The browser and everything it starts on one core.
  const pinned = spawnSync('taskset', ['-pc', options.cpu, String(process.pid)]);
  if (pinned.status !== 0) throw new Error('taskset failed');
  await pageBench();
}
if (!options['skip-cli'] || !options['skip-file']) {
  spawnSync('taskset', ['-apc', options.cpus, String(process.pid)]);
  const dir = await mkdtemp(path.join(tmpdir(), 'quellark-review-cli-'));
  try {
    if (!options['skip-cli']) await cliBench(dir);
    if (!options['skip-file']) await fileBench(dir);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}
