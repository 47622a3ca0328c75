// The plain worker's strength options in Chromium: UCI_Elo and Skill Level play the page's
// levels. The reference is levels.js itself, choosing here in node with the same seed, its
// searches run by a second plain worker at full strength, which is the engine as it stands.
// Needs the site from scripts/build-web.
import { after, before, describe } from 'node:test';
import assert from 'node:assert/strict';

import { SITE, assertSiteBuilt, launchBrowser, webRequire, test } from './browser.mjs';
import { exchange, readInfo, startWorker } from './plain-worker.mjs';
import { startServer } from '../../web/serve.mjs';
import { chooseMove, levelById, seededRandom } from '../../web/chess/levels.js';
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

// What levels.js plays at `level` through the game's positions, from one seeded stream.
async function levelMoves(level) {
  const random = seededRandom(SEED);
  const moves = [];
  for (const played of GAME) {
    const chess = new Chess();
    played.forEach((move) => chess.move(move));
    const legalMoves = chess.moves({ verbose: true }).map((move) => move.lan);
    const chosen = await chooseMove({ fen: START, moves: played, legalMoves }, levelById(level), referenceSearch, random);
    moves.push(chosen.move);
  }
  return moves;
}

// What the worker plays through the game's positions after `options` and the seed.
async function workerMoves(options) {
  const moves = [];
  await exchange(page, [...options, `setoption name Seed value ${SEED}`, 'ucinewgame', 'isready'], /^readyok$/);
  for (const played of GAME) {
    const { lines, errors } = await exchange(page, [`position startpos moves ${played.join(' ')}`, 'go wtime 60000 btime 60000']);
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
    // Lines other than stop and ponderhit are dropped during the search, so only a pause can show
    // that no answer comes; a slow machine makes it no less true. Info lines may come.
    const held = await page.evaluate(async (commands) => {
      commands.forEach((command) => window.worker.postMessage(command));
      await new Promise((resolve) => setTimeout(resolve, 1500));
      return window.received.slice(window.consumed).map(({ line }) => line).filter((line) => !line.startsWith('info'));
    }, ['position startpos moves e2e4', 'go ponder wtime 60000 btime 60000', 'isready']);
    assert.deepEqual(held, []);
    const result = await exchange(page, ['ponderhit']);
    assert.match(result.lines.at(-1), /^bestmove /);
    // Back at full strength the engine searches e2e4's position, not one of the level's.
    await exchange(page, ['setoption name Skill Level value 20', 'isready'], /^readyok$/);
    const own = await exchange(page, ['go depth 1']);
    const reference = await exchange(referencePage, ['position startpos moves e2e4', 'go depth 1']);
    assert.deepEqual(own.lines.at(-1), reference.lines.at(-1));
  });

  test('a value out of range is refused with a message and changes nothing', async () => {
    const refused = [
      ['setoption name Skill Level value 25', /Skill Level: the value is a whole number from 0 to 20, not "25"/],
      ['setoption name UCI_Elo value strong', /UCI_Elo: the value is a whole number, not "strong"/],
      ['setoption name UCI_LimitStrength value yes', /UCI_LimitStrength: the value is true or false/],
    ];
    for (const [command, message] of refused) {
      const { lines } = await exchange(page, [command, 'isready'], /^readyok$/);
      assert.equal(lines.length, 2, command);
      assert.match(lines[0], message);
    }
    // Still full strength, as set last: the engine's own depth-1 line.
    const own = await exchange(page, ['position startpos', 'go depth 1']);
    const reference = await exchange(referencePage, ['position startpos', 'go depth 1']);
    assert.deepEqual(own.lines.map((line) => line.replace(/ time \d+ /, ' ')), reference.lines.map((line) => line.replace(/ time \d+ /, ' ')));
  });
});
