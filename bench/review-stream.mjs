#!/usr/bin/env node
// How the review command goes through a big file, not a test: a file of --games games (the
// seeded games of bench/review/games.mjs, repeated with their own Round tags) reviewed for
// --seconds in a process of its own, with
//   - an engine that answers every position at once (the tests' stand-in), so that the file's
//     reading, the PGN, the review's rules and the writing are all that is measured: the time to
//     the first game written, games a second and the memory (resident set) as it goes;
//   - the native engine: the time to its first search and the memory while it reviews.
// The whole file is never needed for either: what is measured is that nothing waits for it.
//
//   node bench/review-stream.mjs [--games 10000] [--jobs 8] [--seconds 60]
import { spawn } from 'node:child_process';
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { NATIVE, generateGames } from './review/games.mjs';

const { values: options } = parseArgs({
  options: {
    games: { type: 'string', default: '10000' }, jobs: { type: 'string', default: '8' },
    seconds: { type: 'string', default: '60' },
  },
});
const CLI = fileURLToPath(new URL('../web/review/cli/cli.js', import.meta.url));
const STAND_IN = fileURLToPath(new URL('../tests/web/review-fixtures/stand-in-engine.mjs', import.meta.url));
const megabytes = (kb) => `${(kb / 1024).toFixed(0)} MB`;

// The resident set of process `pid` now and at its peak, in kB.
function memory(pid) {
  try {
    const status = readFileSync(`/proc/${pid}/status`, 'utf8');
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? 0);
    return { rss: field('VmRSS'), peak: field('VmHWM') };
  } catch {
    return null;
  }
}

// Reviews `file` with `engine` in a child process until it ends or `seconds` have passed;
// resolves with the times of its first output and first engine search, its end, and its memory
// by the games written.
function reviewFile(file, engine, { seconds = Infinity, games }) {
  const driver = path.join(path.dirname(file), 'review.mjs');
  writeFileSync(driver, `import { main } from ${JSON.stringify(CLI)};\n` +
    'process.exitCode = await main(process.argv.slice(2), { nodeEngine: null });\n');
  const started = performance.now();
  const child = spawn(process.execPath, [driver, '--engine', engine, '--jobs', options.jobs, file],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const run = { firstOutput: null, samples: [], written: 0 };
  let tail = '';
  child.stdout.on('data', (chunk) => {
    run.firstOutput ??= performance.now() - started;
    // Each game begins with its Event tag; a tag may be cut between two chunks.
    const text = tail + chunk.toString();
    run.written += text.split('[Event "').length - 1;
    tail = text.slice(-8).replace(/^.*\[Event "/s, '');
  });
  const sampler = setInterval(() => {
    const now = memory(child.pid);
    if (now) run.samples.push({ seconds: (performance.now() - started) / 1000, games: run.written, ...now });
  }, 250);
  const timer = Number.isFinite(seconds) ? setTimeout(() => child.kill(), seconds * 1000) : null;
  return new Promise((resolve) => child.once('exit', () => {
    clearInterval(sampler);
    clearTimeout(timer);
    run.seconds = (performance.now() - started) / 1000;
    run.games = games;
    resolve(run);
  }));
}

function report(name, run) {
  console.log(`\n${name}`);
  const first = run.firstOutput === null ? 'no game written' : `first game written after ${(run.firstOutput / 1000).toFixed(2)} s`;
  console.log(`${first}; ${run.written} games in ${run.seconds.toFixed(1)} s`);
  if (run.firstSearch !== undefined) console.log(`first engine search after ${run.firstSearch.toFixed(2)} s`);
  const rows = [];
  for (const share of [0.1, 0.25, 0.5, 0.75, 1]) {
    const sample = run.samples.find((each) => each.seconds >= share * run.seconds) ?? run.samples.at(-1);
    if (sample) rows.push(`| ${sample.seconds.toFixed(1)} s | ${sample.games} | ${megabytes(sample.rss)} | ${megabytes(sample.peak)} |`);
  }
  console.log('| time | games written | resident | peak so far |\n|---|---|---|---|');
  console.log([...new Set(rows)].join('\n'));
}

const folder = mkdtempSync(path.join(tmpdir(), 'quellark-review-stream-'));
try {
  const count = Number(options.games);
  const seeded = (await generateGames({ count: 16, seed: 1 })).trim().split(/\n\n(?=\[Event )/);
  const file = path.join(folder, 'games.pgn');
  writeFileSync(file, Array.from({ length: count }, (_, i) =>
    seeded[i % seeded.length].replace(/\[Round "\d+"\]/, `[Round "${i + 1}"]`)).join('\n\n') + '\n');
  const size = readFileSync(file).length;
  console.log(`${count} games, ${(size / 1e6).toFixed(1)} MB, --jobs ${options.jobs}`);

  const standIn = path.join(folder, 'stand-in');
  writeFileSync(standIn, `#!/bin/sh\nexec "${process.execPath}" "${STAND_IN}"\n`);
  chmodSync(standIn, 0o755);
  const seconds = Number(options.seconds);
  report('engine answering at once (reading, PGN, rules and writing only):', await reviewFile(file, standIn, { seconds, games: count }));

  // The native engine behind a script that notes the time of its first search.
  const stamp = path.join(folder, 'first-search');
  const logged = path.join(folder, 'native');
  writeFileSync(logged, `#!/bin/sh\nexec "${process.execPath}" -e '
    const { spawn } = require("node:child_process"); const fs = require("node:fs");
    const engine = spawn(${JSON.stringify(NATIVE)}, [], { stdio: ["pipe", "inherit", "inherit"] });
    process.stdin.on("data", (chunk) => { if (/^go /m.test(chunk) && !fs.existsSync(${JSON.stringify(stamp)})) fs.writeFileSync(${JSON.stringify(stamp)}, String(Date.now())); engine.stdin.write(chunk); });
    process.stdin.on("end", () => engine.stdin.end()); engine.on("exit", (code) => process.exit(code ?? 1));'\n`);
  chmodSync(logged, 0o755);
  const started = Date.now();
  const native = await reviewFile(file, logged, { seconds, games: count });
  native.firstSearch = (Number(readFileSync(stamp, 'utf8')) - started) / 1000;
  report('native engine:', native);
} finally {
  rmSync(folder, { recursive: true, force: true });
}
