// Renders icon.svg into the PNG sizes that the manifest lists, with Debian's Chromium. Run it
// after changing the drawing and commit the PNGs: the site's build only copies them.
//
//   node web/play/icons/render.mjs
import { createRequire } from 'node:module';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(here, '../../package.json'))('puppeteer-core');
const SIZES = [192, 512];

const svg = await readFile(path.join(here, 'icon.svg'), 'utf8');
const args = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
const browser = await puppeteer.launch({ executablePath: process.env.QUELLARK_CHROMIUM ?? '/usr/bin/chromium', headless: true, args });
try {
  const page = await browser.newPage();
  for (const size of SIZES) {
    await page.setViewport({ width: size, height: size });
    await page.setContent(`<body style="margin:0">${svg.replace('<svg ', `<svg width="${size}" height="${size}" `)}</body>`);
    await page.screenshot({ path: path.join(here, `icon-${size}.png`), clip: { x: 0, y: 0, width: size, height: size } });
  }
} finally {
  await browser.close();
}
