// The search limits layer against a scripted stand-in engine, for the orders of events a real
// engine gives only by chance: a stop before the first iteration, movetime while pondering, a go
// the engine drops, a go while an answer waits. Time is node's fake clock.
import { beforeEach, mock, test } from 'node:test';
import assert from 'node:assert/strict';

import { SearchLimits } from '../../web/engine/limits.js';

const info = (depth, nodes, pv) => `info depth ${depth} time 0 nodes ${nodes} score cp 10 pv ${pv} `;
const D1 = info(1, 20, 'e2e4');
const D2 = info(2, 90, 'd2d4 d7d5');

let engine, page, limits;
beforeEach(() => {
  mock.timers.reset();
  mock.timers.enable({ apis: ['setTimeout'] });
  engine = [];
  page = [];
  limits = new SearchLimits({ toEngine: (text) => engine.push(text), toPage: (line) => page.push(line) });
});

// Runs the steps: ['page', text], ['engine', line] or ['wait', ms]; then compares what each side got.
function run(steps, expected) {
  for (const [who, what] of steps) {
    if (who === 'page') limits.fromPage(what);
    else if (who === 'engine') limits.fromEngine(what);
    else mock.timers.tick(what);
  }
  assert.deepEqual({ engine: engine.join(''), page }, expected);
}

test('a stop before the first iteration: the engine\'s first iteration is the answer, its own bestmove is dropped', () => {
  run([['page', 'go depth 5\n'], ['page', 'stop\n'], ['engine', D1], ['engine', 'bestmove e2e4']],
    { engine: 'go depth 5\nstop\n', page: [D1, 'bestmove e2e4'] });
});

test('movetime while pondering stops the engine; the answer waits for ponderhit', () => {
  run([['page', 'go ponder movetime 100\n'], ['engine', D1], ['wait', 100], ['engine', 'bestmove e2e4']],
    { engine: 'go ponder movetime 100\nstop\n', page: [D1] });
  limits.fromPage('ponderhit\n');
  assert.deepEqual(page, [D1, 'bestmove e2e4']);
});

test('movetime before any iteration: the answer is the first iteration, when it comes', () => {
  run([['page', 'go movetime 5\n'], ['wait', 5], ['engine', D1], ['engine', D2]],
    { engine: 'go movetime 5\nstop\n', page: [D1, 'bestmove e2e4'] });
});

test('a go that reaches a running search is the engine\'s to drop and sets no limit', () => {
  run([['page', 'go depth 2\n'], ['page', 'go depth 1\n'], ['engine', D1], ['engine', D2]],
    { engine: 'go depth 2\ngo depth 1\nstop\n', page: [D1, D2, 'bestmove d2d4 ponder d7d5'] });
});

test('a go while an answer waits for stop gives that answer first', () => {
  run([['page', 'go infinite depth 1\n'], ['engine', D1], ['page', 'go depth 1\n'], ['engine', 'bestmove e2e4'], ['engine', D1]],
    { engine: 'go infinite depth 1\nstop\ngo depth 1\nstop\n', page: [D1, 'bestmove e2e4', D1, 'bestmove e2e4'] });
});

test('lines in pieces and with a carriage return are whole commands; other lines pass untouched', () => {
  run([['page', 'go dep'], ['page', 'th 9\r\n'], ['engine', D1], ['page', 'st'], ['page', 'op\r\n'], ['engine', 'bestmove e2e4'], ['engine', 'readyok']],
    { engine: 'go depth 9\r\nstop\n', page: [D1, 'bestmove e2e4', 'readyok'] });
});

test('the end of the engine clears a movetime timer: neither a stop nor an answer comes later', () => {
  run([['page', 'go movetime 60000\n'], ['engine', D1]], { engine: 'go movetime 60000\n', page: [D1] });
  limits.dispose();
  run([['wait', 60000]], { engine: 'go movetime 60000\n', page: [D1] });
});
