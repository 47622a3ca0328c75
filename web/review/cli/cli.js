// `quellark review [--engine PATH] [--jobs N] FILE.pgn ...`: every game of the files reviewed,
// several engines at once, and the annotated games written to standard output in the order of
// the input. A game that cannot be read is named on standard error and the others go on.
import { readFile } from 'node:fs/promises';
import os from 'node:os';

import { readPgn } from '../../chess/pgn.js';
import { annotatedPgn } from '../annotate.js';
import { splitGames } from '../../chess/pgn-games.js';
import { startEngine } from './process-engine.js';
import { replay, reviewGame, uciSearch } from '../review.js';

const USAGE = 'usage: quellark review [--engine PATH] [--jobs N] FILE.pgn ...';

// The options, or { problem } in words.
export function readArguments(args) {
  const options = { engine: null, jobs: os.availableParallelism?.() ?? os.cpus().length, files: [] };
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '--engine' || arg === '--jobs') {
      const value = args[++i];
      if (value === undefined) return { problem: `${arg} needs a value` };
      if (arg === '--engine') options.engine = value;
      else if (!/^[1-9]\d*$/.test(value)) return { problem: `--jobs takes a whole number of engines, 1 or more, not "${value}"` };
      else options.jobs = Number(value);
    } else if (arg.startsWith('-') && arg !== '-') {
      return { problem: `unknown option ${arg}` };
    } else {
      options.files.push(arg);
    }
  }
  if (!options.files.length) return { problem: 'no PGN file named' };
  return options;
}

// One engine for the review: the native binary named, or the Node.js engine; only Quellark
// gives the review's figures.
async function openEngine(options, nodeEngine) {
  const engine = options.engine ? await startEngine(options.engine) : await startEngine(process.execPath, [nodeEngine]);
  if (!/^id name Quellark\b/.test(engine.name ?? '')) {
    await engine.close();
    throw new Error(`${options.engine} is not Quellark (it says "${engine.name?.slice('id name '.length) ?? 'no name'}"): another engine would not give the review's figures`);
  }
  return engine;
}

const clock = (seconds) => {
  const s = Math.max(0, Math.round(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
};

// The progress line on standard error while it is a terminal: games done, positions a second
// and the time left.
function progressBar(stream, games, positions) {
  if (!stream.isTTY) return { update() {}, done() {} };
  const started = performance.now();
  let shown = 0;
  return {
    update(gamesDone, positionsDone, force = false) {
      const now = performance.now();
      if (!force && now - shown < 100) return;
      shown = now;
      const seconds = (now - started) / 1000;
      const rate = seconds > 0 ? positionsDone / seconds : 0;
      const width = 24;
      const filled = Math.round((width * positionsDone) / Math.max(1, positions));
      const left = rate > 0 ? clock((positions - positionsDone) / rate) : '–';
      stream.write(`\r[${'#'.repeat(filled)}${'.'.repeat(width - filled)}] games ${gamesDone}/${games}, ` +
        `${rate.toFixed(0)} positions/s, ${left} left\x1b[K`);
    },
    done() {
      stream.write('\r\x1b[K');
    },
  };
}

// Runs the command; resolves with the exit status. `nodeEngine`: the Node.js engine's script.
export async function main(args, { nodeEngine, stdout = process.stdout, stderr = process.stderr }) {
  const say = (message) => stderr.write(`quellark review: ${message}\n`);
  // A reader that has gone away (a pipe into head) ends the review, as it ends other tools.
  stdout.on?.('error', () => process.exit(1));
  const options = readArguments(args);
  if (options.problem) {
    say(`${options.problem}\n${USAGE}`);
    return 2;
  }
  let failed = false;
  const games = [];
  for (const file of options.files) {
    let text;
    try {
      text = await readFile(file, 'utf8');
    } catch (error) {
      say(`${file} cannot be read: ${error.message}`);
      failed = true;
      continue;
    }
    splitGames(text).forEach((game, index) => {
      const where = `${file}: game ${index + 1} (line ${game.line})`;
      try {
        const read = readPgn(game.text);
        const nodes = read.line.mainline();
        const moves = nodes.map((node) => node.uci);
        games.push({ where, read, moves, positions: replay(read.line.startFen, moves).length });
      } catch (error) {
        say(`${where}: ${error.message}`);
        failed = true;
      }
    });
  }

  const total = games.reduce((sum, game) => sum + game.positions, 0);
  const bar = progressBar(stderr, games.length, total);
  let positionsDone = 0, gamesDone = 0, written = 0, next = 0;
  const results = new Array(games.length);
  // Games go out in the input's order as soon as those before them are done.
  let separator = '';
  const flush = () => {
    while (written < games.length && results[written] !== undefined) {
      if (results[written]) {
        stdout.write(`${separator}${results[written]}`);
        separator = '\n';
      }
      written++;
    }
  };
  if (!games.length) return failed ? 1 : 0;
  // The first engine is started before any work, so that one that cannot start is said once.
  let first;
  try {
    first = await openEngine(options, nodeEngine);
  } catch (error) {
    say(error.message);
    return 1;
  }
  const worker = async () => {
    let engine = first;
    first = null;
    while (next < games.length) {
      const index = next++;
      const game = games[index];
      let counted = 0;
      try {
        engine ??= await openEngine(options, nodeEngine);
        const review = await reviewGame({ startFen: game.read.line.startFen, moves: game.moves }, uciSearch(engine), {
          onProgress: (done) => {
            positionsDone += done - counted;
            counted = done;
            bar.update(gamesDone, positionsDone);
          },
        });
        results[index] = annotatedPgn(game.read, review);
      } catch (error) {
        say(`${game.where}: ${error.message}`);
        failed = true;
        results[index] = null;
        // An engine that failed is not trusted with the next game.
        await engine?.close();
        engine = null;
      }
      positionsDone += game.positions - counted;
      gamesDone++;
      bar.update(gamesDone, positionsDone, true);
      flush();
    }
    await engine?.close();
  };
  await Promise.all(Array.from({ length: Math.min(options.jobs, games.length) }, worker));
  bar.done();
  return failed ? 1 : 0;
}
