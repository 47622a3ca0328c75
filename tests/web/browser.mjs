// Debian's Chromium, headless, for the browser tests; no browser is downloaded.
import { createRequire } from 'node:module';

// The npm packages are installed in web/ (npm ci there); the tests load them from it.
export const webRequire = createRequire(new URL('../../web/package.json', import.meta.url));
const puppeteer = webRequire('puppeteer-core');

export const CHROMIUM = process.env.QUELLARK_CHROMIUM ?? '/usr/bin/chromium';

// `extraArgs` are further Chromium switches, such as one that hides WebAssembly.
export function launchBrowser(extraArgs = []) {
  const args = ['--no-first-run', '--no-default-browser-check', '--disable-gpu', '--disable-dev-shm-usage', ...extraArgs];
  // Chromium refuses to start as root with its sandbox on.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, protocolTimeout: 180_000 });
}
