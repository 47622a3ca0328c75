// `quellark review [--engine PATH] [--nodes N] [--jobs N] FILE.pgn ...`: every game of the files
// reviewed, several engines at once, and the annotated games written to standard output in the
// order of the input, [Annotator] naming the engine and its budget. The files are read as a
// stream: the first game starts at once, and only the games in review or waiting for their turn
// to be written are held. A game that cannot be read is named on standard error and the others
// go on; one whose engine failed is reviewed again on a new engine, and written as it was if that
// fails too.
import { once } from 'node:events';
import { stat } from 'node:fs/promises';
import os from 'node:os';

import { readPgn } from '../../chess/pgn.js';
import { annotatedPgn } from '../annotate.js';
import { reviewGame } from '../review.js';
import { readGames } from './games.js';
import { progressBar } from './progress.js';
import { openReviewer } from './reviewer.js';

const USAGE = 'usage: quellark review [--engine PATH] [--nodes N] [--jobs N] FILE.pgn ...';
// How many games beyond the oldest one not yet written may be in hand, for each engine.
const AHEAD = 4;

// The options that take a value: each sets its field from the value or returns a problem.
const OPTIONS = {
  '--engine': (options, value) => { options.engine = value; },
  '--jobs': (options, value) => {
    if (!/^[1-9]\d*$/.test(value)) return `--jobs takes a whole number of engines, 1 or more, not "${value}"`;
    options.jobs = Number(value);
  },
  '--nodes': (options, value) => {
    if (!/^[1-9]\d*$/.test(value)) return `--nodes takes a whole number of nodes a position, 1 or more, not "${value}"`;
    options.nodes = Number(value);
  },
};

// The options, or { problem } in words.
export function readArguments(args) {
  const options = { engine: null, nodes: null, jobs: os.availableParallelism?.() ?? os.cpus().length, files: [] };
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (OPTIONS[arg]) {
      const value = args[++i];
      if (value === undefined) return { problem: `${arg} needs a value` };
      const problem = OPTIONS[arg](options, value);
      if (problem) return { problem };
    } else if (arg.startsWith('-') && arg !== '-') {
      return { problem: `unknown option ${arg}` };
    } else {
      options.files.push(arg);
    }
  }
  if (!options.files.length) return { problem: 'no PGN file named' };
  return options;
}

// Text from a file or a program, fit for a terminal: control characters, and those that turn
// the direction of text, written as escapes.
const printable = (text) => String(text).replace(/[\x00-\x1f\x7f-\x9f\u2028\u2029\u202a-\u202e\u2066-\u2069]/g,
  (c) => (c.charCodeAt(0) < 0x100 ? `\\x${c.charCodeAt(0).toString(16).padStart(2, '0')}` : `\\u${c.charCodeAt(0).toString(16)}`));

// Every game of the files in order, numbered within its file. A file read as Latin-1 is told to
// `note`; one that cannot be read, is not text or is empty, to `fail`.
async function* allGames(files, { note, fail }) {
  let index = 0;
  for (const file of files) {
    let number = 0, start = 0, latin1 = false;
    try {
      for await (const game of readGames(file)) {
        const where = `${file}: game ${++number} (line ${game.line})`;
        if (game.latin1 && !latin1) note(`${where} is not UTF-8: it and any other such game of the file are read as Latin-1`);
        latin1 ||= game.latin1;
        yield { ...game, index: index++, where, size: game.bytes - start };
        start = game.bytes;
      }
    } catch (error) {
      fail(`${file} ${error.code ? `cannot be read: ${error.message}` : error.message}`);
    }
  }
}

// Runs the command; resolves with the exit status: 0 when every game was reviewed, 1 when one
// could not be read or reviewed (or a file not read), 2 for wrong arguments. `silenceMs`: how
// long an engine may give no line before it counts as hung (startEngine's).
export async function main(args, { nodeEngine, stdout = process.stdout, stderr = process.stderr, silenceMs }) {
  let failed = false;
  let bar = null;
  // A message takes the progress line's place; the line comes back with the next position.
  const say = (message) => stderr.write(`${bar?.clear() ?? ''}quellark review: ${printable(message)}\n`);
  const fail = (message) => {
    say(message);
    failed = true;
  };
  // A reader that has gone away (a pipe into head) ends the review, as it ends other tools.
  stdout.on?.('error', () => process.exit(1));
  const options = readArguments(args);
  if (options.problem) {
    say(options.problem);
    stderr.write(`${USAGE}\n`);
    return 2;
  }
  // The first engine is started before any work, so that one that cannot start is said once.
  let first;
  try {
    first = await openReviewer(options, nodeEngine, { silenceMs });
  } catch (error) {
    say(error.message);
    return 1;
  }
  const sizes = await Promise.all(options.files.map((file) => stat(file).then((stats) => stats.size, () => 0)));
  bar = progressBar(stderr, sizes.reduce((sum, size) => sum + size, 0));
  const games = allGames(options.files, { note: say, fail });

  // Games go out in the input's order as soon as those before them are done; a game in hand
  // too far ahead of the oldest unwritten one waits, so that one long game holds up no memory.
  const results = new Map();
  let written = 0, taken = 0, separator = '';
  const waiting = [];
  const flush = () => {
    for (; results.has(written); written++) {
      const text = results.get(written);
      results.delete(written);
      if (text) stdout.write(`${separator}${text}`);
      if (text) separator = '\n';
    }
    for (const wake of waiting.splice(0)) wake();
  };
  const room = async () => {
    while (taken - written >= AHEAD * options.jobs) await new Promise((resolve) => waiting.push(resolve));
    // Nor is output gathered for a reader slower than the review.
    if (stdout.writableNeedDrain) await once(stdout, 'drain');
  };

  const worker = async () => {
    const held = { engine: first };
    first = null;
    for (;;) {
      await room();
      const { value: game, done } = await games.next();
      if (done) break;
      taken++;
      results.set(game.index, await reviewOne(game, held));
      bar.finished(game);
      flush();
    }
    await held.engine?.close();
  };

  // The annotated game, the game as it was when its engine failed twice, or null when it
  // cannot be read.
  const reviewOne = async (game, held) => {
    let read;
    try {
      read = readPgn(game.text);
    } catch (error) {
      fail(`${game.where}: ${error.message}`);
      return null;
    }
    const moves = read.line.mainline().map((node) => node.uci);
    for (let attempt = 1; ; attempt++) {
      try {
        held.engine ??= await openReviewer(options, nodeEngine, { silenceMs });
        const review = await reviewGame({ startFen: read.line.startFen, moves }, held.engine.search, {
          shown: held.engine.shown, confirm: held.engine.confirm,
          onProgress: (done, total) => bar.position(game, done / total),
        });
        return annotatedPgn({ ...read, headers: { ...read.headers, Annotator: held.engine.annotator } }, review);
      } catch (failure) {
        const error = held.engine?.hung ? new Error(held.engine.hung) : failure;
        // An engine that failed is not trusted with the next try.
        await held.engine?.close();
        held.engine = null;
        if (attempt === 2) {
          fail(`${game.where}: written as it was, not reviewed: ${error.message} (twice)`);
          return `${game.text}\n`;
        }
        say(`${game.where}: ${error.message}; reviewed again on a new engine`);
      }
    }
  };

  await Promise.all(Array.from({ length: options.jobs }, worker));
  bar.done();
  return failed ? 1 : 0;
}
