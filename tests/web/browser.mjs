// Debian's Chromium, headless, for the browser tests; no browser is downloaded.
import { createRequire } from 'node:module';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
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

// `extraArgs` are further Chromium switches. Chromium's configuration and caches go to a scratch
// directory that closing the browser removes, so that the tests leave the home directory alone.
export async function launchBrowser(extraArgs = []) {
  const args = ['--no-first-run', '--no-default-browser-check', '--disable-gpu', '--disable-dev-shm-usage', ...extraArgs];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const scratch = mkdtempSync(path.join(tmpdir(), 'quellark-chromium-'));
  const env = { ...process.env, XDG_CONFIG_HOME: path.join(scratch, 'config'), XDG_CACHE_HOME: path.join(scratch, 'cache') };
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, env, protocolTimeout: 180_000 });
  browser.once('disconnected', () => rmSync(scratch, { recursive: true, force: true }));
  return browser;
}
