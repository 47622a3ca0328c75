// The Node.js engine of the npm package (bin/quellark.js) through pipes, as a chess interface
// starts it: the bench positions give the bench's node signature, and quick commands neither
// crash it, hang it, lose a bestmove nor make it grow. QUELLARK_NODE_ENGINE names the script
// (default: the package staged by scripts/package). Only outputs are judged; the waits only
// stop a hung engine.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';

import { GAME, stressEngine } from '../web/stress.mjs';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
const ENGINE = path.resolve(process.env.QUELLARK_NODE_ENGINE ?? path.join(ROOT, 'build/npm/package/bin/quellark.js'));
const SIGNATURE = 56157101;
const BENCH_DEPTH = 7;
assert.ok(existsSync(ENGINE), `no Node.js engine at ${ENGINE}: run scripts/package first`);

// The engine behind two pipes; nextLine(ms) is its next output line, or null after ms.
function startEngine() {
  const child = spawn(process.execPath, [ENGINE], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = [];
  let wake = () => {}, ended = false;
  createInterface({ input: child.stdout }).on('line', (line) => { lines.push(line); wake(); });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => { ended = true; wake(); resolve(code ?? signal); }));
  const nextLine = async (ms) => {
    const deadline = performance.now() + ms;
    while (!lines.length && !ended && performance.now() < deadline) {
      let timer;
      await new Promise((resolve) => {
        wake = resolve;
        timer = setTimeout(resolve, Math.max(0, deadline - performance.now()));
      });
      clearTimeout(timer);
    }
    return lines.length ? lines.shift() : null;
  };
  const expect = async (test, what, ms = 60000) => {
    for (;;) {
      const line = await nextLine(ms);
      if (line === null) throw new Error(`no ${what} within ${ms} ms`);
      if (test(line)) return line;
    }
  };
  return { child, send: (line) => child.stdin.write(`${line}\n`), nextLine, expect, exited };
}

// The bench's positions, from its source, with the constants of src/ that it names.
function benchPositions() {
  const body = /BENCH_POSITIONS\s*\[\s*\]\s*=\s*\{(.*?)\};/s.exec(readFileSync(path.join(ROOT, 'tools/bench.cpp'), 'utf8'))[1];
  // One level of subsystem folders; Node.js 18's readdirSync has no recursive walk.
  const headers = readdirSync(path.join(ROOT, 'src'), { withFileTypes: true }).filter((entry) => entry.isDirectory())
    .flatMap((dir) => readdirSync(path.join(ROOT, 'src', dir.name)).filter((name) => name.endsWith('.h'))
      .map((name) => readFileSync(path.join(ROOT, 'src', dir.name, name), 'utf8'))).join('\n');
  return body.replace(/\/\/[^\n]*/g, '').split(',').map((item) => item.trim()).filter(Boolean).map((item) => {
    const literal = /^"(.*)"$/.exec(item);
    if (literal) return literal[1];
    const constant = new RegExp(`\\b${item}\\s*=\\s*"([^"]*)"`).exec(headers);
    assert.ok(constant, `cannot resolve ${item} in BENCH_POSITIONS`);
    return constant[1];
  });
}

test('the bench positions searched to depth 7 through UCI give the bench signature', { timeout: 600000 }, async () => {
  const engine = startEngine();
  engine.send('uci');
  await engine.expect((line) => line === 'uciok', 'uciok');
  let nodes = 0;
  for (const fen of benchPositions()) {
    engine.send('ucinewgame');
    engine.send(`position fen ${fen}`);
    engine.send('go infinite');
    const info = await engine.expect((line) => line.startsWith(`info depth ${BENCH_DEPTH} `), `depth ${BENCH_DEPTH} for ${fen}`);
    engine.send('stop');
    await engine.expect((line) => line.startsWith('bestmove'), 'bestmove');
    nodes += Number(/ nodes (\d+)/.exec(info)[1]);
  }
  engine.child.stdin.end();
  assert.equal(await engine.exited, 0);
  assert.equal(nodes, SIGNATURE);
});

// The resident memory of the engine's process (both of its threads), in kB.
const residentKb = (pid) => Number(/^VmRSS:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);

test('quick position, go and stop sequences: one bestmove per go, no hang, no growth', { timeout: 600000 }, async () => {
  const engine = startEngine();
  engine.send('uci');
  await engine.expect((line) => line === 'uciok', 'uciok');
  const round = (seed) => stressEngine({ send: engine.send, nextLine: engine.nextLine, sequences: 1000, seed, moves: GAME });
  await round(1);
  const settled = residentKb(engine.child.pid);
  for (const seed of [2, 3]) assert.deepEqual(await round(seed), { gos: 1000, bestmoves: 1000 });
  const after = residentKb(engine.child.pid);
  console.log(`resident memory: ${settled} kB after 1000 sequences, ${after} kB after 3000`);
  // Garbage collection moves the figure by a few MB; a leak per command would show as more.
  assert.ok(after - settled < 16 * 1024, `resident memory grew from ${settled} kB to ${after} kB over 2000 sequences`);
  engine.send('quit');
  assert.equal(await engine.exited, 0);
});
