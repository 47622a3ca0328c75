// Two tabs of the page on one game, as a person has them: a tab that only opens, reloads or
// closes writes nothing and takes nothing from the other, whose review, analysis and learning
// round go on, and a review cut by closing its tab goes on in the other; one engine searches
// each engine turn, in one tab, and the other shows the moves.
import assert from 'node:assert/strict';
import {
  COUNT_WRITES,
  FIXTURES, GAME_WAIT, WAIT, clickMove, data, openPage, screenshot, setField, startGame, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';

const GAME_KEY = 'quellark-play-game';
const SANS = 'e4 e5 Nf3 Nc6 Bc4 Nd4 Nxe5 Qg5 Nxf7 Qxg2 Rf1 Qxe4+ Be2 Nf3#'.split(' ');
const FIXTURE = `[Event "Review"]\n[White "A"]\n[Black "B"]\n[Result "0-1"]\n\n${SANS.map((san, i) => (i % 2 ? san : `${i / 2 + 1}. ${san}`)).join(' ')} 0-1`;

// Another tab on the page, opened, reloaded and closed; returns its writes of the game, counted
// from its storage's point of view by the first tab's record before and after.
async function visitAndLeave({ browser, server }, page) {
  const before = await page.evaluate((key) => localStorage.getItem(key), GAME_KEY);
  const other = await browser.newPage();
  await other.evaluateOnNewDocument(COUNT_WRITES);
  await other.goto(server.url);
  await waitForData(other, { ply: SANS.length, engine: 'idle' });
  const writes = [await other.evaluate(() => window.gameWrites)];
  await other.reload();
  await waitForData(other, { ply: SANS.length, engine: 'idle' });
  writes.push(await other.evaluate(() => window.gameWrites));
  await other.close({ runBeforeUnload: true });
  await page.bringToFront();
  assert.deepEqual(writes, [0, 0], 'the other tab wrote nothing as it opened and reloaded');
  assert.equal(await page.evaluate((key) => localStorage.getItem(key), GAME_KEY), before, 'nor as it closed');
}

const note = (page) => page.$eval('#message', (box) => (box.hidden ? null : box.textContent));

test('a review, an analysis and a learning round in one tab go on through another tab\'s reload and close', async () => {
  const opened = await openPage({ height: 1400 });
  const { page, errors } = opened;
  try {
    await setField(page, '#pgn-input', FIXTURE);
    await page.click('#load-pgn');
    await waitForData(page, { ply: SANS.length, review: 'none' });

    await page.click('#review-start');
    await waitForData(page, { review: 'running' });
    await visitAndLeave(opened, page);
    assert.equal((await data(page)).review, 'running', 'the review goes on');
    await waitForData(page, { review: 'done' }, GAME_WAIT);

    // The last position is mate: the analysis is of the one before.
    await page.click('#nav-back');
    await page.click('#analyse');
    await waitForData(page, { analysis: 'running', viewPly: SANS.length - 1 });
    await visitAndLeave(opened, page);
    await waitForData(page, { analysis: 'running', engine: 'analysing', viewPly: SANS.length - 1 });
    assert.equal(await page.$eval('#analyse', (box) => box.checked), true);
    await page.click('#analyse');
    await waitForData(page, { analysis: 'off' });

    await page.click('#learn-start');
    await waitForData(page, { learn: 'asking', viewPly: 8 });
    await visitAndLeave(opened, page);
    assert.deepEqual([(await data(page)).learn, (await data(page)).viewPly], ['asking', '8']);
    assert.equal(await note(page), null, 'no word of a change in another tab');
    assert.deepEqual(errors, []);
  } finally {
    await opened.close();
  }
});

const goCount = async (page) => (await uciLog(page)).filter((line) => line.startsWith('> go')).length;
const marks = (page) => page.$$eval('#moves button.move', (buttons) => buttons.filter((b) => b.querySelector('.nag'))
  .map((b) => b.textContent.replace(/^\d+\.\s*|…\s*/g, '')));

test('a review cut by closing its tab goes on in a tab opened on the game meanwhile, once the first is gone', async () => {
  // The first tab's engine answers 5 searches and then never starts one, so that its review is
  // still under way whatever the machine's speed.
  const opened = await openPage({ engineModule: `${FIXTURES}/wrapped-engine.js`, knobs: { holdGoFrom: 6 } });
  const { page, browser, server, errors } = opened;
  try {
    await setField(page, '#pgn-input', FIXTURE);
    await page.click('#load-pgn');
    await waitForData(page, { ply: SANS.length, review: 'none' });
    await page.click('#review-start');
    await page.waitForFunction(() => document.getElementById('review-progress').value === 5, WAIT);

    const other = await browser.newPage();
    const otherErrors = [];
    other.on('pageerror', (error) => otherErrors.push(error.message));
    await other.goto(server.url);
    await waitForData(other, { ply: SANS.length, engine: 'idle', review: 'none' });
    assert.equal(await goCount(other), 0, 'the review is left to the tab running it');
    await page.close({ runBeforeUnload: true });
    await waitForData(other, { review: 'done', engine: 'idle' }, GAME_WAIT);
    assert.equal(await goCount(other), SANS.length - 5, 'the positions the closed tab had searched are not searched again');
    assert.deepEqual(await marks(other), ['Nxf7?', 'Rf1?', 'Be2??']);
    assert.deepEqual([...errors, ...otherErrors], []);
  } finally {
    await opened.close();
  }
});

test('two tabs on one game run one engine: each engine turn is searched once, in one tab, and a hidden tab hands it over', async () => {
  const opened = await openPage();
  const { page, browser, server, errors } = opened;
  try {
    await startGame(page, { color: 'w', clock: '15+10' });
    const other = await browser.newPage();
    const otherErrors = [];
    other.on('pageerror', (error) => otherErrors.push(error.message));
    await other.goto(server.url);
    await waitForData(other, { phase: 'playing', ply: 0, engine: 'idle' });
    // A tab in the background draws nothing until it is shown, as in any browser.
    const shown = async (tab, wanted) => {
      await tab.bringToFront();
      await waitForData(tab, wanted, GAME_WAIT);
      return data(tab);
    };

    // Moves made in either tab, each answered by one search in one of them.
    let ply = 0;
    for (const [tab, from, to] of [[page, 'e2', 'e4'], [other, 'd2', 'd4'], [page, 'g1', 'f3']]) {
      await shown(tab, { ply });
      await clickMove(tab, from, to);
      ply += 2;
      const { fen } = await shown(tab, { ply, engine: 'idle' });
      await shown(tab === page ? other : page, { ply, fen });
      assert.equal((await goCount(page)) + (await goCount(other)), ply / 2, `one search for each engine move by ply ${ply}`);
    }

    // The tab that searches is hidden while the other waits for the seat: it stops, and the
    // other, now in front, searches the move.
    await shown(page, { ply });
    await clickMove(page, 'b1', 'c3');
    await waitForData(page, { ply: ply + 1, engine: 'thinking' });
    await page.waitForFunction(async () => (await navigator.locks.query()).pending.length > 0, WAIT);
    const before = [await goCount(page), await goCount(other)];
    const moved = await shown(other, { ply: ply + 2, engine: 'idle' });
    const log = await uciLog(page);
    const lastGo = log.findLastIndex((line) => line.startsWith('> go'));
    assert.ok(log.slice(lastGo).includes('> stop'), 'the hidden tab stopped its search');
    assert.deepEqual([await goCount(page), await goCount(other)], [before[0], before[1] + 1], 'the tab in front searched the move once');
    await shown(page, { ply: ply + 2, fen: moved.fen });

    for (const tab of [page, other]) {
      assert.equal(await tab.$eval('#message', (box) => (box.hidden ? null : box.textContent)), null, 'no tab is told of a change');
    }
    await screenshot(other, 'two-tabs');
    assert.deepEqual([...errors, ...otherErrors], []);
  } finally {
    await opened.close();
  }
});

test('a tab whose engine turn waits for the seat says where the engine thinks, and searches once the holding tab closes', async () => {
  const opened = await openPage();
  const { page, browser, server, errors } = opened;
  try {
    await startGame(page, { color: 'w', clock: '5+3' });
    // Another tab of the page holds the seat of the engine's turn after 1. e4, as one searching
    // it does.
    const holder = await browser.newPage();
    await holder.goto(`${server.url}engine/`);
    await holder.evaluate((name) => {
      navigator.locks.request(name, () => new Promise(() => {}));
    }, 'quellark-engine-turn rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1 e2e4');
    await page.bringToFront();
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 1, phase: 'playing' });
    await page.waitForFunction(() => document.getElementById('status').textContent === 'Quellark is thinking in another tab of this page…', WAIT);
    assert.equal(await goCount(page), 0, 'no search while another tab has the seat');
    await screenshot(page, 'thinking-in-another-tab');
    await holder.close();
    await waitForData(page, { ply: 2, engine: 'idle' }, GAME_WAIT);
    assert.equal(await goCount(page), 1);
    assert.deepEqual(errors, []);
  } finally {
    await opened.close();
  }
});
