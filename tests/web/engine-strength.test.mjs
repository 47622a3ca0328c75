// The plain worker's strength options in Chromium: UCI_Elo and Skill Level play the page's
// levels. The reference is levels.js itself, choosing here in node with the same seed and given
// the position as the page gives it, its searches run by a second plain worker at full strength,
// which is the engine as it stands.
// Needs the site from scripts/build-web.
import { after, before, describe } from 'node:test';
import assert from 'node:assert/strict';

import { SITE, assertSiteBuilt, launchBrowser, webRequire, test } from './browser.mjs';
import { exchange, readInfo, startWorker } from './plain-worker.mjs';
import { startServer } from '../../web/serve.mjs';
import { chooseMove, kingWalks, levelById, seededRandom } from '../../web/chess/levels.js';
import { OPTION_LINES } from '../../web/engine/strength.js';

assertSiteBuilt();
const { Chess } = webRequire('chess.js');

const WORKER = '/engine/quellark-uci-worker.js';
const START = 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1';
// Two positions of one game, the second after the first's reply: the seed's stream runs on.
const GAME = [['e2e4', 'e7e5', 'g1f3'], ['e2e4', 'e7e5', 'g1f3', 'b8c6', 'f1b5']];
const SEED = 7;

let browser, server, page, referencePage;
before(async () => {
  browser = await launchBrowser();
  server = await startServer({ root: SITE, isolation: false });
  [page, referencePage] = await Promise.all([browser.newPage(), browser.newPage()]);
  for (const p of [page, referencePage]) {
    await p.goto(`${server.url}engine/`);
    await startWorker(p, WORKER);
  }
});
after(async () => {
  await browser?.close();
  await server?.close();
});

// The engine's answer to one of a level's searches, from the full-strength worker.
async function referenceSearch(positionLine, goLine) {
  const { lines } = await exchange(referencePage, [positionLine, goLine]);
  const last = readInfo(lines.filter((line) => line.startsWith('info depth')).at(-1));
  const bestmove = lines.at(-1).split(' ')[1];
  return { bestmove: bestmove === 'a1a1' ? null : bestmove, score: Number(/score cp (-?\d+)/.exec(lines.at(-2))[1]), pv: last.pv };
}

// What the page's levels.js plays at `level` from `fen` through the positions after `games`'s
// moves, from one stream of `seed`.
async function levelMoves(level, { fen = START, games = GAME, seed = SEED } = {}) {
  const random = seededRandom(seed);
  const moves = [];
  for (const played of games) {
    const chess = new Chess(fen);
    played.forEach((move) => chess.move(move));
    const legalMoves = chess.moves({ verbose: true }).map((move) => move.lan);
    const game = { fen, moves: played, legalMoves, position: chess.fen() };
    moves.push((await chooseMove(game, levelById(level), referenceSearch, random)).move);
  }
  return moves;
}

// What the worker plays through the same positions after `options` and `seedLines`.
async function workerMoves(options, { fen = START, games = GAME, seedLines = [`setoption name Seed value ${SEED}`] } = {}) {
  const moves = [];
  await exchange(page, [...options, ...seedLines, 'ucinewgame', 'isready'], /^readyok$/);
  for (const played of games) {
    const position = `position fen ${fen}${played.length ? ` moves ${played.join(' ')}` : ''}`;
    const { lines, errors } = await exchange(page, [position, 'go wtime 60000 btime 60000']);
    assert.deepEqual(errors, []);
    moves.push(lines.at(-1).split(' ')[1]);
  }
  return moves;
}

test('uci lists the options the worker adds, before uciok', async () => {
  const { lines } = await exchange(page, ['uci'], /^uciok$/);
  assert.deepEqual(lines, ['id name Quellark 1.0 QZ', 'id author Dorvanek', ...OPTION_LINES, 'uciok']);
});

