// A game played from the keyboard: moves typed in the field by the board, in SAN or in
// coordinates, and a typed move that is not legal refused beside the field.
import assert from 'node:assert/strict';
import { GAME_WAIT, WAIT, data, dragMove, clickMove, loadFen, openPage, screenshot, text, waitForData, test } from './play-fixtures/page.mjs';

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
    assert.equal(await text(page, '#move-problem'), '“Nf9” is not a legal move in this position.');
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

async function refusal(page, typed) {
  await typeMove(page, typed);
  await page.waitForSelector('#move-problem:not([hidden])', WAIT);
  return text(page, '#move-problem');
}

test('a typed move is read as meant, an ambiguous one names its choices, and an earlier position says how to go back', async () => {
  const { page, errors, close } = await openPage();
  try {
    await typeMove(page, 'nf3');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    assert.equal(await refusal(page, 'qd9'), '“qd9” is not a legal move in this position.', 'shown as typed');
    // Looking at the start of the game, a move is not taken there: the page says how to go back.
    await page.click('#nav-first');
    await waitForData(page, { viewPly: 0 });
    assert.equal(await refusal(page, 'e4'),
      'The board shows an earlier position: press End (or ») to go back to the game, then type your move.');
    assert.equal((await data(page)).ply, '2');
    await page.click('#nav-last');
    await typeMove(page, 'e2e4');
    await waitForData(page, { ply: 4 }, GAME_WAIT);

    // Knights on c3 and g3 both reach e4.
    await loadFen(page, 'r3k2r/8/8/8/8/B1N3N1/1P6/R3K2R w KQkq - 0 1');
    await waitForData(page, { phase: 'free', ply: 0 });
    assert.equal(await refusal(page, 'Ne4'), '“Ne4” could be Nce4 or Nge4: type the one you mean.');
    await screenshot(page, 'typed-move-ambiguous');
    await typeMove(page, 'bb4');
    await waitForData(page, { ply: 1, lastMove: 'a3b4' });
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('a king moved onto its own rook castles, by click, by drag and typed', async () => {
  const { page, errors, close } = await openPage();
  try {
    await loadFen(page, 'r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R3K2R w KQkq - 0 1');
    await waitForData(page, { phase: 'free', ply: 0 });
    await clickMove(page, 'e1', 'h1');
    await waitForData(page, { ply: 1, fen: 'r3k2r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 b kq - 1 1' });
    await dragMove(page, 'e8', 'a8');
    await waitForData(page, { ply: 2, fen: '2kr3r/pppppppp/8/8/8/8/PPPPPPPP/R4RK1 w - - 2 2' });
    // Back at the start, the long castling typed as the king's move onto its rook: a side line.
    await page.click('#nav-first');
    await waitForData(page, { viewPly: 0 });
    await typeMove(page, 'e1a1');
    await waitForData(page, { viewPly: 1, fen: 'r3k2r/pppppppp/8/8/8/8/PPPPPPPP/2KR3R b kq - 1 1' });
    assert.match(await page.$eval('#pgn-output', (node) => node.value), /1\. O-O \(1\. O-O-O\) 1\.\.\. O-O-O/);
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});
