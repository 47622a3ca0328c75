// On a phone the moves stand near the board, and the controls used during a game are big enough
// for a finger.
import assert from 'node:assert/strict';
import { GAME_WAIT, clickMove, loadFen, openPage, screenshot, startGame, waitForData, test } from './play-fixtures/page.mjs';

test('on a phone the move list is right under the board and the game\'s controls are at least 40 px', async () => {
  const { page, close } = await openPage({ width: 390, height: 844 });
  try {
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    const box = (selector) => page.$eval(selector, (node) => node.getBoundingClientRect().toJSON());
    const board = await box('#board');
    const moves = await box('#moves-panel');
    const form = await box('#new-game-form');
    assert.ok(moves.top > board.bottom && moves.top < form.top, `the moves come before the New game form: ${moves.top}, ${form.top}`);
    assert.ok(moves.top - board.bottom < 400, `the moves are near the board: ${moves.top - board.bottom} px below it`);
    for (const id of ['nav-first', 'nav-back', 'nav-forward', 'nav-last', 'flip', 'takeback', 'resign', 'offer-draw', 'abort', 'move-submit']) {
      const { width, height } = await box(`#${id}`);
      assert.ok(width >= 40 && height >= 40, `#${id} is ${width} x ${height} px`);
    }
    const move = await box('#moves button[data-ply="1"]');
    assert.ok(move.height >= 40, `a move in the list is ${move.height} px high`);
    await screenshot(page, 'phone-game');
  } finally {
    await close();
  }
});

const box = (page, selector) => page.$eval(selector, (node) => node.getBoundingClientRect().toJSON());

test('a phone on its side keeps Flip on one line inside the board\'s column and the material count beside the name', async () => {
  const { page, errors, close } = await openPage({ width: 844, height: 390 });
  try {
    // White a queen up, so that White's row has a material count to show.
    await loadFen(page, 'rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1');
    await waitForData(page, { phase: 'free' });
    for (const [width, height] of [[844, 390], [740, 360], [640, 360], [932, 430]]) {
      await page.setViewport({ width, height });
      const flip = await box(page, '#flip');
      const back = await box(page, '#nav-back');
      const column = await box(page, '#board-column');
      assert.ok(Math.abs(flip.top - back.top) < 2 && flip.height <= back.height + 1, `${width}x${height}: Flip on the buttons' line, one line high`);
      assert.ok(flip.right <= column.right + 1 && flip.right <= width, `${width}x${height}: Flip inside the column (${flip.right} > ${column.right})`);
      assert.equal(await page.$eval('#material-white', (node) => node.textContent), '♛ +9');
      const material = await box(page, '#material-white');
      const clock = await box(page, '#clock-white');
      assert.ok(material.width >= 30 && material.right <= clock.left + 1, `${width}x${height}: the material count is shown (${material.width} px wide)`);
      await page.evaluate(() => window.scrollTo(0, 0));
      await screenshot(page, `phone-landscape-${width}`);
    }
    assert.deepEqual(errors, []);
  } finally {
    await close();
  }
});

test('the move field\'s text is 16 px or more and check boxes are 24 px targets, on a phone and a desktop', async () => {
  const { page, close } = await openPage({ width: 390, height: 844 });
  try {
    for (const [width, height] of [[390, 844], [844, 390], [1280, 900]]) {
      await page.setViewport({ width, height });
      const font = await page.$eval('#move-input', (node) => parseFloat(getComputedStyle(node).fontSize));
      assert.ok(font >= 16, `${width}x${height}: the move field's font is ${font} px`);
      for (const id of ['sound-toggle', 'analyse', 'show-thinking']) {
        const { width: w, height: h } = await box(page, `#${id}`);
        assert.ok(w >= 24 && h >= 24, `${width}x${height}: #${id} is ${w} x ${h} px`);
      }
    }
  } finally {
    await close();
  }
});

test('playing Black, the person\'s name and clock come right under the board, before the move field', async () => {
  const { page, close } = await openPage();
  try {
    await startGame(page, { color: 'b', clock: '3+2' });
    await waitForData(page, { orientation: 'black' });
    const board = await box(page, '#board');
    const own = await box(page, '#player-black');
    const field = await box(page, '#move-form');
    const engine = await box(page, '#player-white');
    assert.ok(engine.bottom <= board.top + 1, 'the engine\'s row above the board');
    assert.ok(own.top >= board.bottom - 1 && own.top - board.bottom < 20, `the person's row right under the board (${own.top - board.bottom} px)`);
    assert.ok(field.top >= own.bottom, 'the move field after it');
  } finally {
    await close();
  }
});
