// Every game kept: a browser killed by a signal keeps every move made before it (its profile on
// disk, started again), and the Games view lists, opens, deletes with an undo, exports and imports.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, test } from './browser.mjs';
import { Chess, FIXTURES, GAME_WAIT, SITE, WAIT, clickMove, data, openPage, screenshot, waitForData } from './play-fixtures/page.mjs';
import { startServer } from '../../web/serve.mjs';

const pgnOf = (page) => page.$eval('#pgn-output', (node) => node.value);
const movesOf = (pgn) => {
  const chess = new Chess();
  chess.loadPgn(pgn);
  return chess.history();
};

// The person's moves, each answered by the engine: the first legal move in the order chess.js
// lists them that does not walk into mate in one, so that the game lasts.
async function playMoves(page, count) {
  for (let made = 0; made < count; made++) {
    const { fen, ply } = await data(page);
    const chess = new Chess(fen);
    const move = chess.moves({ verbose: true }).find((candidate) => {
      const after = new Chess(fen);
      after.move(candidate);
      return !after.moves({ verbose: true }).some((reply) => { after.move(reply); const mate = after.isCheckmate(); after.undo(); return mate; });
    });
    await clickMove(page, move.from, move.to);
    await waitForData(page, { ply: Number(ply) + 2 }, WAIT);
  }
}

// A browser on a profile of its own on disk, so that what the page stored outlives it.
async function browserOn(profile, url) {
  const browser = await launchBrowser([`--user-data-dir=${profile}`]);
  const [page] = await browser.pages();
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(url);
  await page.waitForSelector('body[data-engine="idle"]', WAIT);
  return { browser, page };
}

test('a browser killed by a signal keeps every move made before it, in every phase of a game', { timeout: 600_000 }, async () => {
  const server = await startServer({ root: SITE });
  try {
    for (const { name, moves, resign } of [
      { name: 'after the first move', moves: 1 },
      { name: 'in the middle game', moves: 5 },
      { name: 'after the result', moves: 2, resign: true },
    ]) {
      const profile = await mkdtemp(path.join(tmpdir(), 'quellark-profile-'));
      try {
        const first = await browserOn(profile, server.url);
        // Level 5 answers at once, so that the game gets on.
        await first.page.select('#level-select', '5');
        await first.page.click('#new-game');
        await waitForData(first.page, { phase: 'playing', ply: 0 });
        await playMoves(first.page, moves);
        if (resign) {
          await first.page.click('#resign');
          await first.page.click('#resign-yes');
          await waitForData(first.page, { phase: 'over', result: '0-1' });
        }
        const played = movesOf(await pgnOf(first.page));
        // As a crash would: no time to write anything more.
        await new Promise((resolve) => setTimeout(resolve, 200));
        first.browser.process().kill('SIGKILL');
        await new Promise((resolve) => first.browser.once('disconnected', resolve));

        const again = await browserOn(profile, server.url);
        try {
          await waitForData(again.page, { ply: played.length, welcome: 'false' }, WAIT);
          assert.deepEqual(movesOf(await pgnOf(again.page)), played, name);
          if (resign) await waitForData(again.page, { phase: 'over', result: '0-1' });
          else await waitForData(again.page, { phase: 'playing' });
        } finally {
          await again.browser.close();
        }
      } finally {
        await rm(profile, { recursive: true, force: true });
      }
    }
  } finally {
    await server.close();
  }
});

const rows = (page) => page.$$eval('#games-rows tr', (list) => list.map((row) => ({
  id: row.dataset.id, cells: [...row.cells].map((cell) => cell.textContent.trim()),
})));

