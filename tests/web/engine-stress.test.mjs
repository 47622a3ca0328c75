// Quick commands through the embedding module in both modes (tests/web/stress.mjs): thousands
// of position/go/stop sequences at random short intervals get one bestmove per go, with no
// crash or hang, and the worker's memory does not grow. Needs the site from scripts/build-web.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

import { ENGINE_MODULE as MODULE, SITE, assertSiteBuilt, launchBrowser, test } from './browser.mjs';
import { descendants } from './processes.mjs';
import { GAME, stressEngine } from './stress.mjs';
import { startServer } from '../../web/serve.mjs';

assertSiteBuilt();

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// Starts an engine in the page and keeps what the rounds need on `window.stress`.
function startEngine(page, mode) {
  return page.evaluate(async (moduleUrl, mode) => {
    const { QuellarkEngine } = await import(moduleUrl);
    const lines = [];
    const state = { lines, notify: () => {}, error: null };
    state.engine = new QuellarkEngine({
      mode,
      onLine: (line) => { lines.push(line); state.notify(); },
      onError: (error) => { state.error = error.message; state.notify(); },
      onExit: (status) => { state.error = `the engine exited with status ${status}`; state.notify(); },
    });
    window.stress = state;
    await state.engine.ready;
  }, MODULE, mode);
}

// One round of `sequences` in the page; resolves to stressEngine's result or throws its fault.
function round(page, seed, sequences) {
  return page.evaluate(async (source, seed, sequences, moves) => {
    const stressEngine = new Function(`return (${source})`)();
    const state = window.stress;
    const nextLine = async (ms) => {
      const deadline = performance.now() + ms;
      while (!state.lines.length) {
        if (state.error) throw new Error(state.error);
        const left = deadline - performance.now();
        if (left <= 0) return null;
        let timer;
        await new Promise((resolve) => {
          state.notify = resolve;
          timer = setTimeout(resolve, left);
        });
        clearTimeout(timer);
      }
      return state.lines.shift();
    };
    return stressEngine({ send: (line) => state.engine.send(line), nextLine, sequences, seed, moves });
  }, stressEngine.toString(), seed, sequences, GAME);
}

// The resident memory of Chromium's renderer processes, where the page and its worker run, in
// kB. The worker itself cannot be asked: in shared mode it is blocked in Atomics.wait or busy in
// its search, where neither the debugging protocol nor a memory measurement reaches it.
function rendererKb() {
  let total = 0;
  for (const pid of descendants(browser.process().pid)) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      total += Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
    } catch { /* the process has ended */ }
  }
  return total;
}

// Memory after full collections: the renderer's resident memory, and in fallback mode (whose
// worker returns to its event loop) the worker's JavaScript heap. Without the collections the
// resident figure climbs by megabytes before a collection comes by itself.
async function memory(page, mode) {
  const session = await page.createCDPSession();
  await session.send('HeapProfiler.collectGarbage');
  await session.detach();
  let workerHeap = null;
  if (mode === 'fallback') {
    const [worker] = page.workers();
    await worker.client.send('HeapProfiler.collectGarbage');
    workerHeap = (await worker.client.send('Runtime.getHeapUsage')).usedSize;
  }
  return { rendererKb: rendererKb(), workerHeap };
}

for (const [mode, isolation] of [['shared', true], ['fallback', false]]) {
  test(`${mode} mode: quick position, go and stop sequences`, { timeout: 600000 }, async () => {
    const server = await startServer({ root: SITE, isolation });
    const page = await browser.newPage();
    try {
      // A page of the site without an engine of its own, so that the only worker is this one.
      await page.goto(`${server.url}engine/quellark-engine.js`);
      await startEngine(page, mode);
      // Warmed up first: the browser compiles the engine's hot code again, optimised, in the
      // background, later on a busy machine, and that code's memory is no leak.
      assert.deepEqual(await round(page, 1, 300), { gos: 300, bestmoves: 300 });
      assert.deepEqual(await round(page, 2, 600), { gos: 600, bestmoves: 600 });
      const settled = await memory(page, mode);
      for (const seed of [3, 4]) assert.deepEqual(await round(page, seed, 600), { gos: 600, bestmoves: 600 });
      const grown = await memory(page, mode);
      console.log(`${mode}: after 900 and 2100 sequences, renderer ${settled.rendererKb} and ${grown.rendererKb} kB` +
        (mode === 'fallback' ? `, worker heap ${settled.workerHeap} and ${grown.workerHeap} bytes` : ''));
      assert.ok(grown.rendererKb - settled.rendererKb < 8 * 1024,
        `the renderer's memory grew from ${settled.rendererKb} to ${grown.rendererKb} kB over 1200 sequences`);
      if (mode === 'fallback') {
        assert.ok(grown.workerHeap - settled.workerHeap < 256 * 1024,
          `the worker's heap grew from ${settled.workerHeap} to ${grown.workerHeap} bytes over 1200 sequences`);
      }
    } finally {
      await page.close();
      await server.close();
    }
  });
}
