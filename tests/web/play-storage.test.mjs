// A reload loses nothing: the game in progress, on the person's move or the engine's, and the
// settings come back from the browser's storage; a stored record that cannot be read is dropped
// with a message.
import assert from 'node:assert/strict';
import {
  GAME_WAIT, WAIT, clickMove, data, openPage, startGame, text, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';

const pgnOf = (page) => page.$eval('#pgn-output', (node) => node.value);
const clockOf = (page, id) => page.$eval(id, (node) => Number(node.dataset.ms));

async function reload(page) {
  await page.reload();
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
}

test('a game reloaded on the person\'s move goes on where it was, with its clocks', async () => {
  const { page, errors, close } = await openPage();
  try {
    await startGame(page, { color: 'w', clock: '3+2' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { ply: 4 }, GAME_WAIT);
    const before = { ...(await data(page)), pgn: await pgnOf(page), black: await clockOf(page, '#clock-black') };
    await reload(page);
    await waitForData(page, { phase: 'playing', ply: 4, fen: before.fen });
    assert.equal(await pgnOf(page), before.pgn);
    assert.equal(await text(page, '#status'), 'Your move');
    assert.equal(await clockOf(page, '#clock-black'), before.black, 'the engine\'s clock as it stood');
    const white = await clockOf(page, '#clock-white');
    assert.ok(white < 180_000 + 2000 && white > 100_000, `White's clock goes on from where it stood: ${white}`);
    assert.equal(await page.$eval('#clock-white', (node) => node.dataset.running), 'true');
    await clickMove(page, 'g1', 'f3');
    await waitForData(page, { ply: 6 }, GAME_WAIT);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a game reloaded on the engine\'s move asks it to move', async () => {
  const { page, close } = await openPage();
  try {
    await startGame(page, { color: 'w', clock: '15+10' });
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { engine: 'thinking' });
    await reload(page);
    await waitForData(page, { phase: 'playing', ply: 2 }, GAME_WAIT);
    const log = await uciLog(page);
    assert.ok(log.some((line) => /^> position fen \S+ w KQkq - 0 1 moves e2e4$/.test(line)));
    assert.equal(log.filter((line) => line.startsWith('> go')).length, 1);
  } finally {
    await close();
  }
});

test('settings come back after a reload; a stored record that cannot be read is dropped with a message', async () => {
  const { page, server, errors, close } = await openPage();
  try {
    await page.select('#color-select', 'b');
    await page.select('#clock-select', '10+5');
    await page.select('#level-select', '3');
    await page.click('#flip');
    await waitForData(page, { orientation: 'black' });
    await reload(page);
    assert.deepEqual(await page.$eval('#new-game-form', () => ['color-select', 'clock-select', 'level-select']
      .map((id) => document.getElementById(id).value)), ['b', '10+5', '3']);
    await waitForData(page, { orientation: 'black' });

    for (const stored of ['{"pgn": "1. e4 Ke7", "game": null}', 'not json', '{"pgn": "1. e4", "game": {"humanColor": "x"}}']) {
      // Written from another page of the site, after the play page has gone and kept its own.
      await page.goto(`${server.url}engine/`);
      await page.evaluate((stored) => localStorage.setItem('quellark-play-game', stored), stored);
      await page.goto(server.url);
      await page.waitForSelector('body[data-engine="idle"]', WAIT);
      assert.match(await text(page, '#message'), /could not be read, so they were dropped/);
      await waitForData(page, { phase: 'playing', ply: 1 }, GAME_WAIT);  // the new game as Black: the engine moved
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