test('the Games view lists games, opens one to go on with it, deletes with an undo, exports and imports', { timeout: 300_000 }, async () => {
  const { page, close } = await openPage();
  const downloads = await mkdtemp(path.join(tmpdir(), 'quellark-downloads-'));
  try {
    // Two games at level 5, which answers at once: one resigned, one left unfinished.
    await page.select('#level-select', '5');
    await page.click('#new-game');
    await waitForData(page, { phase: 'playing', ply: 0 });
    await playMoves(page, 1);
    await page.click('#resign');
    await page.click('#resign-yes');
    await waitForData(page, { phase: 'over', result: '0-1' });
    const resigned = movesOf(await pgnOf(page));
    await page.click('#new-game');
    await waitForData(page, { phase: 'playing', ply: 0 });
    await playMoves(page, 2);
    const unfinished = movesOf(await pgnOf(page));

    await page.click('#games-open');
    await page.waitForFunction(() => document.querySelectorAll('#games-rows tr').length === 2, WAIT);
    let list = await rows(page);
    assert.match(list[0].cells.join(' | '), /White \| level 5 \| 5\+3 \|.*\| unfinished \| \(on the board\)/);
    assert.match(list[1].cells.join(' | '), /White \| level 5 \| 5\+3 \|.*\| 0-1 \(lost\) \| White wins: Black resigned|Black wins: White resigned/);
    assert.match(await page.$eval('#games-strength', (node) => node.textContent), /Your estimated rating: about \d+ ± \d+ from 1 game/);
    await screenshot(page, 'games-view');

    // The resigned game opened shows as it ended; the unfinished one goes on where it was.
    await page.click(`#games-rows tr[data-id="${list[1].id}"] button.open-game`);
    await waitForData(page, { phase: 'over', result: '0-1', ply: resigned.length });
    assert.deepEqual(movesOf(await pgnOf(page)), resigned);
    await page.click('#games-open');
    await page.waitForFunction(() => document.querySelectorAll('#games-rows tr').length === 2, WAIT);
    await page.click(`#games-rows tr[data-id="${list[0].id}"] button.open-game`);
    await waitForData(page, { phase: 'playing', ply: unfinished.length });
    assert.deepEqual(movesOf(await pgnOf(page)), unfinished);
    await playMoves(page, 1);
    assert.equal((await rows(page)).length, 2, 'going on with a game adds no new one');

    // Delete the resigned game, then undo.
    await page.click('#games-open');
    await page.waitForFunction(() => document.querySelectorAll('#games-rows tr').length === 2, WAIT);
    await page.click(`#games-rows tr[data-id="${list[1].id}"] input[type="checkbox"]`);
    await page.click('#games-delete');
    await page.waitForFunction(() => document.querySelectorAll('#games-rows tr').length === 1, WAIT);
    assert.match(await page.$eval('#games-note', (node) => node.textContent), /1 game deleted/);
    await page.click('#games-note button');
    await page.waitForFunction(() => document.querySelectorAll('#games-rows tr').length === 2, WAIT);

    // Export all: one file with both games, as the browser downloads it.
    const session = await page.browser().target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, browserContextId: page.browserContext().id });
    await page.click('#games-export-all');
    let names = [];
    while (!(names = (await readdir(downloads)).filter((name) => name.endsWith('.pgn'))).length) await new Promise((resolve) => setTimeout(resolve, 100));
    const exported = await readFile(path.join(downloads, names[0]), 'utf8');
    assert.equal(exported.match(/^\[Event /gm).length, 2);

    // Import a file of three games, one of which cannot be read, written in Latin-1.
    const file = path.join(downloads, 'three.pgn');
    await writeFile(file, Buffer.from(await readFile(path.join(FIXTURES, 'three-games-latin1.pgn'))));
    const input = await page.$('#games-import');
    await input.uploadFile(file);
    await page.waitForFunction(() => /imported/.test(document.getElementById('games-note').textContent), WAIT);
    const note = await page.$eval('#games-note', (node) => node.textContent);
    assert.match(note, /2 games imported from three\.pgn \(read as Latin-1, not being UTF-8\)\. 1 could not be read \(the first, game 2 at line \d+: /);
    list = await rows(page);
    assert.equal(list.length, 4);
    const imported = list.find((row) => row.cells.includes('Müller – Schmidt'));
    assert.match(imported?.cells.join(' | ') ?? JSON.stringify(list), /imported \| .*C\d\d Ruy Lopez/);
    // The filters: imported games only, then lost games only.
    await page.select('#games-level', 'imported');
    await page.waitForFunction(() => document.querySelectorAll('#games-rows tr').length === 2, WAIT);
    await page.select('#games-level', '');
    await page.select('#games-result', 'loss');
    await page.waitForFunction(() => document.querySelectorAll('#games-rows tr').length === 1, WAIT);
    await page.select('#games-result', '');
    await page.type('#games-opening', 'ruy lopez');
    await page.waitForFunction(() => document.querySelectorAll('#games-rows tr').length === 1, WAIT);
  } finally {
    await rm(downloads, { recursive: true, force: true });
    await close();
  }
});
