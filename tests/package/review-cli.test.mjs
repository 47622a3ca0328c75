// `quellark review` of the npm package as a user runs it: the same file of games reviewed by the
// Node.js engine and by the native engine gives byte-identical PGN, twice each, with the game
// that cannot be read named on standard error and exit status 1. QUELLARK_NODE_ENGINE names the
// package's bin/quellark.js (default: the package staged by scripts/package), QUELLARK_NATIVE
// the native engine (default: the release build).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
const BIN = path.resolve(process.env.QUELLARK_NODE_ENGINE ?? path.join(ROOT, 'build/npm/package/bin/quellark.js'));
const NATIVE = path.resolve(process.env.QUELLARK_NATIVE ?? path.join(ROOT, 'build/release/quellark'));
const GAMES = path.join(ROOT, 'tests/data/review-games.pgn');
assert.ok(existsSync(BIN), `no npm package at ${BIN}: run scripts/package first`);
assert.ok(existsSync(NATIVE), `no native engine at ${NATIVE}`);

async function review(args) {
  try {
    const { stdout, stderr } = await promisify(execFile)(process.execPath, [BIN, 'review', ...args, GAMES], { maxBuffer: 1 << 24 });
    return { status: 0, stdout, stderr };
  } catch (error) {
    return { status: error.code, stdout: error.stdout, stderr: error.stderr };
  }
}

test('the Node.js engine and the native engine annotate the games byte for byte alike, every time', async () => {
  const runs = [];
  for (const args of [['--jobs', '2'], ['--engine', NATIVE, '--jobs', '2'], ['--jobs', '1'], ['--engine', NATIVE, '--jobs', '3']]) {
    runs.push({ args, ...(await review(args)) });
  }
  for (const run of runs) {
    assert.equal(run.status, 1, `${run.args.join(' ')}: a game failed`);
    assert.match(run.stderr, /game 2 \(line 12\): move 2 for White, "Ke3", is not a legal move/);
    assert.equal(run.stdout, runs[0].stdout, `${run.args.join(' ')} writes what ${runs[0].args.join(' ')} wrote`);
  }
  assert.equal(runs[0].stdout.match(/^\[Event /gm).length, 3);
  assert.match(runs[0].stdout.replace(/\s+/g, ' '), /\$4 \{\[%eval -9\.96\] \[%clk 0:01:00\] Blunder\./);
});
