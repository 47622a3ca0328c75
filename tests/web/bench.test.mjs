// The wasm bench in headless Chromium searches the tree of every other build: the native
// signature, and each position's info line as the wasm bench prints it under node; and so does
// the engine in each of its three builds, through UCI. Only the output is judged; the waits are
// generous, so a slow browser start cannot fail it.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { access } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { promisify } from 'node:util';

import { BrowserBench, DEFAULT_WASM_DIR, benchPositions, runBrowserBench } from '../../bench/web/run.mjs';

const DEPTH = 7;
const SIGNATURE = 'Nodes searched: 56157101';
const MINUTES = 60_000;

// The same bench built for node; Debian's emscripten output needs node's own fetch turned off.
async function nodeBenchLines(depth) {
  const script = path.join(DEFAULT_WASM_DIR, 'quellark-bench.js');
  const { stdout } = await promisify(execFile)(process.execPath, ['--no-experimental-fetch', script, String(depth)],
    { timeout: 15 * MINUTES });
  return stdout.split('\n');
}

// The per-position lines without their time field, which is all that may differ between runs.
const searchedTree = (lines) =>
  lines.filter((line) => line.startsWith('info ') || line.startsWith('Nodes searched:'))
    .map((line) => line.replace(/ time \d+/, ''));

test('the wasm bench in Chromium prints the native signature and the node build\'s info lines',
  { timeout: 30 * MINUTES }, async () => {
    await access(path.join(DEFAULT_WASM_DIR, 'quellark-bench-web.wasm')).catch(() => {
      throw new Error(`no wasm build in ${DEFAULT_WASM_DIR}: cmake --preset wasm && cmake --build --preset wasm`);
    });
    const [browserLines, nodeLines] = await Promise.all([
      runBrowserBench({ depth: DEPTH, timeoutMs: 20 * MINUTES }),
      nodeBenchLines(DEPTH),
    ]);
    assert.ok(browserLines.includes(SIGNATURE), `no "${SIGNATURE}" line in:\n${browserLines.join('\n')}`);
    assert.deepEqual(searchedTree(browserLines), searchedTree(nodeLines));
  });

// A search stopped after the info line of a depth gives the bench's line of that depth: the
// fallback mode's two builds (JSPI, and Asyncify as in a browser without JSPI) and the shared one.
test('the engine in Chromium searches the bench\'s tree through UCI in each of its builds', { timeout: 30 * MINUTES }, async () => {
  const depth = 5;
  const expected = searchedTree(await nodeBenchLines(depth)).filter((line) => line.startsWith('info '));
  const fens = await benchPositions();
  assert.equal(expected.length, fens.length);
  const bench = await BrowserBench.open();
  try {
    for (const [mode, jspi] of [['shared', true], ['fallback', true], ['fallback', false]]) {
      const results = await bench.searches(mode, fens, depth, { jspi, timeoutMs: 20 * MINUTES });
      assert.deepEqual(searchedTree(results.map(({ line }) => line)), expected, `${mode} mode${jspi ? '' : ' without JSPI'}`);
    }
  } finally {
    await bench.close();
  }
});
