#!/usr/bin/env node
// What ending an engine mid-search costs in a browser: in each mode of the embedding module,
// engines are started one after another, each searches (go infinite) to depth 3 and is ended
// with terminate(). A worker that went on spinning after its end would slow every later engine
// and show as processor time. Prints, per mode, the wall time and the browser's processor time
// (all its processes, from /proc) per engine. The run, Chromium included, is started again under
// `taskset -c CPUS`, so that spinning workers compete with the engines measured.
//
//   node bench/web-terminate.mjs --engines 200 --cpus 2,3
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { ENGINE_MODULE, SITE, assertSiteBuilt, launchBrowser } from '../tests/web/browser.mjs';
import { cpuSeconds, cpuSecondsBetween } from '../tests/web/processes.mjs';
import { startServer } from '../web/serve.mjs';

const PINNED = 'QUELLARK_TERMINATE_BENCH_PINNED';
const { values: options } = parseArgs({
  options: {
    engines: { type: 'string', default: '200' },
    cpus: { type: 'string', default: '2,3' },
    help: { type: 'boolean', short: 'h', default: false },
  },
});
if (options.help) {
  console.log('usage: node bench/web-terminate.mjs [--engines N] [--cpus LIST]\ndefaults: 200 engines on cores 2,3; needs scripts/build-web');
  process.exit(0);
}
if (process.env[PINNED] !== options.cpus) {
  const rerun = spawnSync('taskset', ['-c', options.cpus, process.execPath, fileURLToPath(import.meta.url), ...process.argv.slice(2)],
    { stdio: 'inherit', env: { ...process.env, [PINNED]: options.cpus } });
  process.exit(rerun.status ?? 1);
}

assertSiteBuilt();
const engines = Number(options.engines);
const browser = await launchBrowser();
try {
  for (const [mode, isolation] of [['shared', true], ['fallback', false]]) {
    const server = await startServer({ root: SITE, isolation });
    const page = await browser.newPage();
    await page.goto(`${server.url}engine/`);
    const before = cpuSeconds(browser.process().pid);
    const wallMs = await page.evaluate(async (moduleUrl, mode, engines) => {
      const { QuellarkEngine } = await import(moduleUrl);
      const start = performance.now();
      for (let i = 0; i < engines; i++) {
        let deepEnough;
        const searching = new Promise((resolve) => { deepEnough = resolve; });
        const engine = new QuellarkEngine({ mode, onLine: (line) => { if (line.startsWith('info depth 3 ')) deepEnough(); } });
        await engine.ready;
        engine.send('go infinite');
        await searching;
        engine.terminate();
      }
      return performance.now() - start;
    }, ENGINE_MODULE, mode, engines);
    const busy = cpuSecondsBetween(before, cpuSeconds(browser.process().pid));
    console.log(`${mode.padEnd(8)} ${engines} engines in ${(wallMs / 1000).toFixed(1)} s: ` +
      `${(wallMs / engines).toFixed(1)} ms and ${(busy * 1000 / engines).toFixed(1)} ms of processor time per engine`);
    await page.close();
    await server.close();
  }
} finally {
  await browser.close();
}
