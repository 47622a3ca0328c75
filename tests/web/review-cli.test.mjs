// The review command in this process with the native engine: the files' games in their order,
// a game that cannot be read named by its number and line while the others go on, the progress
// on a terminal, and wrong arguments or engines that do not start refused with a message.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { webRequire } from './browser.mjs';
import { main, readArguments } from '../../web/review/cli/cli.js';
import { gameCutter } from '../../web/chess/pgn-games.js';
import { startEngine } from '../../web/review/cli/process-engine.js';

const { Chess } = webRequire('chess.js');
const NATIVE = fileURLToPath(new URL('../../build/release/quellark', import.meta.url));
const GAMES = fileURLToPath(new URL('../data/review-games.pgn', import.meta.url));
const noNative = !existsSync(NATIVE) && 'build/release/quellark is not built';

// The games of a text, each { line, text }, cut as the command cuts a file.
function splitGames(text) {
  const cutter = gameCutter();
  const games = text.split(/\r?\n/).map((row) => cutter.add(row)).filter(Boolean);
  if (cutter.end()) games.push(cutter.end());
  return games.map(({ line, rows }) => ({ line, text: rows.join('\n').trim() }));
}

// A stream that keeps what is written; `isTTY` as a terminal has it.
const sink = (isTTY = false) => ({ isTTY, text: '', write(chunk) { this.text += chunk; return true; } });

async function run(args, { tty = false, silenceMs } = {}) {
  const stdout = sink(), stderr = sink(tty);
  const status = await main(args, { nodeEngine: null, stdout, stderr, silenceMs });
  return { status, stdout: stdout.text, stderr: stderr.text };
}

test('a file is cut into its games at the tags after moves, comments with brackets included', () => {
  const games = splitGames('[Event "a"]\n\n1. e4 {a [%clk 0:01:00]\n[bracket] inside} e5 *\n\n[Event "b"]\n[Round "2"]\n\n1. d4 *\n');
  assert.deepEqual(games.map((game) => game.line), [1, 6]);
  assert.match(games[0].text, /\[bracket\] inside\} e5 \*$/);
  assert.deepEqual(splitGames('1. e4 e5 *').map((game) => game.line), [1], 'moves without tags');
});

