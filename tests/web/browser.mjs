// Debian's Chromium, headless, for the browser tests; no browser is downloaded. Every page of a
// browser started here is watched, so that a failing test says what its pages showed.
import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { test as nodeTest } from 'node:test';
import { fileURLToPath } from 'node:url';

// The npm packages are installed in web/ (npm ci there); the tests load them from it.
export const webRequire = createRequire(new URL('../../web/package.json', import.meta.url));
const puppeteer = webRequire('puppeteer-core');

// The built site the engine tests serve, and the embedding module's place in it.
export const SITE = fileURLToPath(new URL('../../build/web/', import.meta.url));
export const ENGINE_MODULE = '/engine/quellark-engine.js';

export function assertSiteBuilt() {
  if (!existsSync(path.join(SITE, 'engine/quellark.wasm'))) throw new Error(`no site in ${SITE}: run scripts/build-web first`);
}

export const CHROMIUM = process.env.QUELLARK_CHROMIUM ?? '/usr/bin/chromium';

// What each page has shown, for a failure's message: its errors, console warnings and errors,
// requests that failed or were refused, and, read when the page closes, its state.
const watched = [];
const KEEP = 20;
const keep = (list, item) => { list.push(item); if (list.length > KEEP) list.shift(); };

function watch(page) {
  const record = { page, errors: [], console: [], requests: [], state: null, closed: false };
  watched.push(record);
  page.on('pageerror', (error) => keep(record.errors, error.message));
  page.on('console', (message) => {
    if (['error', 'warn', 'warning'].includes(message.type())) keep(record.console, `${message.type()}: ${message.text()}`);
  });
  page.on('requestfailed', (request) => keep(record.requests, `${request.url()}: ${request.failure()?.errorText}`));
  page.on('response', (response) => {
    if (response.status() >= 400) keep(record.requests, `${response.url()}: HTTP ${response.status()}`);
  });
  // The state is read before the page goes, since a test closes its pages before it fails.
  const close = page.close.bind(page);
  page.close = async (...args) => {
    await readState(record);
    return close(...args);
  };
  return record;
}

// The page's data attributes (the play page keeps its engine state and game there), the last
// lines of its UCI log, and its address. A page that does not answer within a few seconds is
// itself the news.
async function readState(record) {
  if (record.closed || record.page.isClosed()) return;
  let timer;
  const late = new Promise((resolve) => { timer = setTimeout(() => resolve({ unanswered: true }), 3000); });
  const state = await Promise.race([late, record.page.evaluate((keep) => ({
    url: location.href,
    data: { ...document.body?.dataset },
    uci: (document.getElementById('uci-log')?.textContent ?? '').split('\n').filter(Boolean).slice(-keep),
  }), KEEP).catch((error) => ({ unreadable: error.message }))]);
  clearTimeout(timer);
  record.state = state;
  record.closed = true;
}

function describe(record) {
  const { state, errors, console: messages, requests } = record;
  const lines = [];
  if (state?.unanswered) lines.push('  the page did not answer (its main thread is busy or hung)');
  else if (state?.unreadable) lines.push(`  the page could not be read: ${state.unreadable}`);
  else if (state) {
    lines.push(`  page: ${state.url}`, `  data: ${JSON.stringify(state.data)}`);
    if (state.uci.length) lines.push('  last UCI lines:', ...state.uci.map((line) => `    ${line}`));
  }
  if (errors.length) lines.push('  page errors:', ...errors.map((line) => `    ${line}`));
  if (messages.length) lines.push('  console:', ...messages.map((line) => `    ${line}`));
  if (requests.length) lines.push('  requests that failed:', ...requests.map((line) => `    ${line}`));
  return lines.join('\n');
}

// node:test's `test`, whose failures carry what the pages opened during the test showed.
export function test(name, options, fn) {
  if (typeof options === 'function') [options, fn] = [{}, options];
  return nodeTest(name, options, async (context) => {
    const first = watched.length;
    try {
      await fn(context);
    } catch (error) {
      const records = watched.slice(first);
      await Promise.all(records.map(readState));
      const pages = records.map((record, index) => `page ${index + 1}:\n${describe(record)}`);
      if (pages.length && error instanceof Error) {
        const text = `\n--- what the test's pages showed ---\n${pages.join('\n')}`;
        error.message += text;
        if (error.stack) error.stack += text;
      }
      throw error;
    } finally {
      // Only the records a later failure can still need are kept.
      watched.splice(0, watched.length, ...watched.filter((record) => !record.closed));
    }
  });
}

// `extraArgs` are further Chromium switches. Chromium's configuration and caches go to a scratch
// directory that closing the browser removes, so that the tests leave the home directory alone.
export async function launchBrowser(extraArgs = []) {
  const args = ['--no-first-run', '--no-default-browser-check', '--disable-gpu', '--disable-dev-shm-usage', ...extraArgs];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const scratch = mkdtempSync(path.join(tmpdir(), 'quellark-chromium-'));
  const env = { ...process.env, XDG_CONFIG_HOME: path.join(scratch, 'config'), XDG_CACHE_HOME: path.join(scratch, 'cache') };
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, env, protocolTimeout: 180_000 });
  browser.on('targetcreated', async (target) => {
    if (target.type() === 'page') watch(await target.page());
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await Promise.all(watched.filter((record) => record.page.browser() === browser).map(readState));
    return close();
  };
  browser.once('disconnected', () => rmSync(scratch, { recursive: true, force: true }));
  return browser;
}
