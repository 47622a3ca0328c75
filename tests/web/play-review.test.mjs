// The game review on the play page, clicked through as a person does: Review, its progress and
// Cancel, the graph and its clicks, the marks in the move list, the better move as an arrow and
// in words, each side's figures (the same as the native engine's review of the game), the review
// kept over a reload, a PGN that brings its own evaluations, one that a chess site analysed
// reviewed again (its analysis replaced, the shown move out of its better line), an annotator's
// game whose symbols and words stay, and a game
// played on the page reviewed with its clock times in the PGN.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { startServer } from '../../web/serve.mjs';
import {
  Chess, GAME_WAIT, SITE, WAIT, clickMove, data, openPage, screenshot, setField, startGame, text, uciLog, waitForData, test,
} from './play-fixtures/page.mjs';
import { startEngine } from '../../web/review/cli/process-engine.js';
import { reviewGame, uciSearch } from '../../web/review/review.js';
import { QUELLARK_WORTH } from '../../web/review/worth.js';

const NATIVE = fileURLToPath(new URL('../../build/release/quellark', import.meta.url));
const SANS = 'e4 e5 Nf3 Nc6 Bc4 Nd4 Nxe5 Qg5 Nxf7 Qxg2 Rf1 Qxe4+ Be2 Nf3#'.split(' ');
const FIXTURE = `[Event "Review"]\n[White "A"]\n[Black "B"]\n[Result "0-1"]\n\n${SANS.map((san, i) => (i % 2 ? san : `${i / 2 + 1}. ${san}`)).join(' ')} 0-1`;
const QUIET = '[Event "Quiet"]\n[Result "*"]\n\n1. d4 d5 2. c4 e6 3. Nc3 Nf6 4. Bg5 Be7 5. e3 O-O 6. Nf3 h6 7. Bh4 b6 *';

let opened;
// Tall enough to show the board and the review under it in one screenshot.
before(async () => { opened = await openPage({ height: 1400 }); });
after(async () => { await opened?.close(); });

async function loadPgn(page, pgn) {
  await setField(page, '#pgn-input', pgn);
  await page.click('#load-pgn');
}

const summary = (page) => page.$$eval('#review-summary tr', (rows) => rows.map((row) => [...row.children].map((cell) => cell.textContent)));
const marks = (page) => page.$$eval('#moves button.move', (buttons) => buttons.filter((b) => b.querySelector('.nag'))
  .map((b) => b.textContent.replace(/^\d+\.\s*|…\s*/g, '')));
// chessground draws its shapes at its next frame.
const arrows = (page, count) => page.waitForFunction((count) => document.querySelectorAll('#board svg.cg-shapes line').length === count, WAIT, count);
const goCount = async (page) => (await uciLog(page)).filter((line) => line === '> go infinite').length;

// Clicks the graph where `ply` stands.
async function clickGraph(page, ply) {
  const { x, y } = await page.$eval('#review-graph', (graph, ply) => {
    graph.scrollIntoView({ block: 'center' });
    const rect = graph.getBoundingClientRect();
    const plies = Number(graph.getAttribute('viewBox').split(' ')[2]);
    return { x: rect.left + (rect.width * ply) / plies, y: rect.top + rect.height / 2 };
  }, ply);
  await page.mouse.click(x, y);
}

