// bench/level-engine.mjs as a match runner or a chess interface speaks to it, with the native
// engine as its search: every go gets its bestmove, as the engine's own answers would.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { UciEngine } from '../referee/uci_engine.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const ENGINE = path.join(root, 'build/release/quellark');
const skip = !existsSync(ENGINE) && 'build/release/quellark is not built';
// Generous: only a missing answer fails, never a slow one.
const WAIT_MS = 60_000;

async function levelEngine(t, level) {
  const engine = new UciEngine(`${process.execPath} ${path.join(root, 'bench/level-engine.mjs')} --seed 1 ${level} ${ENGINE}`, `level ${level}`);
  engine.start();
  t.after(() => engine.quit(WAIT_MS));
  await engine.handshake(WAIT_MS);
  return engine;
}

const MATED = 'position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1';
const STALEMATE = 'position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1';

test('a go in a position with no legal move is answered with bestmove a1a1 at every kind of level', { skip }, async (t) => {
  for (const level of [1, 5, 8]) {
    const engine = await levelEngine(t, level);
    for (const [position, go, score] of [
      [MATED, 'go wtime 10000 btime 10000', -32000],
      [STALEMATE, 'go wtime 10000 btime 10000', 0],
      [MATED, 'go', -32000],
      [STALEMATE, 'go depth 3', 0],
    ]) {
      const reply = await engine.think(position, go, WAIT_MS);
      assert.deepEqual([reply.bestmove, reply.score, reply.pv], ['a1a1', score, []], `level ${level}: ${position} ${go}`);
    }
  }
});

test('at full strength a go without the mover\'s clock searches until stop, then answers a legal move', { skip }, async (t) => {
  const engine = await levelEngine(t, 8);
  // White to move: a clock for Black alone is none for White.
  for (const go of ['go', 'go depth 5', 'go btime 5000 binc 100', 'go infinite']) {
    engine.send('position startpos');
    engine.send(go);
    // Still searching: nothing but info lines before the stop.
    await engine.waitFor((line) => line.text.startsWith('info depth 2'), performance.now() + WAIT_MS);
    engine.send('stop');
    const line = await engine.waitFor((each) => each.text.startsWith('bestmove'), performance.now() + WAIT_MS);
    assert.match(line.text, /^bestmove [a-h][1-8][a-h][1-8]( ponder \S+)?$/, go);
    assert.equal(engine.lines.length, 0, `${go}: nothing after the bestmove`);
  }
  // A timed go goes on as before.
  const timed = await engine.think('position startpos', 'go wtime 3000 btime 3000', WAIT_MS);
  assert.match(timed.bestmove, /^[a-h][1-8][a-h][1-8]$/);
});
