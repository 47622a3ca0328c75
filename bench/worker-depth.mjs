#!/usr/bin/env node
// How long `go depth N` takes in a page, through the plain worker (the fallback build) and through
// the module with `limits: true` in shared mode (an isolated page), in headless Chromium, and how
// far `go nodes N` may overshoot N. Each of the bench positions (tools/bench.cpp) gets one
// `go depth MAX`; the answer of `go depth N` comes with the info line of depth N, so the time of
// that line's arrival in the page, from posting the go, is the time of `go depth N`. The overshoot
// of `go nodes N` is at most the growth from one iteration's node count to the next: the answer is
// the first iteration that reaches N. Needs the site from scripts/build-web; not part of the tests.
//
//   node bench/worker-depth.mjs [--max-depth 10] [--positions 6]   (of the 23)
import { readFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

import { SITE, assertSiteBuilt, launchBrowser } from '../tests/web/browser.mjs';
import { startServer } from '../web/serve.mjs';

const { values: options } = parseArgs({
  options: { 'max-depth': { type: 'string', default: '10' }, positions: { type: 'string', default: '6' } },
});
const maxDepth = Number(options['max-depth']);
assertSiteBuilt();

const benchSource = readFileSync(new URL('../tools/bench.cpp', import.meta.url), 'utf8');
const list = /BENCH_POSITIONS\[\] = \{([^}]*)\}/.exec(benchSource)[1];
const fens = ['rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', ...[...list.matchAll(/"([^"]+)"/g)].map((m) => m[1])]
  .slice(0, Number(options.positions));

// Starts the engine in the page: window.send(line), and window.search(fen, maxDepth), which
// records in window.depths the arrival of each depth's info line (ms from posting the go) and its
// node count, and sets window.done at the answer.
async function start(page, how) {
  await page.evaluate(async (how) => {
    let onLine = () => {};
    if (how === 'worker') {
      const worker = new Worker('/engine/quellark-uci-worker.js', { type: 'module' });
      worker.onmessage = ({ data }) => onLine(data);
      window.send = (line) => worker.postMessage(line);
    } else {
      const { QuellarkEngine } = await import('/engine/quellark-engine.js');
      const engine = new QuellarkEngine({ mode: 'shared', limits: true, onLine: (line) => onLine(line) });
      await engine.ready;
      window.send = (line) => engine.send(line);
    }
    window.search = (fen, maxDepth) => {
      window.depths = [];
      window.done = false;
      const sent = performance.now();
      onLine = (line) => {
        const info = /^info depth (\d+) time \d+ nodes (\d+)/.exec(line);
        if (info) window.depths[Number(info[1])] = { ms: performance.now() - sent, nodes: Number(info[2]) };
        if (line.startsWith('bestmove')) window.done = true;
      };
      window.send(`position fen ${fen}`);
      window.send(`go depth ${maxDepth}`);
    };
  }, how);
}

// One search per position, waited for from here: a deep one outlasts any single call's timeout.
async function measure(page) {
  const results = [];
  for (const fen of fens) {
    await page.evaluate((fen, maxDepth) => window.search(fen, maxDepth), fen, maxDepth);
    while (!(await page.evaluate(() => window.done))) await new Promise((resolve) => setTimeout(resolve, 200));
    results.push(await page.evaluate(() => window.depths));
  }
  return results;
}

const browser = await launchBrowser();
const server = await startServer({ root: SITE, isolation: true });
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
try {
  let nodes;
  for (const how of ['worker', 'module']) {
    const page = await browser.newPage();
    await page.goto(`${server.url}engine/`);
    await start(page, how);
    const results = await measure(page);
    await page.close();
    console.log(`${how === 'worker' ? 'plain worker (fallback build)' : 'module, limits: true, shared mode'}: go depth N over ${fens.length} positions`);
    for (let depth = 6; depth <= maxDepth; depth++) {
      const times = results.map((depths) => depths[depth].ms);
      console.log(`  depth ${depth}: median ${median(times).toFixed(0)} ms, slowest ${Math.max(...times).toFixed(0)} ms`);
    }
    nodes = results;
  }
  const growth = nodes.flatMap((depths) => depths.slice(2).map((d, i) => d.nodes / depths[i + 1].nodes).filter((r) => r));
  console.log(`go nodes: one iteration's node count over the one before, over depths 2-${maxDepth}: median ${median(growth).toFixed(1)}, largest ${Math.max(...growth).toFixed(1)}`);
} finally {
  await browser.close();
  await server.close();
}