test('arguments: the engine, its budget, the jobs and the files; wrong ones said in words', () => {
  assert.deepEqual(readArguments(['--jobs', '3', '--engine', '/x/quellark', '--nodes', '800000', 'a.pgn', 'b.pgn']),
    { engine: '/x/quellark', nodes: 800000, jobs: 3, files: ['a.pgn', 'b.pgn'] });
  assert.equal(readArguments(['a.pgn']).nodes, null, 'each engine\'s own budget');
  for (const [args, problem] of [
    [[], /no PGN file/], [['--jobs', '0', 'a.pgn'], /--jobs takes a whole number/], [['--jobs'], /needs a value/],
    [['--nodes', '1e5', 'a.pgn'], /--nodes takes a whole number/], [['--nodes', '0', 'a.pgn'], /--nodes takes/],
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
  assert.match(stderr, /game 2 \(line 12\)/);
  assert.equal(stderr.split('quellark review:').slice(0, -1).every((before) => before.endsWith('\r\x1b[K')), true, 'a message clears the line first');
  assert.match(stderr, /\r\[#{24}\] 100% games 4, \d+ positions\/s, 0:00 left/);
  assert.match(stderr, /\r\x1b\[K$/);
  const piped = await run(['--engine', NATIVE, GAMES]);
  assert.doesNotMatch(piped.stderr, /positions\/s/, 'none into a pipe');
});

test('a missing file, an engine that gives no score and one that does not start are named, exit 1', async () => {
  const scratch = mkdtempSync(path.join(tmpdir(), 'quellark-review-'));
  try {
    const missing = await run(['--engine', NATIVE, path.join(scratch, 'none.pgn')]);
    assert.equal(missing.status, 1);
    assert.match(missing.stderr, /none\.pgn cannot be read/);
    const pgn = path.join(scratch, 'one.pgn');
    writeFileSync(pgn, '1. e4 e5 *\n');
    const other = path.join(scratch, 'other-engine');
    writeFileSync(other, '#!/bin/sh\nwhile read line; do case "$line" in uci) printf "id name Other 2\\nuciok\\n";; isready) echo readyok;; go*) echo "bestmove e2e4";; esac; done\n');
    chmodSync(other, 0o755);
    const wrong = await run(['--engine', other, pgn]);
    assert.equal(wrong.status, 1);
    assert.match(wrong.stderr, /one\.pgn: game 1 \(line 1\): written as it was, not reviewed: the engine gave no score \(twice\)/);
    assert.equal(wrong.stdout, '1. e4 e5 *\n', 'the game as it was');
    const absent = await run(['--engine', path.join(scratch, 'no-such-engine'), pgn]);
    assert.equal(absent.status, 1);
    assert.match(absent.stderr, /no-such-engine was not found/);
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
});

test('a program that never answers the handshake is ended after the wait', async () => {
  await assert.rejects(startEngine('cat', [], { handshakeMs: 200 }), /cat ended before answering uci: no uciok within 0.2 s/);
});

const STAND_IN = fileURLToPath(new URL('./review-fixtures/stand-in-engine.mjs', import.meta.url));

// A scratch folder with a stand-in engine called `name` started with `args`, and files; removed
// after `body(folder)`.
async function inScratch(files, body, { name = 'stand-in', args = [] } = {}) {
  const folder = mkdtempSync(path.join(tmpdir(), 'quellark-review-'));
  try {
    const engine = path.join(folder, name);
    writeFileSync(engine, `#!/bin/sh\nexec "${process.execPath}" "${STAND_IN}" ${args.map((arg) => `"${arg}"`).join(' ')}\n`);
    chmodSync(engine, 0o755);
    for (const [file, content] of Object.entries(files)) writeFileSync(path.join(folder, file), content);
    return await body(folder, engine);
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

test('a Latin-1 file is read as Latin-1, and standard error says so', async () => {
  const latin1 = Buffer.from('[Event "Old file"]\n[White "M\xfcller"]\n\n1. e4 {gut gespielt, Herr M\xfcller} e5 *\n\n', 'latin1');
  const utf8 = Buffer.from('[Event "New file"]\n[White "Müller"]\n\n1. d4 *\n');
  await inScratch({ 'old.pgn': Buffer.concat([latin1, utf8]) }, async (folder, engine) => {
    const { status, stdout, stderr } = await run(['--engine', engine, path.join(folder, 'old.pgn')]);
    assert.equal(status, 0);
    assert.match(stderr, /old\.pgn: game 1 \(line 1\) is not UTF-8: it and any other such game of the file are read as Latin-1\n$/);
    assert.equal(stdout.match(/Müller/g).length, 3);
    assert.doesNotMatch(stdout, /\ufffd/);
  });
});

// Three games, the second one 6 moves long, the others shorter.
const THREE = ['[Round "1"]\n\n1. e4 e5 *', '[Round "2"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 *', '[Round "3"]\n\n1. c4 *'].join('\n\n');

test('a game whose engine died or hung is reviewed again on a new engine; if that fails too it is written as it was, exit 1', async () => {
  const died = 'the engine ended during the review';
  const hung = 'the engine gave no answer for 3 s and was ended';
  for (const [fault, once, status, message] of [
    ['--die-from', true, 0, new RegExp(`^quellark review: \\S+: game 2 \\(line 5\\): ${died}; reviewed again on a new engine\n$`)],
    ['--hang-from', true, 0, new RegExp(`^quellark review: \\S+: game 2 \\(line 5\\): ${hung}; reviewed again on a new engine\n$`)],
    ['--die-from', false, 1, new RegExp(`^quellark review: \\S+: game 2 \\(line 5\\): ${died}; reviewed again on a new engine\n` +
      `.*game 2 \\(line 5\\): written as it was, not reviewed: ${died} \\(twice\\)\n$`)],
  ]) {
    await inScratch({ 'three.pgn': THREE }, async (folder, engine) => {
      const result = await run(['--engine', engine, '--jobs', '1', path.join(folder, 'three.pgn')], { silenceMs: 3000 });
      assert.equal(result.status, status);
      assert.match(result.stderr, message);
      const games = splitGames(result.stdout);
      assert.deepEqual(games.map((game) => /\[Round "(\d)"\]/.exec(game.text)[1]), ['1', '2', '3'], 'no game lost');
      assert.ok([games[0], games[2]].every((game) => game.text.includes('[%eval 0.00]')));
      if (once) assert.match(games[1].text, /3\. Nc3 \{\[%eval 0\.00\]\}/);
      else assert.equal(games[1].text, THREE.split('\n\n').slice(2, 4).join('\n\n'), 'the game as it was');
    }, { args: [fault, '4', ...(once ? ['--once', path.join(tmpdir(), `quellark-died-${process.pid}`)] : [])] });
    rmSync(path.join(tmpdir(), `quellark-died-${process.pid}`), { force: true });
  }
});

test('an empty, a blank, a binary and a UTF-16 file, and a move with control characters: said in words without raw bytes, exit 1', async () => {
  const files = {
    'empty.pgn': ['', /empty\.pgn is empty$/],
    'blank.pgn': ['\n \n\n', /blank\.pgn holds no games, only blank lines$/],
    'image.pgn': [Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52]), /image\.pgn is not a text file \(a byte 0x1a on line 2\): it is not read from the game there on$/],
    'wide.pgn': [Buffer.from('\ufeff1. e4 *', 'utf16le'), /wide\.pgn is UTF-16, which this command does not read: save it as UTF-8$/],
    'turned.pgn': ['1. e4 e\u202e5\u0085 *\n', /turned\.pgn: game 1 \(line 1\): move 1 for Black, "e\\u202e5\\x85", is not a legal move in that position$/],
  };
  await inScratch(Object.fromEntries(Object.entries(files).map(([name, [content]]) => [name, content])), async (folder, engine) => {
    for (const [name, [, message]] of Object.entries(files)) {
      const { status, stdout, stderr } = await run(['--engine', engine, path.join(folder, name)]);
      assert.equal(status, 1, name);
      assert.equal(stdout, '', name);
      assert.match(stderr.trim().split('\n').at(-1), message, name);
      assert.match(stderr, /^[\x20-\x7e\n]*$/, `${name}: nothing but printable text`);
    }
  });
});

test('--engine finds a file in the current folder, and says of one that is no engine why', async () => {
  const home = process.cwd();
  await inScratch({ 'README.md': '# Notes\n', 'one.pgn': '1. e4 *\n' }, async (folder) => {
    process.chdir(folder);
    try {
      const found = await run(['--engine', 'stand-in', 'one.pgn']);
      assert.equal(found.status, 0, found.stderr);
      assert.match(found.stdout, /1\. e4 \{\[%eval 0\.00\]\} \*/);
      assert.match((await run(['--engine', 'README.md', 'one.pgn'])).stderr, /README\.md is not a UCI engine: it is not an executable file\n$/);
      chmodSync('README.md', 0o755);
      assert.match((await run(['--engine', 'README.md', 'one.pgn'])).stderr, /README\.md is not a UCI engine: it is neither a program nor a script\n$/);
      assert.match((await run(['--engine', `${folder}/`, 'one.pgn'])).stderr, /is a folder, not a UCI engine\n$/);
    } finally {
      process.chdir(home);
    }
  });
});

test('games without tags are cut at the result that ends their movetext, and a game too big to be one is refused', async () => {
  assert.deepEqual(splitGames('1. e4 e5 1-0\n\n1. d4 {a comment that ends in\n0-1} d5 *\n1. c4 c5 1/2-1/2 ; drawn\n2. Nf3 *')
    .map((game) => game.text), ['1. e4 e5 1-0', '1. d4 {a comment that ends in\n0-1} d5 *', '1. c4 c5 1/2-1/2 ; drawn', '2. Nf3 *']);
  const row = 'words '.repeat(1000);
  for (const [huge, message] of [
    [`1. e4 {${`${row}\n`.repeat(3000)}} e5 *`, /huge\.pgn has a game of more than 16 MB \(from line 5\): it is not read from there on\n$/],
    [`1. e4 {${row.repeat(3000)}} e5 *`, /huge\.pgn has a line of more than 16 MB \(line 7\): it is not read from the game there on\n$/],
  ]) {
    await inScratch({ 'huge.pgn': `[Event "small"]\n\n1. e4 *\n\n[Event "huge"]\n\n${huge}\n` }, async (folder, engine) => {
      const { status, stdout, stderr } = await run(['--engine', engine, path.join(folder, 'huge.pgn')]);
      assert.equal(status, 1);
      assert.match(stderr, message);
      assert.deepEqual(splitGames(stdout).map((game) => /\[Event "(\w+)"\]/.exec(game.text)[1]), ['small']);
    });
  }
});

test('an engine that does not end with its input is killed after the wait', { timeout: 60_000 }, async () => {
  const engine = await startEngine('sh', ['-c', 'echo "id name Stubborn"; echo uciok; exec sleep 600'], { closeMs: 200 });
  await engine.close();
  assert.equal(await engine.next(), null, 'it has ended');
});
