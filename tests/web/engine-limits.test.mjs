// The plain worker's search limits (go depth, nodes, movetime) in Chromium, against the engine's
// own iterations: the lines of its `go infinite` on the same position are the reference, since
// every go starts afresh and searches the same tree. Needs the site from scripts/build-web.
import { after, before, describe } from 'node:test';
import assert from 'node:assert/strict';

import { SITE, assertSiteBuilt, launchBrowser, test } from './browser.mjs';
import { answerOf, exchange, readInfo, startWorker, timeless } from './plain-worker.mjs';
import { startServer } from '../../web/serve.mjs';

assertSiteBuilt();

const WORKER = '/engine/quellark-uci-worker.js';
// After 1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6: no single move stands out, so the line changes with depth.
const POSITION = 'position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4';
const MATED = 'position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1';
// Only stops a search whose limit was not honoured; never a verdict on speed.
const GENEROUS_MS = 10_000;

let browser, server, page, reference;
before(async () => {
  browser = await launchBrowser();
  server = await startServer({ root: SITE, isolation: false });
  page = await browser.newPage();
  await page.goto(`${server.url}engine/`);
  await startWorker(page, WORKER);
  assert.equal((await exchange(page, ['uci'], /^uciok$/)).errors.length, 0);
  // The engine's own iterations up to depth 7, stopped by hand.
  await exchange(page, [POSITION, 'go infinite'], /^info depth 7 /);
  const stopped = await exchange(page, ['stop']);
  assert.match(stopped.lines.at(-1), /^bestmove /);
  reference = await page.evaluate(() => window.received.map(({ line }) => line).filter((line) => line.startsWith('info depth')));
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// Nothing more comes from the last search: an isready is answered next.
async function assertQuietAfter() {
  const next = await exchange(page, ['isready'], /^readyok$/);
  assert.deepEqual(next.lines, ['readyok']);
}

describe('go depth and go nodes answer the line of the iteration that meets them', () => {
  const cases = [];
  for (let depth = 1; depth <= 6; depth++) cases.push([`go depth ${depth}`, depth]);
  // The first iteration whose node count reaches N: exactly one iteration's count, and one past it.
  cases.push(['go nodes (depth 3\'s count)', 3, (lines) => `go nodes ${readInfo(lines[2]).nodes}`]);
  cases.push(['go nodes (one past depth 3\'s count)', 4, (lines) => `go nodes ${readInfo(lines[2]).nodes + 1}`]);
  cases.push(['go nodes 1', 1]);
  cases.push(['go depth 0 (the engine always completes depth 1)', 1]);
  cases.push(['go depth 2 with a long clock (the depth comes first)', 2, () => 'go depth 2 wtime 600000 btime 600000 winc 5000 binc 5000']);
  cases.push(['go nodes 1 depth 9 (the first limit met wins)', 1]);

  for (const [name, depth, command = () => name.split(' (')[0]] of cases) {
    test(name, async () => {
      const go = command(reference);
      const result = await exchange(page, [POSITION, go]);
      assert.deepEqual(result.errors, []);
      assert.deepEqual(result.lines.slice(0, -1).map(timeless), reference.slice(0, depth).map(timeless), go);
      assert.equal(result.lines.at(-1), answerOf(reference[depth - 1]), go);
      await assertQuietAfter();
    });
  }

  test('searches that follow one another at once keep their own lines', async () => {
    // Each go is posted the moment the last answer came, while the engine still ends that search.
    for (const depth of [3, 1, 4, 2]) {
      const result = await exchange(page, [POSITION, `go depth ${depth}`]);
      assert.deepEqual(result.lines.map(timeless), [...reference.slice(0, depth).map(timeless), answerOf(reference[depth - 1])]);
    }
    await assertQuietAfter();
  });
});

describe('go movetime, stop and clock words', () => {
  test('go movetime answers after its time with the last completed iteration', async () => {
    for (const go of ['go movetime 300', 'go movetime 300 wtime 600000 btime 600000', 'go movetime 300 depth 60']) {
      const result = await exchange(page, [POSITION, go]);
      assert.ok(result.ms >= 299 && result.ms < 300 + GENEROUS_MS, `${go}: ${result.ms} ms`);
      assert.equal(result.lines.at(-1), answerOf(result.lines.at(-2)), go);
      await assertQuietAfter();
    }
  });

  test('the engine\'s clock ends a search whose limit it reaches first', async () => {
    // 500 ms left is a budget of 15 ms: far below depth 60.
    const result = await exchange(page, [POSITION, 'go depth 60 wtime 500 btime 500']);
    assert.ok(result.ms < GENEROUS_MS, `${result.ms} ms`);
    assert.equal(result.lines.at(-1), answerOf(result.lines.at(-2)));
    assert.ok(readInfo(result.lines.at(-2)).depth < 60);
  });

  for (const go of ['go depth 60', 'go nodes 100000000000', 'go movetime 100000']) {
    test(`stop during ${go} answers at once with the last completed iteration`, async () => {
      await exchange(page, [POSITION, go], /^info depth 2 /);
      const result = await exchange(page, ['stop']);
      const lines = await page.evaluate(() => window.received.map(({ line }) => line));
      const last = lines.slice(0, -1).findLast((line) => line.startsWith('info depth'));
      assert.equal(result.lines.at(-1), answerOf(last));
      assert.ok(result.ms < GENEROUS_MS);
      await assertQuietAfter();
    });
  }

  test('with infinite the limit ends the search, and the answer waits for stop', async () => {
    const searched = await exchange(page, [POSITION, 'go infinite depth 2'], /^info depth 2 /);
    assert.deepEqual(searched.lines.map(timeless), reference.slice(0, 2).map(timeless));
    await assertQuietAfter(); // the engine has stopped: it answers, and no bestmove comes yet
    const result = await exchange(page, ['stop']);
    assert.deepEqual(result.lines, [answerOf(reference[1])]);
  });

  test('while pondering the limit ends the search, and the answer waits for ponderhit', async () => {
    await exchange(page, [POSITION, 'go ponder depth 3 wtime 600000 btime 600000'], /^info depth 3 /);
    await assertQuietAfter();
    const result = await exchange(page, ['ponderhit']);
    assert.deepEqual(result.lines, [answerOf(reference[2])]);
    await assertQuietAfter();
  });

  test('a position without a legal move gets the engine\'s own answer, at the latest after its deepest iteration', async () => {
    // Each iteration there is one node; the engine's deepest is 64, where it would wait for stop.
    for (const [go, iterations] of [['go depth 3', 3], ['go nodes 1000000', 64], ['go depth 100', 64]]) {
      const result = await exchange(page, [MATED, go]);
      const lines = Array.from({ length: iterations }, (_, i) => `info depth ${i + 1} time - nodes ${i + 1} score cp -32000 pv `);
      assert.deepEqual(result.lines.map(timeless), [...lines, 'bestmove a1a1'], go);
    }
    await assertQuietAfter();
  });

  test('a limit without its number is reported and ignored; the clock still ends the search', async () => {
    const result = await exchange(page, [POSITION, 'go depth x wtime 500 btime 500']);
    assert.match(result.lines[0], /^info string go depth needs a whole number .*"x"/);
    assert.match(result.lines.at(-1), /^bestmove /);
  });
});

describe('the module with limits: true, in both modes', () => {
  for (const [mode, isolation] of [['shared', true], ['fallback', false]]) {
    test(`${mode}: go depth answers its iteration, also when the line comes in pieces; without the option it is ignored`, async () => {
      const own = await startServer({ root: SITE, isolation });
      const modulePage = await browser.newPage();
      try {
        await modulePage.goto(`${own.url}engine/`);
        const result = await modulePage.evaluate(async (moduleUrl, mode, position) => {
          const { QuellarkEngine } = await import(moduleUrl);
          // Runs `pieces` through an engine and resolves with its lines up to one matching `until`.
          const run = async (options, pieces, until, then = []) => {
            const lines = [];
            let notify = () => {};
            const engine = new QuellarkEngine({ mode, ...options, onLine: (line) => { lines.push(line); notify(); } });
            await engine.ready;
            for (const piece of pieces) engine.sendText(piece);
            while (!lines.some((line) => until.test(line))) await new Promise((resolve) => { notify = resolve; });
            for (const piece of then) engine.sendText(piece);
            while (!lines.some((line) => line.startsWith('bestmove'))) await new Promise((resolve) => { notify = resolve; });
            engine.terminate();
            return lines;
          };
          return {
            limited: await run({ limits: true }, [`${position}\n`, 'go dep', 'th 2\n'], /^bestmove/),
            plain: await run({}, [`${position}\n`, 'go depth 2\n'], /^info depth 4 /, ['stop\n']),
          };
        }, '/engine/quellark-engine.js', mode, POSITION);
        assert.deepEqual(result.limited.map(timeless), [...reference.slice(0, 2).map(timeless), answerOf(reference[1])]);
        assert.ok(result.plain.length > 4, 'the engine searched on past depth 2 until stop');
      } finally {
        await modulePage.close();
        await own.close();
      }
    });
  }
});
