// Games for the review benchmarks, the same for a seed on every machine: each opens with six
// random legal moves from a seeded generator, then the native engine plays both sides, each move
// its first iteration of `nodes` nodes (node counts are fixed, so the games are too), up to
// `maxPlies` plies or the end by the rules.
//
//   node bench/review/games.mjs [--games N] [--seed S] [--nodes N] [--max-plies N] [--jobs N] > games.pgn
import { createRequire } from 'node:module';
import { parseArgs } from 'node:util';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { seededRandom } from '../../web/chess/levels.js';
import { startEngine } from '../../web/review/cli/process-engine.js';
import { searchPosition } from '../../web/review/review.js';

// chess.js from the page's packages in web/.
const { Chess } = createRequire(new URL('../../web/package.json', import.meta.url))('chess.js');
const ROOT = fileURLToPath(new URL('../../', import.meta.url));
export const NATIVE = path.join(ROOT, 'build/release/quellark');
const RANDOM_PLIES = 6;

async function playGame(engine, seed, { nodes, maxPlies }) {
  const next = seededRandom(seed);
  const chess = new Chess();
  const start = chess.fen();
  const moves = [];
  while (!chess.isGameOver() && moves.length < maxPlies) {
    let uci;
    if (moves.length < RANDOM_PLIES) {
      const legal = chess.moves({ verbose: true });
      uci = legal[Math.floor(next() * legal.length)].lan;
    } else {
      uci = (await searchPosition(engine, start, moves, nodes)).pv[0];
    }
    chess.move({ from: uci.slice(0, 2), to: uci.slice(2, 4), promotion: uci[4] });
    moves.push(uci);
  }
  const result = chess.isCheckmate() ? (chess.turn() === 'w' ? '0-1' : '1-0') : chess.isGameOver() ? '1/2-1/2' : '*';
  chess.setHeader('Event', 'Review benchmark');
  chess.setHeader('Round', String(seed));
  chess.setHeader('Result', result);
  return `${chess.pgn({ maxWidth: 80 })}\n`;
}

// `count` games from seeds `seed`, `seed` + 1, ...: their PGN in seed order.
export async function generateGames({ count, seed = 1, nodes = 5000, maxPlies = 100, jobs = 4, engine = NATIVE }) {
  const games = new Array(count);
  let next = 0;
  await Promise.all(Array.from({ length: Math.min(jobs, count) }, async () => {
    const uci = await startEngine(engine);
    try {
      while (next < count) {
        const index = next++;
        games[index] = await playGame(uci, seed + index, { nodes, maxPlies });
      }
    } finally {
      await uci.close();
    }
  }));
  return games.join('\n');
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const { values } = parseArgs({
    options: {
      games: { type: 'string', default: '10' }, seed: { type: 'string', default: '1' },
      nodes: { type: 'string', default: '5000' }, 'max-plies': { type: 'string', default: '100' },
      jobs: { type: 'string', default: '4' }, engine: { type: 'string', default: NATIVE },
    },
  });
  process.stdout.write(await generateGames({
    count: Number(values.games), seed: Number(values.seed), nodes: Number(values.nodes),
    maxPlies: Number(values['max-plies']), jobs: Number(values.jobs), engine: values.engine,
  }));
}
