#!/usr/bin/env node
// One of the play page's levels (web/chess/levels.js) as a UCI engine, so that a match runner can
// measure it: it reads UCI on stdin, lets the level choose each move with the native engine as
// its search, and answers with the level's move.
//
//   node bench/level-engine.mjs [--speed F] [--seed N] LEVEL [ENGINE]
//
// ENGINE: the engine command (default build/release/quellark). --speed F: the speed of the engine
// that the measurement stands for, relative to this one: every time in the go commands sent to
// ENGINE is multiplied by F, so that it searches about as many nodes as an engine F times as fast
// would in the full time (0.7 for the page's WebAssembly engine against the native one).
// --seed N: the level's random choices repeat from game to game (default: Math.random).
// The engine's name gets ", level N" added. Its answer to go is one info line with the score and
// line of the move chosen, then the bestmove. As the engine itself does, it answers a go in a
// position with no legal move with `bestmove a1a1`, and at full strength a go without the side to
// move's clock searches until `stop`.
import { createInterface } from 'node:readline';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { performance } from 'node:perf_hooks';
import path from 'node:path';
import { chooseMove, levelById, playerName, seededRandom } from '../web/chess/levels.js';
import { UciEngine } from '../tests/referee/uci_engine.mjs';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
// The rules come from the page's own copy of chess.js (npm ci in web/).
const { Chess } = createRequire(path.join(root, 'web', 'package.json'))('chess.js');
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
// Generous limits: a level's searches are short, and an engine past these has hung.
const HANDSHAKE_MS = 60_000;
const SEARCH_MARGIN_MS = 60_000;
// A search without a clock ends only at `stop`: no deadline of its own (a day stands for none).
const UNTIMED_MS = 86_400_000;

// The engine's clock figures, scaled; 0 stays 0 and nothing else falls to 0, which would mean
// no clock at all.
export function scaleGo(goLine, speed) {
  return goLine.replace(/\b(wtime|btime|winc|binc) (\d+)/g, (_, word, ms) =>
    `${word} ${Number(ms) === 0 ? 0 : Math.max(1, Math.floor(Number(ms) * speed))}`);
}

// "position startpos|fen F... [moves m...]" as { fen, moves }.
function parsePosition(words) {
  const at = words.indexOf('moves');
  const head = at < 0 ? words : words.slice(0, at);
  const moves = at < 0 ? [] : words.slice(at + 1);
  return { fen: head[0] === 'fen' ? head.slice(1).join(' ') : START, moves };
}

// The go command's clock, or undefined when the side to move has none (a time of 0 is none, as
// for the engine); the other side's time defaults to the mover's.
function parseClock(words, turn) {
  const number = (name) => {
    const at = words.indexOf(name);
    const value = at < 0 ? NaN : Number(words[at + 1]);
    return value > 0 ? value : undefined;
  };
  const own = number(turn === 'w' ? 'wtime' : 'btime');
  if (own === undefined) return undefined;
  return { wtime: number('wtime') ?? own, btime: number('btime') ?? own, winc: number('winc') ?? 0, binc: number('binc') ?? 0 };
}

// The legal moves of a position, its side to move and whether it is in check. A game's position lines grow by two moves at a time, and
// replaying hundreds of moves with chess.js at every go would cost tens of milliseconds of the
// clock, so the board of the last position goes on from where it was.
let last = { fen: null, moves: [], board: null };
function positionFacts({ fen, moves }) {
  const goesOn = last.fen === fen && last.moves.length <= moves.length && last.moves.every((m, i) => m === moves[i]);
  const board = goesOn ? last.board : new Chess(fen);
  for (const text of moves.slice(goesOn ? last.moves.length : 0))
    board.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
  last = { fen, moves, board };
  return { legal: board.moves({ verbose: true }).map((move) => move.lan), turn: board.turn(), check: board.isCheck(), now: board.fen() };
}

