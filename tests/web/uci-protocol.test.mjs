// The plain worker's protocol layer against a scripted layer below it, for what the browser tests
// meet only by chance: an answer that comes at once while held commands are let through, quit
// during a search, and lines with a carriage return or extra spaces.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { UciProtocol } from '../../web/engine/uci-protocol.js';

// Runs the steps ['page', line] or ['below', line] and returns what each side got. A go whose
// words include "now" is answered at once, from inside the call that passes it on.
function run(steps) {
  const below = [], page = [];
  const protocol = new UciProtocol({
    toEngine: (line) => {
      below.push(line);
      if (line.startsWith('go') && line.includes('now')) protocol.fromEngine(`bestmove ${line.split(' ').at(-1)}`);
    },
    toPage: (line) => page.push(line),
  });
  for (const [who, line] of steps) {
    if (who === 'page') protocol.fromPage(line);
    else protocol.fromEngine(line);
  }
  return { below, page };
}

test('held commands go on in order, one search at a time, also when an answer comes at once', () => {
  const got = run([
    ['page', 'go infinite'], ['page', 'position startpos'], ['page', 'go now a'], ['page', 'go now b'],
    ['page', 'setoption name Seed value 3'], ['page', 'go c'], ['page', 'isready'], ['below', 'bestmove e2e4'],
  ]);
  assert.deepEqual(got.below, ['go infinite', 'position startpos', 'go now a', 'go now b', 'setoption name Seed value 3', 'go c']);
  assert.deepEqual(got.page, ['readyok', 'bestmove e2e4', 'bestmove a', 'bestmove b']);
  // "go c" is running: the next command waits for its answer.
  assert.deepEqual(run([['page', 'go x'], ['below', 'bestmove a'], ['page', 'go y'], ['page', 'ucinewgame']]).below, ['go x', 'go y']);
});

test('quit during a search stops it and follows its answer', () => {
  const got = run([['page', 'go infinite'], ['page', 'quit'], ['below', 'bestmove e2e4']]);
  assert.deepEqual(got.below, ['go infinite', 'stop', 'quit']);
});

test('stop, ponderhit and isready are read as the engine reads them: a carriage return and spaces around the words', () => {
  const got = run([['page', 'go ponder\r'], ['page', ' isready extra'], ['page', 'ponderhit \r'], ['page', '  stop'], ['below', 'bestmove e2e4'], ['page', 'isready\r']]);
  assert.deepEqual(got.below, ['go ponder', 'ponderhit', 'stop', 'isready']);
  assert.deepEqual(got.page, ['readyok', 'bestmove e2e4']);
});
