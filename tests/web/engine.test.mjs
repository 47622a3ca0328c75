// The engine in a browser worker, in both input modes, the fallback mode both with JSPI (this
// Chromium has it) and as in a browser without it (the Asyncify build): the shared behaviour
// cases, and what the embedding module does when the engine cannot start. Needs the site from
// scripts/build-web.
import { after, before, describe } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { ENGINE_MODULE as MODULE, SITE, assertSiteBuilt, launchBrowser, test } from './browser.mjs';
import { loadCases, runCaseInPage } from './cases.mjs';
import { cpuSeconds, cpuSecondsBetween } from './processes.mjs';
import { startServer } from '../../web/serve.mjs';
import { OPTION_LINES } from '../../web/engine/strength.js';

assertSiteBuilt();

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

// Without `jspi` the page is as in a browser without JSPI, whose fallback is the Asyncify build.
async function openPage(server, { jspi = true } = {}) {
  const page = await browser.newPage();
  if (!jspi) await page.evaluateOnNewDocument(() => { delete WebAssembly.Suspending; });
  await page.goto(`${server.url}engine/`);
  return page;
}

// The engine's three builds: mode, isolation headers, JSPI in the page.
const BUILDS = [
  ['shared mode', 'shared', true, true],
  ['fallback mode, JSPI', 'fallback', false, true],
  ['fallback mode, Asyncify', 'fallback', false, false],
];

for (const [title, mode, isolation, jspi] of BUILDS) {
  describe(`behaviour cases, ${title}`, () => {
    let server, page;
    before(async () => {
      server = await startServer({ root: SITE, isolation });
      page = await openPage(server, { jspi });
    });
    after(async () => {
      await page?.close();
      await server?.close();
    });
    for (const { name, steps } of loadCases()) {
      test(name, async () => {
        const failure = await page.evaluate(runCaseInPage, steps, mode, MODULE);
        assert.equal(failure, null);
      });
    }
  });
}

// Starts an engine in the page with `options` and reports how it ended up: its mode, and the
// message of the error that `ready` and onError gave (they must agree), or null when it ran.
function startEngine(page, options) {
  return page.evaluate(async (moduleUrl, options) => {
    const { QuellarkEngine } = await import(moduleUrl);
    let reported = null;
    const engine = new QuellarkEngine({ ...options, onError: (error) => { reported = error.message; } });
    const timeout = new Promise((resolve) => setTimeout(() => resolve('no answer within 60 s'), 60000));
    const outcome = await Promise.race([engine.ready.then(() => null, (error) => error.message), timeout]);
    let sendAfterEnd = null;
    if (outcome !== null) {
      try { engine.send('isready'); } catch (error) { sendAfterEnd = error.message; }
    }
    engine.terminate();
    return { mode: engine.mode, build: engine.build, reason: engine.modeReason, outcome, reported, sendAfterEnd };
  }, MODULE, options);
}