async function main() {
  const { values, positionals } = parseArgs({
    allowPositionals: true,
    options: { speed: { type: 'string', default: '1' }, seed: { type: 'string' } },
  });
  const level = levelById(positionals[0]);
  const speed = Number(values.speed);
  if (!level || positionals.length > 2 || !(speed > 0)) {
    console.error('usage: node bench/level-engine.mjs [--speed F] [--seed N] LEVEL [ENGINE]  (LEVEL 1 to 8)');
    process.exitCode = 2;
    return;
  }
  const say = (line) => process.stdout.write(line + '\n');
  // The level cannot go on without its engine.
  const failed = (error) => {
    console.error(`level-engine: ${error.message}`);
    process.exit(1);
  };
  const engine = new UciEngine(positionals[1] ?? path.join(root, 'build', 'release', 'quellark'), 'engine');
  engine.start();
  await engine.handshake(HANDSHAKE_MS).catch(failed);
  const random = values.seed === undefined ? Math.random : seededRandom(Number(values.seed));
  const search = async (positionLine, goLine) => {
    const scaled = scaleGo(goLine, speed);
    const clock = Math.max(0, ...[...scaled.matchAll(/\b[wb]time (\d+)/g)].map((match) => Number(match[1])));
    const reply = await engine.think(positionLine, scaled, clock + SEARCH_MARGIN_MS).catch(failed);
    for (const text of engine.infoStrings.splice(0)) say(text);
    return { bestmove: reply.bestmove === 'a1a1' ? null : reply.bestmove, score: reply.score ?? 0, pv: reply.pv ?? [] };
  };
  let position = { fen: START, moves: [] };
  let untimed = false;  // a full-strength search without a clock runs, waiting for stop

  const commands = {
    uci: () => {
      say(`id name ${playerName(engine.name, level)}`);
      if (engine.author) say(`id author ${engine.author}`);
      say('uciok');
    },
    isready: () => engine.ready(HANDSHAKE_MS).then(() => say('readyok'), failed),
    ucinewgame: () => engine.send('ucinewgame'),
    position: (words) => {
      position = parsePosition(words);
    },
    go: async (words) => {
      const { legal, turn, check, now } = positionFacts(position);
      if (!legal.length) {
        say(`info depth 1 score cp ${check ? -32000 : 0} pv`);
        say('bestmove a1a1');
        return;
      }
      const clock = parseClock(words, turn);
      if (level.moveMs === null && !clock) {
        // The engine's own search, its lines passed on as they come.
        const { fen, moves } = position;
        engine.send(`position fen ${fen}${moves.length ? ` moves ${moves.join(' ')}` : ''}`);
        engine.send('go infinite');
        untimed = true;
        const reply = await engine.waitFor((line) => line.text.startsWith('bestmove'), performance.now() + UNTIMED_MS,
          (line) => line.text.startsWith('info') && say(line.text)).catch(failed).finally(() => { untimed = false; });
        say(reply.text);
        return;
      }
      const choice = await chooseMove({ ...position, legalMoves: legal, clock, position: now }, level, search, random);
      say(`info score cp ${choice.score} pv ${choice.pv.join(' ')}`);
      say(`bestmove ${choice.move}`);
    },
  };

  // One command after the other, as they came: a go answers before the next line is read.
  let queue = Promise.resolve();
  const input = createInterface({ input: process.stdin });
  input.on('line', (line) => {
    const [word, ...words] = line.trim().split(/\s+/);
    // stop cannot wait its turn behind the search it ends; the level's own searches are short
    // and end by themselves.
    if (word === 'stop') {
      if (untimed) engine.send('stop');
      return;
    }
    queue = queue.then(async () => {
      if (word === 'quit') {
        input.close();
        return;
      }
      try {
        await commands[word]?.(words);
      } catch (error) {
        say(`info string ${error.message}`);
      }
    });
  });
  await new Promise((resolve) => input.on('close', resolve));
  await queue;
  await engine.quit(HANDSHAKE_MS);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main();
