// The Games view with 10,000 games: the time to import them from one PGN file, to open the view
// and to filter it, in headless Chromium on the built site, as a person clicks.
//
//   node bench/games-view.mjs [--games N] [--runs N]
//
// The games are the real ones of tests/data/lichess-openings-sample.pgn repeated up to N (default
// 10,000). Opening and filtering are timed in the page, from the click to the list drawn, the
// median of --runs (default 5).
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { launchBrowser } from '../tests/web/browser.mjs';
import { startServer } from '../web/serve.mjs';
import { splitGames } from '../web/chess/pgn-games.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({ options: { games: { type: 'string', default: '10000' }, runs: { type: 'string', default: '5' } } });
const count = Number(values.games);

const sample = splitGames(await readFile(path.join(here, '../tests/data/lichess-openings-sample.pgn'), 'utf8'));
const games = Array.from({ length: count }, (_, i) => sample[i % sample.length].text);
const scratch = await mkdtemp(path.join(tmpdir(), 'quellark-games-bench-'));
const file = path.join(scratch, 'games.pgn');
await writeFile(file, games.join('\n\n') + '\n');

const server = await startServer({ root: path.join(here, '../build/web') });
const browser = await launchBrowser();
const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
try {
  const page = await (await browser.createBrowserContext()).newPage();
  await page.setViewport({ width: 1280, height: 900 });
  await page.goto(server.url);
  await page.waitForSelector('body[data-engine="idle"]');
  if (await page.evaluate(() => document.body.dataset.welcome === 'true')) await page.click('#new-game');

  // From a click to the list drawn with `rows` games counted.
  const timed = (action, counted) => page.evaluate(async (action, counted) => {
    const shows = () => document.getElementById('games-count').textContent === counted;
    // What the list showed before is no answer.
    document.getElementById('games-count').textContent = '';
    const start = performance.now();
    if (action.select) {
      const select = document.getElementById(action.select);
      select.value = action.value;
      select.dispatchEvent(new Event('change'));
    } else document.getElementById(action.click).click();
    while (!shows()) await new Promise((resolve) => requestAnimationFrame(resolve));
    return performance.now() - start;
  }, action, counted);

  await page.click('#games-open');
  const importStart = Date.now();
  await (await page.$('#games-import')).uploadFile(file);
  await page.waitForFunction(() => /imported/.test(document.getElementById('games-note').textContent), { timeout: 3_600_000 });
  const importSeconds = (Date.now() - importStart) / 1000;
  const total = await page.$eval('#games-count', (node) => node.textContent);
  await page.click('#games-close');

  const open = [];
  const filter = [];
  for (let run = 0; run < Number(values.runs); run++) {
    open.push(await timed({ click: 'games-open' }, total));
    const lost = await page.evaluate(() => {
      document.getElementById('games-result').value = 'loss';
      document.getElementById('games-result').dispatchEvent(new Event('change'));
      return document.getElementById('games-count').textContent;
    });
    await timed({ select: 'games-result', value: '' }, total);
    filter.push(await timed({ select: 'games-result', value: 'loss' }, lost));
    await page.evaluate(() => {
      document.getElementById('games-result').value = '';
      document.getElementById('games-result').dispatchEvent(new Event('change'));
      document.getElementById('games-close').click();
    });
  }
  const storage = await page.$eval('#games-storage', (node) => node.textContent);
  console.log(`games: ${total} (${(games.join('\n\n').length / 1e6).toFixed(1)} MB of PGN)`);
  console.log(`import: ${importSeconds.toFixed(1)} s`);
  console.log(`open the view: median ${median(open).toFixed(0)} ms (${open.map((ms) => ms.toFixed(0)).join(', ')})`);
  console.log(`filter (result: lost): median ${median(filter).toFixed(0)} ms (${filter.map((ms) => ms.toFixed(0)).join(', ')})`);
  console.log(storage);
} finally {
  await browser.close();
  await server.close();
  await rm(scratch, { recursive: true, force: true });
}