test('a loaded game reviewed: progress, graph, marks, arrow, words and figures, then kept over a reload', async () => {
  const { page, errors } = opened;
  await loadPgn(page, FIXTURE);
  await waitForData(page, { ply: 14, review: 'none' });
  const searchesBefore = await goCount(page);
  await page.click('#review-start');
  await waitForData(page, { review: 'running' });
  assert.equal(await page.$eval('#review-progress', (bar) => bar.hidden), false, 'the progress shows');
  assert.equal(await page.$eval('#review-cancel', (button) => button.hidden), false, 'it can be cancelled');
  assert.equal(await page.$eval('#analyse', (box) => box.disabled), true, 'no analysis meanwhile');
  assert.match(await text(page, '#review-note'), /^Reviewing: \d+ of 15 positions$/);
  await waitForData(page, { review: 'done', engine: 'idle' }, GAME_WAIT);
  assert.equal(await goCount(page) - searchesBefore, 14, 'one search a position, none for the mate');

  assert.deepEqual(await marks(page), ['Nxf7?', 'Rf1?', 'Be2??'], 'no mark on the book moves, 3... Nd4 among them');
  const figures = await summary(page);
  assert.deepEqual(figures.map((row) => row[0]), ['White', 'Black']);
  assert.deepEqual(figures.map((row) => row.slice(2, 5)), [['–', '2', '1'], ['–', '0', '0']], 'inaccuracies not counted: Quellark\'s review gives none');
  assert.equal(await text(page, '#review-worth'), QUELLARK_WORTH, 'what its marks are worth, beside them');

  await clickGraph(page, 13);
  await waitForData(page, { viewPly: 13 });
  assert.equal(await text(page, '#review-verdict'), 'Be2: Blunder. It allows a forced mate. Qe2 was best. Evaluation #-1.');
  await arrows(page, 0);
  // The better move's arrow stands on the position before the blunder.
  await clickGraph(page, 12);
  await waitForData(page, { viewPly: 12 });
  await arrows(page, 1);
  await screenshot(page, 'review');
  await page.$$eval('#moves button.move', (buttons) => buttons.find((b) => b.textContent.startsWith('Nd4')).click());
  await waitForData(page, { viewPly: 6 });
  assert.match(await text(page, '#review-verdict'), /^Nd4: a book move\. Evaluation [+-]\d\.\d\d\.$/);
  await clickGraph(page, 3);
  await waitForData(page, { viewPly: 3 });
  assert.match(await text(page, '#review-verdict'), /^Nf3: a book move\./);
  await arrows(page, 0);

  const pgn = await page.$eval('#pgn-output', (node) => node.value);
  new Chess().loadPgn(pgn, { strict: true });
  assert.match(pgn, /\[WhiteAccuracy "\d+\.\d"\]/);
  assert.match(pgn.replace(/\s+/g, ' '), /7\. Be2 \$4 \{\[%eval #-1\] Blunder\. It allows a forced mate\. Qe2 was best\.\} \(7\. Qe2 /);

  await page.reload();
  await waitForData(page, { engine: 'idle', review: 'done', ply: 14 });
  assert.deepEqual(await summary(page), figures, 'the same review after a reload');
  assert.equal(await goCount(page), 0, 'nothing searched again');
  assert.deepEqual(errors, []);
});

test('the page\'s figures are the native engine\'s', { skip: !existsSync(NATIVE) && 'build/release/quellark is not built' }, async () => {
  const { page } = opened;
  await waitForData(page, { review: 'done' });
  const chess = new Chess();
  const moves = SANS.map((san) => chess.move(san).lan);
  const engine = await startEngine(NATIVE);
  let review;
  try {
    review = await reviewGame({ startFen: new Chess().fen(), moves }, uciSearch(engine));
  } finally {
    await engine.close();
  }
  const expected = ['w', 'b'].map((color) => {
    const side = review.sides[color];
    return [`${side.accuracy.toFixed(1)}%`, '–', String(side.mistake), String(side.blunder), side.acpl.toFixed(0)];
  });
  assert.deepEqual((await summary(page)).map((row) => row.slice(1)), expected);
});

test('the engine\'s fallback mode, on a page without isolation, gives the same review', async () => {
  const { page, browser } = opened;
  await waitForData(page, { review: 'done' });
  const figures = await summary(page);
  const server = await startServer({ root: SITE, isolation: false });
  const plain = await browser.newPage();
  try {
    // The site's service worker would add the isolation headers.
    await plain.setBypassServiceWorker(true);
    await plain.goto(server.url);
    await waitForData(plain, { engine: 'idle', mode: 'fallback' });
    await loadPgn(plain, FIXTURE);
    await waitForData(plain, { ply: 14 });
    await plain.click('#review-start');
    await waitForData(plain, { review: 'done', engine: 'idle' }, GAME_WAIT);
    assert.deepEqual(await summary(plain), figures);
    assert.deepEqual(await marks(plain), ['Nxf7?', 'Rf1?', 'Be2??']);
  } finally {
    await plain.close();
    await server.close();
  }
});

test('learning from White\'s mistakes: a wrong try, a right one, the answer shown, then stopped', async () => {
  const { page } = opened;
  await waitForData(page, { review: 'done' });
  await page.click('#learn-start');
  await waitForData(page, { learn: 'asking', viewPly: 8 });
  assert.equal(await text(page, '#learn-text'), 'White played Nxf7 here, a mistake. Find a better move for White.');
  await clickMove(page, 'e5', 'f7');
  await waitForData(page, { learn: 'wrong', viewPly: 8 }, GAME_WAIT);
  assert.equal(await text(page, '#learn-text'), 'Nxf7 is no better. Try another move, or show the answer.');
  await screenshot(page, 'review-learn');
  await clickMove(page, 'c4', 'f7');
  await waitForData(page, { learn: 'right', viewPly: 9 }, GAME_WAIT);
  assert.equal(await text(page, '#learn-text'), 'Bxf7+ is good: it no longer counts as a mistake.');
  await page.click('#learn-next');
  await waitForData(page, { learn: 'asking', viewPly: 10 });
  await page.click('#learn-answer');
  await waitForData(page, { learn: 'shown', viewPly: 11, lastMove: 'd2d3' });
  assert.equal(await text(page, '#learn-text'), 'd3 was best here.');
  await page.click('#learn-next');
  await waitForData(page, { learn: 'asking', viewPly: 12 });
  await page.click('#learn-stop');
  await waitForData(page, { learn: 'off' });
  assert.deepEqual(await marks(page), ['Nxf7?', 'Rf1?', 'Be2??'], 'the game and its review as they were');
});

test('a review cancelled stops at once and leaves no review; the engine is free again', async () => {
  const { page } = opened;
  await loadPgn(page, QUIET);
  await waitForData(page, { ply: 14, review: 'none' });
  await page.click('#review-start');
  await waitForData(page, { review: 'running' });
  await page.click('#review-cancel');
  await waitForData(page, { review: 'none', engine: 'idle' });
  assert.equal(await page.$eval('#review-progress', (bar) => bar.hidden), true);
  assert.equal(await text(page, '#review-note'), '');
  assert.equal(await page.$eval('#review-start', (button) => button.disabled), false, 'it can start again');
  assert.equal(await page.$eval('#review-result', (box) => box.hidden), true);
  await page.click('#analyse');
  await waitForData(page, { analysis: 'running', engine: 'analysing' });
  await page.click('#analyse');
  await waitForData(page, { analysis: 'off', engine: 'idle' });
});

test('a PGN with its own evaluations shows its graph and marks without a review', async () => {
  const { page } = opened;
  const evals = ['0.30', '0.25', '0.30', '0.20', '0.35', '2.10', '-1.00', '-0.90'];
  const sans = ['e4', 'e5', 'Nf3', 'Nc6', 'Bc4', 'Nd4', 'Nxd4', 'exd4'];
  const movetext = sans.map((san, i) => `${i % 2 ? '' : `${i / 2 + 1}. `}${san} {[%eval ${evals[i]}] [%clk 0:05:00]}`).join(' ');
  const searches = await goCount(page);
  await loadPgn(page, `[Event "Elsewhere"]\n[Result "*"]\n\n${movetext} *`);
  await waitForData(page, { ply: 8, review: 'done' });
  assert.equal(await goCount(page), searches, 'no search');
  assert.deepEqual(await marks(page), ['Nxd4??'], 'marks from the evaluations, none on the book moves');
  assert.equal(await text(page, '#review-worth'), '', 'no words on Quellark\'s marks for another tool\'s');
  assert.doesNotMatch(await text(page, '#moves'), /%eval|%clk/, 'the commands are not shown as words');
  await clickGraph(page, 7);
  await waitForData(page, { viewPly: 7 });
  assert.equal(await text(page, '#review-verdict'), 'Nxd4: Blunder. Evaluation -1.00.');
});

test('an annotator\'s game reviewed keeps its symbols and words; the review adds its verdicts in words', async () => {
  const { page, errors } = opened;
  await loadPgn(page, '[Event "Paris"]\n[White "Morphy"]\n[Black "Allies"]\n[Result "1-0"]\n\n1. e4 e5 2. Nf3 d6 3. d4 Bg4 ' +
    '{Mistake. The bishop is exchanged for nothing.} 4. dxe5 Bxf3 5. Qxf3 dxe5 6. Bc4 Nf6 7. Qb3 Qe7 8. Nc3 c6 9. Bg5 b5 $2 ' +
    '10. Nxb5 $1 ; the lines open\ncxb5 11. Bxb5+ Nbd7 12. O-O-O Rd8 13. Rxd7 Rxd7 14. Rd1 Qe6 15. Bxd7+ Nxd7 16. Qb8+ $3 Nxb8 17. Rd8# 1-0');
  await waitForData(page, { ply: 33, review: 'none' });
  await page.click('#review-start');
  await waitForData(page, { review: 'done', engine: 'idle' }, GAME_WAIT);
  const symbols = await page.$$eval('#moves button.move', (buttons) => buttons.map((b) => [b.textContent.replace(/^\d+\.\s*|…\s*/g, ''),
    [...b.querySelectorAll('.nag')].map((nag) => nag.textContent).join('')]).filter(([, nags]) => nags));
  for (const [move, nags] of [['b5?', '?'], ['Nxb5!', '!'], ['Qb8+!!', '!!']]) {
    assert.ok(symbols.some((each) => each[0] === move && each[1] === nags), `${move} as the annotator wrote it: ${JSON.stringify(symbols)}`);
  }
  assert.ok(symbols.every(([, nags]) => ['!', '?', '!!', '??', '!?', '?!'].includes(nags)), 'one symbol a move');
  const moves = await text(page, '#moves');
  assert.match(moves, /Mistake\. The bishop is exchanged for nothing\./);
  assert.match(moves, /the lines open/);
  await page.$$eval('#moves button.move', (buttons) => buttons.find((b) => b.textContent.startsWith('Nxb5')).click());
  await waitForData(page, { viewPly: 19 });
  assert.match(await text(page, '#review-verdict'), /^Nxb5: /);
  await screenshot(page, 'review-keeps-annotation');
  assert.deepEqual(errors, []);
});

test('a game played on the page is reviewed after it, its PGN with clock times and evaluations', async () => {
  const { page } = opened;
  await startGame(page, { color: 'w', clock: '3+2' });
  assert.equal(await page.$eval('#review-start', (button) => button.disabled), true, 'no review during a game');
  await clickMove(page, 'e2', 'e4');
  await waitForData(page, { ply: 2 }, GAME_WAIT);
  await clickMove(page, 'g1', 'f3');
  await waitForData(page, { ply: 4 }, GAME_WAIT);
  await page.click('#resign');
  await page.click('#resign-yes');
  await waitForData(page, { phase: 'over' });
  await page.click('#review-start');
  await waitForData(page, { review: 'done', engine: 'idle' }, GAME_WAIT);
  const pgn = await page.$eval('#pgn-output', (node) => node.value);
  new Chess().loadPgn(pgn, { strict: true });
  assert.match(pgn.replace(/\s+/g, ' '), /1\. e4 \{\[%eval -?\d\.\d\d\] \[%clk 0:03:00\]\} 1\.\.\. \S+ \{\[%eval -?\d\.\d\d\] \[%clk 0:03:00\]\} 2\. Nf3 \{\[%eval -?\d\.\d\d\] \[%clk 0:0[23]:\d\d\]\}/);
  assert.equal((await data(page)).phase, 'over');
});

test('a game a chess site analysed, shown in one of its better lines, reviewed: the site\'s analysis goes, the player\'s words stay', async () => {
  const { page, errors } = opened;
  const site = ['{ [%eval 0.2] }', '{ [%eval 0.2] }', '{ [%eval 0.3] }', '{ [%eval 0.3] }', '{ [%eval 0.1] }',
    '{ (0.10 → 0.95) Inaccuracy. Nf6 was best. } { [%eval 0.95] } (3... Nf6 4. Ng5 d5)', '{ [%eval 0.9] } { I had seen the queen coming. }',
    '{ [%eval 0.9] }', '{ [%eval -2.1] }', '{ [%eval -3.2] }', '{ [%eval -6.2] }', '{ [%eval -6.3] }', '{ [%eval #-1] }', ''];
  const movetext = SANS.map((san, i) => `${i % 2 ? `${Math.ceil(i / 2)}...` : `${i / 2 + 1}.`} ${san}${i === 5 ? '?!' : ''} ${site[i]}`).join(' ');
  await loadPgn(page, `[Event "Analysed elsewhere"]\n[Result "0-1"]\n\n${movetext} 0-1`);
  await waitForData(page, { ply: 14, review: 'done' });
  assert.deepEqual(await marks(page), ['Nd4?!'], 'the site\'s marks, read as its review');
  await page.$$eval('#moves button.move', (buttons) => buttons.find((b) => b.textContent.includes('Ng5')).click());
  await waitForData(page, { viewPly: 7 });
  await page.click('#review-start');
  await waitForData(page, { review: 'done', engine: 'idle' }, GAME_WAIT);
  await waitForData(page, { viewPly: 5 });
  assert.deepEqual(await marks(page), ['Nxf7?', 'Rf1?', 'Be2??'], 'the new review\'s marks alone, none on the book move 3... Nd4');
  const moves = await text(page, '#moves');
  assert.doesNotMatch(moves, /Ng5|→|Inaccuracy/, 'the site\'s line and verdict are gone');
  assert.match(moves, /I had seen the queen coming\./);
  const pgn = await page.$eval('#pgn-output', (node) => node.value);
  new Chess().loadPgn(pgn, { strict: true });
  assert.ok(pgn.split('{').slice(1).every((comment) => (comment.match(/\[%eval/g) ?? []).length <= 1), 'one evaluation a comment');
  await screenshot(page, 'review-replaces-analysis');
  assert.deepEqual(errors, []);
});
