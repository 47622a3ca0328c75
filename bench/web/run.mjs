// The wasm bench and the wasm engine in headless Chromium, each in a Web Worker of a small page.
// The page, the bench build and the engine are put together in a temporary directory and served
// from 127.0.0.1 with the isolation headers, so nothing loads from outside.
//
//   import { runBrowserBench } from './bench/web/run.mjs';
//   const lines = await runBrowserBench({ depth: 7 });     // the bench's output lines
//   const fens = await benchPositions();                    // the bench's positions
import { copyFile, mkdir, mkdtemp, readFile, readdir, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { startServer } from '../../web/serve.mjs';
import { launchBrowser } from '../../tests/web/browser.mjs';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
export const DEFAULT_WASM_DIR = path.join(ROOT, 'build/wasm');
const PAGE_DIR = fileURLToPath(new URL('.', import.meta.url));
const ENGINE_DIR = path.join(ROOT, 'web/engine');
const CHESS_DIR = path.join(ROOT, 'web/chess');
// Long enough for a slow, loaded machine; the verdicts never depend on the time taken.
const DEFAULT_TIMEOUT_MS = 15 * 60_000;

async function copyInto(dir, from, names) {
  await Promise.all(names.map((name) => copyFile(path.join(from, name), path.join(dir, name))));
}

// The site: the page at the root with the bench build, the engine and its modules in engine/,
// the chess core they import in chess/.
async function buildSite(wasmDir) {
  const site = await mkdtemp(path.join(tmpdir(), 'quellark-web-bench-'));
  await copyInto(site, PAGE_DIR, ['index.html', 'page.js', 'bench-worker.js']);
  await copyInto(site, wasmDir, ['quellark-bench-web.js', 'quellark-bench-web.wasm']);
  const engine = path.join(site, 'engine');
  await mkdir(engine);
  const modules = (dir) => readdir(dir).then((names) => names.filter((name) => name.endsWith('.js')));
  await copyInto(engine, ENGINE_DIR, await modules(ENGINE_DIR));
  await mkdir(path.join(site, 'chess'));
  await copyInto(path.join(site, 'chess'), CHESS_DIR, await modules(CHESS_DIR));
  await copyInto(engine, wasmDir, ['quellark', 'quellark-jspi', 'quellark-fallback'].flatMap((build) => [`${build}.js`, `${build}.wasm`]));
  return site;
}

// The bench positions, read from the bench's source so that the list cannot drift.
export async function benchPositions() {
  const source = await readFile(path.join(ROOT, 'tools/bench.cpp'), 'utf8');
  const body = /BENCH_POSITIONS\s*\[\s*\]\s*=\s*\{(.*?)\};/s.exec(source)?.[1];
  if (!body) throw new Error('no BENCH_POSITIONS list in tools/bench.cpp');
  const headers = await readdir(path.join(ROOT, 'src'), { recursive: true });
  const constants = (await Promise.all(headers.filter((name) => name.endsWith('.h'))
    .map((name) => readFile(path.join(ROOT, 'src', name), 'utf8')))).join('\n');
  return body.replace(/\/\/[^\n]*/g, '').split(',').map((item) => item.trim()).filter(Boolean).map((item) => {
    const literals = [...item.matchAll(/"((?:[^"\\]|\\.)*)"/g)].map((match) => match[1]);
    if (literals.length) return literals.join('');
    const constant = new RegExp(`\\b${item}\\s*=\\s*"([^"]*)"`).exec(constants);
    if (!constant) throw new Error(`cannot resolve ${item} in BENCH_POSITIONS`);
    return constant[1];
  });
}

// One browser and one server for several runs; every run gets a fresh page and worker.
export class BrowserBench {
  #site;
  #server;
  #browser;

  static async open({ wasmDir = DEFAULT_WASM_DIR } = {}) {
    const bench = new BrowserBench();
    bench.#site = await buildSite(wasmDir);
    try {
      bench.#server = await startServer({ root: bench.#site, isolation: true, port: 0 });
      bench.#browser = await launchBrowser();
    } catch (error) {
      await bench.close();
      throw error;
    }
    return bench;
  }

  // Opens the page, calls one of its start functions and resolves with what it reports.
  async #run(start, args, { onLine = () => {}, timeoutMs = DEFAULT_TIMEOUT_MS } = {}) {
    const page = await this.#browser.newPage();
    let timer;
    try {
      const reported = new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Error(`no result from the page within ${timeoutMs} ms`)), timeoutMs);
        page.on('pageerror', (error) => reject(new Error(`page error: ${error.message}`)));
        page.exposeFunction('benchDone', resolve);
        page.exposeFunction('benchFailed', (message) => reject(new Error(message)));
      });
      await page.exposeFunction('benchLine', (line) => onLine(line));
      await page.goto(this.#server.url, { waitUntil: 'load', timeout: timeoutMs });
      await page.waitForFunction(`typeof window.${start} === 'function'`, { timeout: timeoutMs });
      await page.evaluate((name, values) => void window[name](...values), start, args);
      return await reported;
    } finally {
      clearTimeout(timer);
      await page.close().catch(() => {});
    }
  }

  // The bench's output lines at `depth`; rejects on a non-zero exit status.
  async bench(depth, options = {}) {
    const lines = [];
    const { status } = await this.#run('startBench', [depth], { ...options, onLine: (line) => lines.push(line) });
    if (status !== 0) throw new Error(`the browser bench exited with status ${status}:\n${lines.join('\n')}`);
    return lines;
  }

  // UCI searches in the engine of `mode` ('shared' or 'fallback'): [{nodes, time, line}] per
  // position, `line` the info line of `depth`.
  // Without `jspi`, the page hides JSPI from the engine, whose fallback is then the Asyncify build.
  async searches(mode, fens, depth, { jspi = true, ...options } = {}) {
    return (await this.#run('startSearches', [mode, fens, depth, jspi], options)).results;
  }

  async close() {
    await this.#browser?.close().catch(() => {});
    await this.#server?.close();
    if (this.#site) await rm(this.#site, { recursive: true, force: true });
  }
}

// One bench run in a browser of its own.
export async function runBrowserBench({ depth = 7, wasmDir, timeoutMs } = {}) {
  const bench = await BrowserBench.open({ wasmDir });
  try {
    return await bench.bench(depth, { timeoutMs });
  } finally {
    await bench.close();
  }
}
