// Two tabs of the page on one game, as a person has them: a tab that only opens, reloads or
// closes writes nothing and takes nothing from the other, whose review, analysis and learning
// round go on.
import assert from 'node:assert/strict';
import { GAME_WAIT, WAIT, data, openPage, setField, waitForData, test } from './play-fixtures/page.mjs';

const GAME_KEY = 'quellark-play-game';
const SANS = 'e4 e5 Nf3 Nc6 Bc4 Nd4 Nxe5 Qg5 Nxf7 Qxg2 Rf1 Qxe4+ Be2 Nf3#'.split(' ');
const FIXTURE = `[Event "Review"]\n[White "A"]\n[Black "B"]\n[Result "0-1"]\n\n${SANS.map((san, i) => (i % 2 ? san : `${i / 2 + 1}. ${san}`)).join(' ')} 0-1`;

// Counts the page's writes of its game record.
const COUNT_WRITES = () => {
  const set = Storage.prototype.setItem;
  window.gameWrites = 0;
  Storage.prototype.setItem = function setItem(key, value) {
    if (key === 'quellark-play-game') window.gameWrites++;
    return set.call(this, key, value);
  };
};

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
