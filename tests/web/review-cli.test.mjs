// The review command in this process with the native engine: the files' games in their order,
// a game that cannot be read named by its number and line while the others go on, the progress
// on a terminal, and wrong arguments or engines refused with a message.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { webRequire } from './browser.mjs';
import { main, readArguments } from '../../web/review/cli/cli.js';
import { splitGames } from '../../web/chess/pgn-games.js';
import { startEngine } from '../../web/review/cli/process-engine.js';

const { Chess } = webRequire('chess.js');
const NATIVE = fileURLToPath(new URL('../../build/release/quellark', import.meta.url));
const GAMES = fileURLToPath(new URL('../data/review-games.pgn', import.meta.url));
const noNative = !existsSync(NATIVE) && 'build/release/quellark is not built';

// A stream that keeps what is written; `isTTY` as a terminal has it.
const sink = (isTTY = false) => ({ isTTY, text: '', write(chunk) { this.text += chunk; return true; } });

async function run(args, { tty = false } = {}) {
  const stdout = sink(), stderr = sink(tty);
  const status = await main(args, { nodeEngine: null, stdout, stderr });
  return { status, stdout: stdout.text, stderr: stderr.text };
}

test('a file is cut into its games at the tags after moves, comments with brackets included', () => {
  const games = splitGames('[Event "a"]\n\n1. e4 {a [%clk 0:01:00]\n[bracket] inside} e5 *\n\n[Event "b"]\n[Round "2"]\n\n1. d4 *\n');
  assert.deepEqual(games.map((game) => game.line), [1, 6]);
  assert.match(games[0].text, /\[bracket\] inside\} e5 \*$/);
  assert.deepEqual(splitGames('1. e4 e5 *').map((game) => game.line), [1], 'moves without tags');
});

test('arguments: the engine, the jobs and the files; wrong ones said in words', () => {
  assert.deepEqual(readArguments(['--jobs', '3', '--engine', '/x/quellark', 'a.pgn', 'b.pgn']),
    { engine: '/x/quellark', jobs: 3, files: ['a.pgn', 'b.pgn'] });
  for (const [args, problem] of [
    [[], /no PGN file/], [['--jobs', '0', 'a.pgn'], /--jobs takes a whole number/], [['--jobs'], /needs a value/],
    [['--fast', 'a.pgn'], /unknown option --fast/],
  ]) assert.match(readArguments(args).problem, problem, args.join(' '));
});

test('every readable game annotated in the input order, the broken one named, exit 1', { skip: noNative }, async () => {
  const { status, stdout, stderr } = await run(['--engine', NATIVE, '--jobs', '3', GAMES]);
  assert.equal(status, 1);
  assert.equal(stderr, `quellark review: ${GAMES}: game 2 (line 12): move 2 for White, "Ke3", is not a legal move in that position\n`);
  const games = splitGames(stdout);
  assert.deepEqual(games.map((game) => /\[Round "(\d)"\]/.exec(game.text)[1]), ['1', '3', '4']);
  for (const game of games) new Chess().loadPgn(game.text, { strict: true });
  assert.match(games[1].text.replace(/\s+/g, ' '), /4\. d3 \$4 \{\[%eval [^}]*\[%clk 0:01:00\] Blunder\. It misses a forced mate\. Qxf7# was best\.\}/);
  const alone = await run(['--engine', NATIVE, '--jobs', '1', GAMES]);
  assert.equal(alone.stdout, stdout, 'one engine writes what three wrote');
});

test('the progress on a terminal: games, positions a second and the time left, cleared at the end', { skip: noNative }, async () => {
  const { stderr } = await run(['--engine', NATIVE, '--jobs', '2', GAMES], { tty: true });
  assert.match(stderr, /\r\[[#.]{24}\] games 3\/3, \d+ positions\/s, \d+:\d\d left/);
  assert.match(stderr, /\r\x1b\[K$/);
  const piped = await run(['--engine', NATIVE, GAMES]);
  assert.doesNotMatch(piped.stderr, /positions\/s/, 'none into a pipe');
});

test('a missing file, an engine that is not Quellark and one that does not start are named, exit 1', async () => {
  const scratch = mkdtempSync(path.join(tmpdir(), 'quellark-review-'));
  try {
    const missing = await run(['--engine', NATIVE, path.join(scratch, 'none.pgn')]);
    assert.equal(missing.status, 1);
    assert.match(missing.stderr, /none\.pgn cannot be read/);
    const pgn = path.join(scratch, 'one.pgn');
    writeFileSync(pgn, '1. e4 e5 *\n');
    const other = path.join(scratch, 'other-engine');
    writeFileSync(other, '#!/bin/sh\nwhile read line; do [ "$line" = uci ] && printf "id name Other 2\\nuciok\\n"; done\n');
    chmodSync(other, 0o755);
    const wrong = await run(['--engine', other, pgn]);
    assert.equal(wrong.status, 1);
    assert.match(wrong.stderr, /is not Quellark \(it says "Other 2"\)/);
    assert.equal(wrong.stdout, '');
    const absent = await run(['--engine', path.join(scratch, 'no-such-engine'), pgn]);
    assert.equal(absent.status, 1);
    assert.match(absent.stderr, /no-such-engine could not be started/);
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

test('a program that never answers the handshake is ended after the wait', async () => {
  await assert.rejects(startEngine('cat', [], { handshakeMs: 200 }), /cat ended before answering uci: no uciok within 0.2 s/);
});
