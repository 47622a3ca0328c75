// The plain worker in Chromium as pages written for other engines' workers use it: isready
// answered during a search, commands sent during a search carried out after its answer and in
// order, at full strength and at the levels, and options it does not have refused with a
// message. The reference is a second plain worker given one search at a time. Needs the site
// from scripts/build-web.
import { after, before, describe } from 'node:test';
import assert from 'node:assert/strict';

import { SITE, assertSiteBuilt, launchBrowser, webRequire, test } from './browser.mjs';
import { exchange, startWorker, timeless } from './plain-worker.mjs';
import { startServer } from '../../web/serve.mjs';

assertSiteBuilt();
const { Chess } = webRequire('chess.js');

const WORKER = '/engine/quellark-uci-worker.js';
// A choosing level, a level that plays the engine's own search of 25 ms (long enough for the
// commands that follow its go to arrive while it runs), and the engine itself.
const SKILLS = [['a scoring level (Skill Level 0)', 0], ['a searching level (Skill Level 17)', 17], ['full strength', 20]];

let browser, server, page, reference;
before(async () => {
  browser = await launchBrowser();
  server = await startServer({ root: SITE, isolation: false });
  [page, reference] = await Promise.all([browser.newPage(), browser.newPage()]);
  for (const p of [page, reference]) {
    await p.goto(`${server.url}engine/`);
    await startWorker(p, WORKER);
    await exchange(p, ['uci'], /^uciok$/);
  }
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const answers = (lines) => lines.filter((line) => line.startsWith('bestmove')).map((line) => line.split(' ')[1]);

function assertLegal(move, played = []) {
  const chess = new Chess();
  played.forEach((lan) => chess.move({ from: lan.slice(0, 2), to: lan.slice(2, 4), promotion: lan[4] }));
  assert.ok(chess.moves({ verbose: true }).some((legal) => legal.lan === move), `${move} after ${played.join(' ') || 'no move'}`);
}

const setSkill = (skill) => exchange(page, [`setoption name Skill Level value ${skill}`, 'isready'], /^readyok$/);

describe('commands sent during a search are carried out after its answer, in order', () => {
  for (const [name, skill] of SKILLS) {
    // As messages of their own, and as one message, which the worker reads in one go: then the
    // later lines surely come while the first search runs.
    const commands = ['position startpos', 'go infinite', 'stop', 'isready', 'position startpos moves e2e4', 'go wtime 60000 btime 60000'];
    const ways = [['messages', commands], ['one message', [commands.join('\n')]]];
    for (const [how, messages] of ways) test(`stop, then isready, position and go at once, as ${how}: ${name}`, async () => {
      await setSkill(skill);
      const { lines, errors } = await exchange(page, messages, /^bestmove/, 2);
      assert.deepEqual(errors, []);
      const [first, second] = answers(lines);
      assertLegal(first);
      assertLegal(second, ['e2e4']);
      // At once: before the search that follows it has answered.
      assert.equal(lines.filter((line) => line === 'readyok').length, 1);
      assert.ok(lines.indexOf('readyok') < lines.findLastIndex((line) => line.startsWith('bestmove')));
    });

    test(`isready during go infinite is answered, and the search goes on until stop: ${name}`, async () => {
      await setSkill(skill);
      const ready = await exchange(page, ['position startpos', 'go infinite', 'isready'], /^readyok$/);
      assert.equal(ready.lines.at(-1), 'readyok');
      assert.deepEqual(answers(ready.lines), []);
      const stopped = await exchange(page, ['stop']);
      assertLegal(answers(stopped.lines)[0]);
    });
  }

  test('three position and go depth 7 pairs sent at once get three answers, each for its own position', async () => {
    await setSkill(20);
    const positions = ['position startpos', 'position startpos moves e2e4 e7e5 g1f3',
      'position fen r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4'];
    const oneByOne = async () => {
      const lines = [];
      for (const position of positions) lines.push(...(await exchange(reference, [position, 'go depth 7'])).lines);
      return lines;
    };
    const [all, expected] = await Promise.all([exchange(page, positions.flatMap((position) => [position, 'go depth 7']), /^bestmove/, 3), oneByOne()]);
    assert.deepEqual(all.lines.map(timeless), expected.map(timeless));
  });
});

describe('an option it does not have, or a value not of its kind, gets a message and changes nothing', () => {
  const cases = [
    ['setoption name Hash value 16', /^info string setoption: there is no option "Hash"/],
    ['setoption name MultiPV value 3', /no option "MultiPV"/],
    ['setoption name Ponder value true', /no option "Ponder"/],
    ['setoption name Skill Level value abc', /^info string setoption Skill Level: the value is a whole number from 0 to 20, not "abc"; it is unchanged$/],
    ['setoption name Skill Level value', /Skill Level: .* not ""/],
    ['setoption name Skill Level value 1.5', /Skill Level: .* not "1\.5"/],
    ['setoption name Skill Level value -1', /Skill Level: .* not "-1"/],
    ['setoption name Skill Level value 25', /Skill Level: .* not "25"/],
    ['setoption name UCI_LimitStrength value yes', /UCI_LimitStrength: the value is true or false, not "yes"/],
    ['setoption name UCI_Elo value strong', /UCI_Elo: the value is a whole number, not "strong"/],
    ['setoption name Seed value abc', /Seed: the value is a whole number from 0 to 2147483647, not "abc"/],
    ['setoption name Seed value 2147483648', /Seed: .* not "2147483648"/],
    ['setoption Skill Level value 3', /^info string setoption needs "name"/],
    ['setoption name', /^info string setoption needs "name"/],
  ];
  let own;
  before(async () => {
    await exchange(page, ['setoption name UCI_LimitStrength value false', 'setoption name Skill Level value 20', 'isready'], /^readyok$/);
    own = (await exchange(reference, ['position startpos', 'go depth 1'])).lines.map(timeless);
  });
  for (const [command, message] of cases) {
    test(command, async () => {
      // Still full strength: the engine's own depth-1 search.
      const { lines } = await exchange(page, [command, 'position startpos', 'go depth 1']);
      assert.match(lines[0], message);
      assert.deepEqual(lines.slice(1).map(timeless), own);
    });
  }
});

// The worker closes itself after quit, so this comes last.
test('quit during a search stops it: the answer comes, then the worker ends', async () => {
  await setSkill(20);
  const { lines } = await exchange(page, ['position startpos', 'go infinite', 'quit']);
  assertLegal(answers(lines)[0]);
});
