// Writes the service worker into a built site: sw.js with the list of files it keeps, each with
// its hash for the browser to check, and a version named from them all. The files under
// ON_DEMAND (the strong reviewer's engine) are listed apart: kept once a page first asks for
// them, not fetched with the rest.
import * as esbuild from 'esbuild';
import { createHash } from 'node:crypto';
import { readFile, readdir } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const WORKER = 'sw.js';
const ON_DEMAND = 'stockfish/';

// Every file of the site but the worker itself and source maps, which only the developer tools
// ask for and the web archive leaves out.
async function siteFiles(dir, prefix = '') {
  const files = [];
  for (const entry of await readdir(dir, { withFileTypes: true })) {
    const name = prefix + entry.name;
    if (entry.isDirectory()) files.push(...await siteFiles(path.join(dir, entry.name), `${name}/`));
    else if (entry.isFile() && name !== WORKER && !name.endsWith('.map')) files.push(name);
  }
  return files;
}

// Returns the version written.
export async function writeServiceWorker(siteDir) {
  const kept = [], onDemand = [];
  for (const file of (await siteFiles(siteDir)).sort()) {
    const digest = createHash('sha384').update(await readFile(path.join(siteDir, file))).digest('base64');
    (file.startsWith(ON_DEMAND) ? onDemand : kept).push([file, `sha384-${digest}`]);
  }
  const version = createHash('sha256').update(JSON.stringify([kept, onDemand])).digest('hex').slice(0, 16);
  await esbuild.build({
    entryPoints: [path.join(here, WORKER)],
    outfile: path.join(siteDir, WORKER),
    format: 'iife',
    minify: true,
    target: ['chrome100', 'firefox100', 'safari15'],
    define: { SITE_FILES: JSON.stringify(kept), ON_DEMAND_FILES: JSON.stringify(onDemand), SITE_VERSION: JSON.stringify(version) },
    logLevel: 'warning',
  });
  return version;
}