describe('module error paths', () => {
  let isolated, plain, broken, misplaced;
  const copies = [];
  // A copy of the site changed by `change(engineDir)`, served with the isolation headers.
  const servedCopy = (change) => {
    const copy = mkdtempSync(path.join(tmpdir(), 'quellark-site-'));
    copies.push(copy);
    cpSync(SITE, copy, { recursive: true });
    change(path.join(copy, 'engine'));
    return startServer({ root: copy, isolation: true });
  };
  before(async () => {
    isolated = await startServer({ root: SITE, isolation: true });
    plain = await startServer({ root: SITE, isolation: false });
    // Engine files gone missing: the worker starts, the engine cannot.
    broken = await servedCopy((dir) => {
      for (const file of ['quellark.wasm', 'quellark-jspi.js', 'quellark-fallback.js']) rmSync(path.join(dir, file));
    });
    // Engine files in place whose contents are not WebAssembly, as a host that answers a missing
    // file with its own page or a line of text.
    misplaced = await servedCopy((dir) => {
      for (const build of ['quellark-jspi', 'quellark-fallback']) {
        writeFileSync(path.join(dir, `${build}.wasm`), '<!doctype html>\n<html><body>Page not found</body></html>\n');
      }
      writeFileSync(path.join(dir, 'quellark.wasm'), 'Not Found\n');
    });
  });
  after(async () => {
    await Promise.all([isolated, plain, broken, misplaced].map((server) => server?.close()));
    for (const copy of copies) rmSync(copy, { recursive: true, force: true });
  });

  test('auto picks shared mode on an isolated page and the fallback elsewhere, and says why', async () => {
    for (const [server, jspi, mode, build, why] of [
      [isolated, true, 'shared', 'shared', /^the page is cross-origin isolated/],
      [plain, true, 'fallback', 'jspi', /not cross-origin isolated.*suspends the engine at its input \(JSPI\)/],
      [plain, false, 'fallback', 'asyncify', /not cross-origin isolated.*no JSPI.*Asyncify build/],
    ]) {
      const page = await openPage(server, { jspi });
      const result = await startEngine(page, {});
      await page.close();
      assert.equal(result.outcome, null);
      assert.equal(result.mode, mode);
      assert.equal(result.build, build);
      assert.match(result.reason, why);
    }
  });

  const failures = [
    ['shared mode on a page without isolation', () => plain, { mode: 'shared' }, /needs a cross-origin isolated page/],
    ['an unknown mode', () => isolated, { mode: 'fast' }, /unknown engine mode 'fast'/],
    ['a missing worker script', () => isolated, { workerUrl: '/engine/no-such-worker.js' }, /worker .*no-such-worker\.js could not be started/],
    ['a missing wasm file', () => broken, { mode: 'shared' },
      /wasm file http:\/\/127\.0\.0\.1:\d+\/engine\/quellark\.wasm could not be loaded \(HTTP 404 Not Found, text\/plain/],
    ['an HTML page in place of the JSPI wasm file', () => misplaced, { mode: 'fallback' },
      /wasm file http:\/\/127\.0\.0\.1:\d+\/engine\/quellark-jspi\.wasm is an HTML page \(HTTP 200 OK, application\/wasm\), not WebAssembly/],
    ['an HTML page in place of the Asyncify wasm file', () => misplaced, { mode: 'fallback' },
      /wasm file http:\/\/127\.0\.0\.1:\d+\/engine\/quellark-fallback\.wasm is an HTML page \(HTTP 200 OK, application\/wasm\), not WebAssembly/, false],
    ['text in place of the wasm file', () => misplaced, { mode: 'shared' },
      /wasm file http:\/\/127\.0\.0\.1:\d+\/engine\/quellark\.wasm is not WebAssembly \(HTTP 200 OK, application\/wasm\): it starts with 4e 6f 74 20/],
    ['a missing JSPI engine script', () => broken, { mode: 'fallback' }, /quellark-jspi\.js could not be loaded/],
    ['a missing Asyncify engine script', () => broken, { mode: 'fallback' }, /quellark-fallback\.js could not be loaded/, false],
  ];
  for (const [name, server, options, message, jspi = true] of failures) {
    test(`${name} is a clear error, never a hang`, async () => {
      const page = await openPage(server(), { jspi });
      const result = await startEngine(page, options);
      await page.close();
      assert.match(result.outcome ?? 'started', message);
      assert.equal(result.reported, result.outcome);
      assert.match(result.sendAfterEnd, /not running/);
    });
  }

  test('terminate before the worker has started rejects ready', async () => {
    const page = await openPage(isolated);
    const outcome = await page.evaluate(async (moduleUrl) => {
      const { QuellarkEngine } = await import(moduleUrl);
      const engine = new QuellarkEngine();
      engine.terminate();
      const timeout = new Promise((resolve) => setTimeout(() => resolve('still pending after 10 s'), 10000));
      return Promise.race([engine.ready.then(() => 'resolved', (error) => error.message), timeout]);
    }, MODULE);
    await page.close();
    assert.match(outcome, /terminated before it started/);
  });

  test('a browser without WebAssembly is a clear error', async () => {
    const page = await browser.newPage();
    // As in a browser that has it switched off; the page's scripts run after this.
    await page.evaluateOnNewDocument(() => { delete globalThis.WebAssembly; });
    await page.goto(`${isolated.url}engine/`);
    const result = await startEngine(page, {});
    await page.close();
    assert.match(result.outcome ?? 'started', /no WebAssembly/);
    assert.equal(result.reported, result.outcome);
  });
});

// terminate() during a search must free the core at once. The processor time of the whole browser
// is measured over a second while the engine searches and over a second shortly after terminate;
// a worker left spinning (a browser waits about 2 s before it forcibly ends a worker that never
// returns to its event loop) shows in the second window as much as in the first.
describe('terminate during a search', () => {
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const busySeconds = async (ms) => {
    const before = cpuSeconds(browser.process().pid);
    await sleep(ms);
    return cpuSecondsBetween(before, cpuSeconds(browser.process().pid));
  };

  for (const [title, mode, isolation, jspi] of BUILDS) {
    test(`${title}: the browser is idle right after terminate`, async () => {
      const server = await startServer({ root: SITE, isolation });
      const page = await openPage(server, { jspi });
      try {
        await page.evaluate(async (moduleUrl, mode) => {
          const { QuellarkEngine } = await import(moduleUrl);
          let searching;
          const deepEnough = new Promise((resolve) => { searching = resolve; });
          window.searcher = new QuellarkEngine({ mode, onLine: (line) => { if (line.startsWith('info depth 5 ')) searching(); } });
          await window.searcher.ready;
          window.searcher.send('go infinite');
          await deepEnough;
        }, MODULE, mode);
        const searching = await busySeconds(1000);
        await page.evaluate(() => window.searcher.terminate());
        await sleep(200);
        const afterwards = await busySeconds(1000);
        console.log(`${title}: ${searching.toFixed(2)} s of processor time in a second of search, ${afterwards.toFixed(2)} s after terminate`);
        // The first window shows that the measure sees a search at all, on however loaded a machine.
        assert.ok(searching >= 0.2, `only ${searching} s of processor time in a second of search`);
        // A tenth of a second leaves room for the browser's own work; a spinning worker takes more.
        assert.ok(afterwards < Math.max(searching / 4, 0.1), `${afterwards} s of processor time in the second after terminate, ${searching} s before it`);
      } finally {
        await page.close();
        await server.close();
      }
    });
  }
});

describe('the plain worker', () => {
  let server;
  before(async () => { server = await startServer({ root: SITE, isolation: false }); });
  after(async () => { await server?.close(); });

  test('takes command strings and posts line strings; a message that is not a string is an error event and changes nothing', async () => {
    const page = await openPage(server);
    const result = await page.evaluate(() => new Promise((resolve) => {
      const lines = [], errors = [];
      const worker = new Worker('/engine/quellark-uci-worker.js', { type: 'module' });
      const done = (outcome) => { worker.terminate(); resolve({ outcome, lines, errors }); };
      setTimeout(() => done('no bestmove within 60 s'), 60000);
      worker.onerror = (event) => { event.preventDefault(); errors.push(event.message); };
      worker.onmessage = ({ data }) => {
        lines.push(data);
        if (data === 'uciok') {
          worker.postMessage({ command: 'isready' });
          worker.postMessage('position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -');
          worker.postMessage('go wtime 2000 btime 2000');
        } else if (typeof data === 'string' && data.startsWith('bestmove')) done(null);
      };
      worker.postMessage('uci');
    }));
    await page.close();
    assert.equal(result.outcome, null);
    assert.ok(result.lines.every((line) => typeof line === 'string'));
    // The worker's own options stand between the engine's id lines and uciok.
    assert.deepEqual(result.lines.slice(0, 3 + OPTION_LINES.length), ['id name Quellark 1.0 QZ', 'id author Dorvanek', ...OPTION_LINES, 'uciok']);
    assert.equal(result.lines.at(-1), 'bestmove d1d8');
    assert.equal(result.errors.length, 1);
    assert.match(result.errors[0], /a command must be a string, not object/);
  });
});
