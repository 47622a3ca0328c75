// What a player meets around a game: the first visit's choice of game, the engine's thinking
// kept from them during play, the engine's short first move, Rematch and where the focus goes.
import assert from 'node:assert/strict';
import {
  GAME_WAIT, WAIT, clickMove, data, openPage, screenshot, startGame, text, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';

const gos = async (page) => (await uciLog(page)).filter((line) => line.startsWith('> go'));
const rows = (page) => page.$$eval('#iterations tr', (all) => all.length);

test('a first visit starts with the choice of level, colour and clock; Start plays it', async () => {
  const { page, errors, close } = await openPage({ firstVisit: 'keep' });
  try {
    await waitForData(page, { welcome: true, phase: 'free' });
    assert.equal(await page.$eval('#welcome', (node) => node.hidden), false);
    assert.equal(await text(page, '#status'), 'Choose your game under New game.');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'level-select');
    assert.deepEqual(await gos(page), [], 'no game, so no engine move');
    await screenshot(page, 'first-visit');
    // On a phone the choice comes right under the board's status, before the move list.
    await page.setViewport({ width: 390, height: 844 });
    const [form, moves] = await Promise.all(['#new-game-form', '#moves-panel'].map((selector) =>
      page.$eval(selector, (node) => node.getBoundingClientRect().top)));
    assert.ok(form < moves, `the New game form at ${form} px, the moves at ${moves} px`);
    await page.setViewport({ width: 1280, height: 900 });
    await page.select('#level-select', '3');
    await startGame(page, { color: 'b', clock: '3+2' });
    await waitForData(page, { welcome: false, phase: 'playing', orientation: 'black', ply: 1 }, GAME_WAIT);
    assert.equal(await page.$eval('#welcome', (node) => node.hidden), true);
    assert.match(await page.$eval('#pgn-output', (node) => node.value), /\[White "Quellark 1\.0, level 3"\]/);
    await page.reload();
    await waitForData(page, { welcome: false, phase: 'playing', ply: 1 });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the engine\'s thinking is hidden during play at every level unless asked for, and shows after the game', async () => {
  const { page, errors, close } = await openPage();
  try {
    for (const level of ['8', '2']) {
      await page.select('#level-select', level);
      await startGame(page, { color: 'w', clock: '5+3' });
      await clickMove(page, 'e2', 'e4');
      await waitForData(page, { ply: 2, engine: 'idle' }, GAME_WAIT);
      assert.equal(await rows(page), 0, `level ${level}: nothing of its thinking during play`);
      assert.equal(await text(page, '#pv'), '');
      assert.equal(await text(page, '#score'), '–');
      assert.match(await text(page, '#eval-summary'), /hidden while you play/);
      // Asked for, the engine's last thinking shows at once; unticked, it goes.
      await page.click('#show-thinking');
      await page.waitForFunction(() => document.querySelectorAll('#iterations tr').length > 0, WAIT);
      assert.notEqual(await text(page, '#pv'), '', `level ${level}: its line`);
      assert.doesNotMatch(await text(page, '#eval-summary'), /hidden/);
      await page.click('#show-thinking');
      await page.waitForFunction(() => document.querySelectorAll('#iterations tr').length === 0, WAIT);
      assert.deepEqual([await text(page, '#pv'), await text(page, '#score')], ['', '–'], `level ${level}: cleared`);
      // After the game it shows, and the hidden sentence is gone.
      await page.click('#resign');
      await page.click('#resign-yes');
      await waitForData(page, { phase: 'over', reason: 'resignation' });
      await page.waitForFunction(() => document.querySelectorAll('#iterations tr').length > 0, WAIT);
      assert.doesNotMatch(await text(page, '#eval-summary'), /hidden/, `level ${level}`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the engine\'s untimed first move gets a short budget, not the game\'s', async () => {
  const { page, close } = await openPage();
  try {
    await startGame(page, { color: 'b', clock: '15+10' });
    await waitForData(page, { ply: 1 }, GAME_WAIT);
    assert.deepEqual(await gos(page), ['> go wtime 60000 btime 60000 winc 0 binc 0'], 'a one-minute clock\'s budget');
    // The move stays untimed: the game's clock is untouched by it.
    assert.equal(await page.$eval('#clock-white', (node) => node.dataset.ms), '900000');
  } finally {
    await close();
  }
});

test('after Yes, resign the focus is on Rematch, which plays the same game with the colours swapped', async () => {
  const { page, errors, close } = await openPage();
  try {
    await page.select('#level-select', '5');
    await startGame(page, { color: 'w', clock: '3+2' });
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    assert.equal(await page.$eval('#rematch', (node) => node.hidden), true, 'no rematch during a game');
    await page.click('#resign');
    await page.click('#resign-no');
    assert.equal(await page.evaluate(() => document.activeElement.id), 'resign');
    await page.click('#resign');
    await page.click('#resign-yes');
    await waitForData(page, { phase: 'over', reason: 'resignation' });
    await page.waitForFunction(() => document.activeElement.id === 'rematch', WAIT);
    await screenshot(page, 'rematch');
    const count = Number((await data(page)).gameCount);
    await page.keyboard.press('Enter');
    await waitForData(page, { gameCount: count + 1, phase: 'playing', orientation: 'black', ply: 1 }, GAME_WAIT);
    const pgn = await page.$eval('#pgn-output', (node) => node.value);
    assert.match(pgn, /\[White "Quellark 1\.0, level 5"\]\n\[Black "You"\]/);
    assert.match(pgn, /\[TimeControl "180\+2"\]/);
    assert.equal(await page.$eval('#rematch', (node) => node.hidden), true);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
