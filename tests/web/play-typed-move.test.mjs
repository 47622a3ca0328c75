// A game played from the keyboard: moves typed in the field by the board, in SAN or in
// coordinates, and a typed move that is not legal refused beside the field.
import assert from 'node:assert/strict';
import { GAME_WAIT, WAIT, data, openPage, text, waitForData, test } from './play-fixtures/page.mjs';

async function typeMove(page, move) {
  await page.click('#move-input', { clickCount: 3 });
  await page.keyboard.type(move);
  await page.keyboard.press('Enter');
}

test('moves typed as SAN or coordinates are played; an illegal one is refused next to the field', async () => {
  const { page, errors, close } = await openPage();
  try {
    await typeMove(page, 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    assert.equal(await page.$eval('#move-input', (node) => node.value), '');
    await typeMove(page, 'Nf9');
    await page.waitForSelector('#move-problem:not([hidden])', WAIT);
    assert.equal(await text(page, '#move-problem'), 'Nf9 is not a legal move in this position.');
    assert.equal((await data(page)).ply, '2');
    await typeMove(page, 'g1f3');
    await waitForData(page, { ply: 4 }, GAME_WAIT);
    assert.equal(await page.$eval('#move-problem', (node) => node.hidden), true);
    assert.match(await page.$eval('#pgn-output', (node) => node.value), /^1\. e4 \{\[%clk 0:05:00\]\} 1\.\.\. \S+ \{\[%clk 0:05:00\]\} 2\. Nf3 /m);
    assert.deepEqual(await page.$$eval('.nav-buttons button[aria-label]', (buttons) => buttons.map((b) => b.getAttribute('aria-label'))),
      ['First position', 'Previous move', 'Next move', 'Last position']);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
