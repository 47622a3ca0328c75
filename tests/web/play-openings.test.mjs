// Opening names and the book on the play page, as a person sees them: the ECO code and name above
// the moves as they are played and stepped back through (the Nimzo-Indian reached from the
// English Opening's moves), the tags in the PGN (a loaded game's own kept), the engine's book
// reply at once, the same again after a take back and from the book still after a reload, and a
// review's book moves shown unmarked.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';

import {
  Chess, WAIT, clickMove, data, loadFen, openPage, screenshot, setField, text, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';
import { bookMoves } from '../../web/chess/openings.js';

const START = new Chess().fen();
let opened;
before(async () => { opened = await openPage({ height: 1100, book: true }); });
after(async () => { await opened?.close(); });

const opening = (page) => text(page, '#opening');
const pgnTags = async (page) => {
  const pgn = await page.$eval('#pgn-output', (node) => node.value);
  return Object.fromEntries([...pgn.matchAll(/^\[(\w+) "(.*)"\]$/gm)].map((tag) => [tag[1], tag[2]]));
};

test('the opening shown as the moves are played and stepped back, a transposition included, and in the PGN', async () => {
  const { page, errors } = opened;
  await loadFen(page, START);
  await waitForData(page, { phase: 'free', ply: 0 });
  assert.equal(await page.$eval('#opening', (node) => node.hidden), true, 'nothing named before a move');
  const steps = [
    ['c2', 'c4', 'A10 English Opening'],
    ['e7', 'e6', 'A13 English Opening: Agincourt Defense'],
    ['b1', 'c3', 'A13 English Opening: Agincourt Defense'],
    ['g8', 'f6', 'A17 English Opening: Anglo-Indian Defense, Hedgehog System'],
    ['d2', 'd4', 'A17 English Opening: Anglo-Indian Defense, Hedgehog System'],
    ['f8', 'b4', 'E20 Nimzo-Indian Defense'],
  ];
  for (const [ply, [from, to, name]] of steps.entries()) {
    await clickMove(page, from, to);
    await waitForData(page, { viewPly: ply + 1 });
    assert.equal(await opening(page), name, `after ${from}${to}`);
  }
  await screenshot(page, 'opening-named');
  assert.deepEqual(await page.$eval('#opening', (node) => node.dataset.eco), 'E20');
  const tags = await pgnTags(page);
  assert.deepEqual([tags.ECO, tags.Opening], ['E20', 'Nimzo-Indian Defense']);
  await page.click('#nav-back');
  await waitForData(page, { viewPly: 5 });
  assert.equal(await opening(page), 'A17 English Opening: Anglo-Indian Defense, Hedgehog System', 'the shown position\'s opening');
  await page.click('#nav-first');
  await waitForData(page, { viewPly: 0 });
  assert.equal(await page.$eval('#opening', (node) => node.hidden), true);
  assert.deepEqual(errors, []);
});

test('a loaded game keeps its own ECO and Opening tags; the name shown is its moves\'', async () => {
  const { page } = opened;
  await setField(page, '#pgn-input', '[Event "Elsewhere"]\n[ECO "B20"]\n[Opening "Sicilienne"]\n[Result "*"]\n\n1. e4 c5 2. Nf3 *');
  await page.click('#load-pgn');
  await waitForData(page, { ply: 3 });
  const tags = await pgnTags(page);
  assert.deepEqual([tags.ECO, tags.Opening], ['B20', 'Sicilienne']);
  assert.equal(await opening(page), 'B27 Sicilian Defense');
});

test('the engine answers on a named line at once from the book, and the same again after a take back', async () => {
  const { page } = opened;
  await page.click('#new-game');
  if (await page.$eval('#leave-confirm', (node) => !node.hidden).catch(() => false)) await page.click('#leave-yes');
  await waitForData(page, { phase: 'playing', ply: 0, engine: 'idle' });
  const gos = (await uciLog(page)).filter((line) => line.startsWith('> go')).length;
  await clickMove(page, 'e2', 'e4');
  await waitForData(page, { ply: 2 });
  const { lastMove, fen } = await data(page);
  const chess = new Chess();
  chess.move('e4');
  assert.ok(bookMoves(chess.fen()).some((move) => move.uci === lastMove), `${lastMove} is a book reply to 1. e4`);
  assert.equal((await uciLog(page)).filter((line) => line.startsWith('> go')).length, gos, 'no search for a book move');
  assert.match(await opening(page), /^[BC]\d\d /);
  const tags = await pgnTags(page);
  assert.match(tags.GameId, /^[A-Za-z0-9]{8}$/);
  assert.equal(`${tags.ECO} ${tags.Opening}`, await opening(page));
  await page.click('#takeback');
  await waitForData(page, { ply: 0 });
  await clickMove(page, 'e2', 'e4');
  await waitForData(page, { ply: 2 });
  assert.equal((await data(page)).fen, fen, 'the same reply in the same game');
  await page.reload();
  await waitForData(page, { phase: 'playing', ply: 2, engine: 'idle' });
  assert.equal((await pgnTags(page)).GameId, tags.GameId, 'the game keeps its id over a reload');
  // The game restored goes on from the book: a move of a named line gets a book reply at once.
  const next = bookMoves(fen).map(({ uci }) => new Chess(fen).move(uci))
    .find((move) => bookMoves(new Chess(move.after).fen()).length);
  assert.ok(next, 'a named line goes on');
  const searches = (await uciLog(page)).filter((line) => line.startsWith('> go')).length;
  await clickMove(page, next.from, next.to);
  await waitForData(page, { ply: 4 });
  const reply = (await data(page)).lastMove;
  assert.ok(bookMoves(next.after).some((move) => move.uci === reply), `${reply}, a book reply after the reload`);
  assert.equal((await uciLog(page)).filter((line) => line.startsWith('> go')).length, searches, 'no search for it');
});

test('a review\'s book moves are shown as such, unmarked, and the first move out of the book judged', async () => {
  const { page } = opened;
  const evals = ['0.30', '0.25', '0.30', '0.20', '0.35', '2.10', '-1.00', '-0.90'];
  const sans = ['e4', 'e5', 'Nf3', 'Nc6', 'Bc4', 'Nd4', 'Nxd4', 'exd4'];
  const movetext = sans.map((san, i) => `${i % 2 ? '' : `${i / 2 + 1}. `}${san} {[%eval ${evals[i]}]}`).join(' ');
  await loadFen(page, START);
  await setField(page, '#pgn-input', `[Event "Elsewhere"]\n[Result "*"]\n\n${movetext} *`);
  await page.click('#load-pgn');
  await waitForData(page, { ply: 8, review: 'done' });
  const shown = await page.$$eval('#moves button.move', (buttons) => buttons.map((button) => [button.textContent, button.classList.contains('book')]));
  assert.deepEqual(shown, sans.map((san, i) => [i === 6 ? `${san}??` : san, i < 6]));
  await page.$$eval('#moves button.move', (buttons) => buttons[5].click());
  await waitForData(page, { viewPly: 6 });
  assert.equal(await text(page, '#review-verdict'), 'Nd4: a book move. Evaluation +2.10.');
  await screenshot(page, 'opening-review-book');
});