describe('the options play the page\'s levels', () => {
  const cases = [
    ['Skill Level 0', ['setoption name UCI_LimitStrength value false', 'setoption name Skill Level value 0'], 1],
    ['Skill Level 7', ['setoption name Skill Level value 7'], 3],
    ['UCI_Elo 800 with UCI_LimitStrength', ['setoption name UCI_LimitStrength value true', 'setoption name UCI_Elo value 800'], 2],
    ['UCI_Elo 1400 with UCI_LimitStrength (the engine\'s own shortest search)', ['setoption name uci_limitstrength value TRUE', 'setoption name UCI_Elo value 1400'], 5],
  ];
  for (const [name, options, level] of cases) {
    test(`${name} plays level ${level}`, async () => {
      assert.deepEqual(await workerMoves(options), await levelMoves(level));
    });
  }

  test('the same seed after ucinewgame plays the same moves again', async () => {
    const options = ['setoption name UCI_LimitStrength value false', 'setoption name Skill Level value 0'];
    assert.deepEqual(await workerMoves(options), await workerMoves(options));
  });

  test('a Seed that is no number is refused and leaves the seed as it was', async () => {
    const options = ['setoption name UCI_LimitStrength value false', 'setoption name Skill Level value 0'];
    const seedLines = [`setoption name Seed value ${SEED}`, 'setoption name Seed value abc'];
    assert.deepEqual(await workerMoves(options, { seedLines }), await levelMoves(1));
  });

  test('level 4 keeps its king at home as the page does', async () => {
    // Black a piece down and castling still open: a short search finds the king's steps about as
    // good as anything, and seed 8 picks one unless the king rule counts them as losing.
    const fen = 'r3k2r/ppp1q1p1/2n1p3/5p2/6p1/2NP4/PPP1QPP1/R3NRK1 b kq - 1 14';
    const here = { fen, games: [[]], seed: 8 };
    const [move] = await workerMoves(['setoption name UCI_LimitStrength value false', 'setoption name Skill Level value 9'],
      { ...here, seedLines: ['setoption name Seed value 8'] });
    assert.deepEqual([move], await levelMoves(4, here));
    assert.ok(!kingWalks(fen).has(move), move);
  });
});

describe('a level\'s search and the protocol', () => {
  before(async () => {
    await exchange(page, ['setoption name UCI_LimitStrength value false', 'setoption name Skill Level value 0', 'isready'], /^readyok$/);
  });

  test('stop during a choosing level\'s search answers with a legal move', async () => {
    const result = await exchange(page, ['position startpos', 'go infinite', 'stop']);
    const chess = new Chess();
    assert.ok(chess.moves({ verbose: true }).some((move) => move.lan === result.lines.at(-1).split(' ')[1]), result.lines.at(-1));
  });

  test('after go ponder the answer waits for ponderhit, and the next go searches the page\'s position', async () => {
    // Only a pause can show that no answer comes; a slow machine makes it no less true. Info
    // lines may come, and isready is answered at once.
    const held = await page.evaluate(async (commands) => {
      commands.forEach((command) => window.worker.postMessage(command));
      await new Promise((resolve) => setTimeout(resolve, 1500));
      return window.received.slice(window.consumed).map(({ line }) => line).filter((line) => !line.startsWith('info'));
    }, ['position startpos moves e2e4', 'go ponder wtime 60000 btime 60000', 'isready']);
    assert.deepEqual(held, ['readyok']);
    const result = await exchange(page, ['ponderhit']);
    assert.match(result.lines.at(-1), /^bestmove /);
    // Back at full strength the engine searches e2e4's position, not one of the level's.
    await exchange(page, ['setoption name Skill Level value 20', 'isready'], /^readyok$/);
    const own = await exchange(page, ['go depth 1']);
    const reference = await exchange(referencePage, ['position startpos moves e2e4', 'go depth 1']);
    assert.deepEqual(own.lines.at(-1), reference.lines.at(-1));
  });
});
