// The review with an engine other than Quellark: its info lines read, its fixed protocol (a
// cleared hash and `go nodes N` in every position, one thread, a blunder's positions searched
// again at twice the budget), and the command line's --engine and --nodes with a script that
// plays a strong engine's part, named in [Annotator].
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { main } from '../../web/review/cli/cli.js';
import { nodesSearch, readInfo } from '../../web/review/reviewers.js';
import { MATE } from '../../web/chess/chances.js';

const FIXED = fileURLToPath(new URL('./review-fixtures/fixed-engine.mjs', import.meta.url));
const sink = () => ({ isTTY: false, text: '', write(chunk) { this.text += chunk; return true; } });

test('info lines: centipawns, mates both ways, MultiPV kept apart; no exact score (a bound), no line', () => {
  for (const [line, score, pv, multipv] of [
    ['info depth 12 seldepth 20 multipv 1 score cp -35 nodes 100 nps 5 time 20 pv e2e4 e7e5', -35, ['e2e4', 'e7e5'], 1],
    ['info depth 20 score mate 1 pv d8h4', MATE - 1, ['d8h4'], 1],
    ['info depth 20 score mate 3 pv a1a8', MATE - 5, ['a1a8'], 1],
    ['info depth 20 score mate -2 pv g1h1', -(MATE - 4), ['g1h1'], 1],
    ['info depth 0 score mate 0', -MATE, [], 1],
    ['info depth 9 multipv 2 score cp 40 pv b1c3', 40, ['b1c3'], 2],
  ]) assert.deepEqual(readInfo(line), { score, pv, multipv }, line);
  for (const line of ['info depth 5 currmove e2e4 currmovenumber 1', 'info string NNUE evaluation enabled',
    'info depth 3 score wdl 1 2 3 pv e2e4', 'bestmove e2e4', 'info depth 4 score cp x pv e2e4',
    'info depth 22 seldepth 27 multipv 1 score cp 17 lowerbound nodes 1000459 pv d2d3 f8c5',
    'info depth 22 multipv 1 score cp -12 upperbound nodes 1000459 pv g8f6']) {
    assert.equal(readInfo(line), null, line);
  }
});

test('--engine with another engine: one thread, a cleared hash and go nodes in every position, a blunder searched again, named in [Annotator]', async () => {
  const scratch = mkdtempSync(path.join(tmpdir(), 'quellark-other-'));
  try {
    const pgn = path.join(scratch, 'game.pgn');
    // Out of the named openings at once, so that its moves may be marked.
    writeFileSync(pgn, '[Event "Other"]\n[Result "*"]\n\n1. a3 a6 2. Nf3 Nc6 3. h3 *\n');
    const log = path.join(scratch, 'log');
    process.env.FIXED_ENGINE_LOG = log;
    const stdout = sink(), stderr = sink();
    const status = await main(['--engine', FIXED, '--nodes', '1234', '--jobs', '1', pgn], { nodeEngine: null, stdout, stderr });
    assert.equal(stderr.text, '');
    assert.equal(status, 0);
    const out = stdout.text;
    assert.match(out, /\[Annotator "Fixed Judge 2 \(1234 nodes a position, 2468 for a blunder\)"\]/);
    // Its last exact line of MultiPV 1 in each position, White's side; not the shallow one, not
    // line 2, not the bound. The mate that made 2. Nf3 and 2... Nc6 blunders is not there deeper.
    const evals = [...out.matchAll(/\[%eval ([^\]]+)\]/g)].map((found) => found[1]);
    assert.deepEqual(evals, ['0.00', '-0.10', '0.20', '-0.30', '0.40', '-0.50']);
    assert.doesNotMatch(out, /\?\?|Blunder/);

    const sent = readFileSync(log, 'utf8').trim().split('\n');
    assert.deepEqual(sent.slice(0, 2), ['uci', 'setoption name Threads value 1']);
    const moves = 'a2a3 a7a6 g1f3 b8c6 h2h3'.split(' ');
    const perPosition = moves.map((_, k) => k).concat(moves.length).flatMap((k) => [
      'ucinewgame', 'setoption name Clear Hash', 'isready',
      `position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1${k ? ` moves ${moves.slice(0, k).join(' ')}` : ''}`,
      'go nodes 1234',
    ]);
    assert.deepEqual(sent.slice(2, 2 + perPosition.length), perPosition);
    // The positions before and after each of the two blunders, once each, at twice the budget.
    const again = sent.slice(2 + perPosition.length).filter((line) => /^(position|go)/.test(line));
    assert.deepEqual(again, [2, 3, 4].flatMap((k) => [
      `position fen rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 moves ${moves.slice(0, k).join(' ')}`, 'go nodes 2468',
    ]));
  } finally {
    delete process.env.FIXED_ENGINE_LOG;
    rmSync(scratch, { recursive: true, force: true });
  }
});

test('an engine that stops answering isready is given up, not waited for', async () => {
  const lines = [];
  const silent = { send: (line) => lines.push(line), next: () => new Promise(() => {}) };
  const search = nodesSearch(silent, { name: 'Mute', options: [] }, 10, { readyMs: 100 });
  await assert.rejects(search('8/8/8/8/8/8/8/K1k5 w - - 0 1', []), /did not answer isready within 0.1 s/);
  assert.deepEqual(lines, ['ucinewgame', 'isready'], 'no Clear Hash where the engine has none');
});
