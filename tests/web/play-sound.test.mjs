// The page's sounds as a player hears them, observed through a stand-in for the browser's
// AudioContext: a move sounds, the end of a game sounds, and the switch mutes them and is
// remembered after a reload.
import assert from 'node:assert/strict';
import { GAME_WAIT, WAIT, clickMove, openPage, waitForData, test } from './play-fixtures/page.mjs';

// Counts the notes the page asks for.
function recordAudio() {
  window.notes = 0;
  const param = { setValueAtTime() {}, linearRampToValueAtTime() {}, exponentialRampToValueAtTime() {} };
  const node = () => ({ connect() {}, start() {}, stop() {}, frequency: param, gain: param, type: '' });
  window.AudioContext = class {
    constructor() { this.currentTime = 0; this.state = 'running'; this.destination = {}; }
    createOscillator() { window.notes++; return node(); }
    createGain() { return node(); }
    resume() { return Promise.resolve(); }
  };
}
const notes = (page) => page.evaluate(() => window.notes);

test('moves and the end of a game sound; the switch mutes them and stays off after a reload', async () => {
  const { page, close } = await openPage({ init: recordAudio });
  try {
    await clickMove(page, 'e2', 'e4');
    await waitForData(page, { ply: 2 }, GAME_WAIT);
    const afterMoves = await notes(page);
    assert.ok(afterMoves >= 2, `the two moves sounded: ${afterMoves} notes`);
    await page.click('#resign');
    await page.click('#resign-yes');
    await waitForData(page, { phase: 'over' });
    assert.ok(await notes(page) > afterMoves, 'the end of the game sounded');

    await page.click('#sound-toggle');
    await page.reload();
    await page.waitForSelector('body[data-engine="idle"]', WAIT);
    assert.equal(await page.$eval('#sound-toggle', (box) => box.checked), false);
    // The finished game came back; a side line from its start position.
    await waitForData(page, { phase: 'over', ply: 2 });
    await page.keyboard.press('Home');
    await waitForData(page, { viewPly: 0 });
    await clickMove(page, 'd2', 'd4');
    await waitForData(page, { viewPly: 1, lastMove: 'd2d4' });
    assert.equal(await notes(page), 0, 'nothing sounds while muted');
  } finally {
    await close();
  }
});
