// Loads the unpacked web archive as a visitor does: served with and without the isolation
// headers, the play page starts the engine in the mode that fits and says which, and the
// engine console answers "uci". Usage: node tests/package/web-check.mjs SITE_DIR
import { launchBrowser } from '../web/browser.mjs';
import { startServer } from '../../web/serve.mjs';

const site = process.argv[2];
const WAIT_MS = 120000; // only stops a hung page; start-up speed is not judged
const browser = await launchBrowser();
let failures = 0;
try {
  for (const [isolation, mode] of [[true, 'shared'], [false, 'fallback']]) {
    const server = await startServer({ root: site, isolation });
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    page.on('requestfailed', (request) => errors.push(`request failed: ${request.url()}`));
    // Anything the page asks of another host would fail here: it must ask nothing.
    page.on('request', (request) => {
      if (!request.url().startsWith(server.url) && !request.url().startsWith('data:')) errors.push(`outside request: ${request.url()}`);
    });
    try {
      await page.goto(server.url);
      await page.waitForFunction(() => ['idle', 'error'].includes(document.body.dataset.engine), { timeout: WAIT_MS });
      const shown = await page.evaluate(() => ({ engine: document.body.dataset.engine, mode: document.body.dataset.mode, text: document.getElementById('engine-mode').textContent }));
      console.log(`${isolation ? 'with' : 'without'} isolation: engine ${shown.engine}, mode ${shown.mode}: ${shown.text}`);
      if (shown.engine !== 'idle' || shown.mode !== mode) throw new Error(`the page should run the engine in ${mode} mode`);
      await page.goto(`${server.url}engine/`);
      await page.type('#line', 'uci');
      await page.keyboard.press('Enter');
      await page.waitForFunction(() => document.getElementById('log').textContent.includes('uciok'), { timeout: WAIT_MS });
      if (errors.length) throw new Error(errors.join('; '));
    } catch (error) {
      failures++;
      console.log(`FAILED (${isolation ? 'with' : 'without'} isolation): ${error.message}`);
    } finally {
      await page.close();
      await server.close();
    }
  }
} finally {
  await browser.close();
}
process.exit(failures ? 1 : 0);
