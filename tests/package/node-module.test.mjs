// The package's module under Node.js, installed from the tarball into the scratch consumer
// project (tests/package/check): `import { QuellarkEngine } from 'quellark'` gives the engine in
// a worker thread with the page's interface, it passes the engine's behaviour cases in both
// modes, its faults are clear errors, and importing `quellark/node` has no side effects.
// QUELLARK_CONSUMER names the project (default: the one tests/package/check installs). Only
// outputs are judged; the waits only stop a hung engine.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { loadCases, runCaseInPage } from '../web/cases.mjs';

const ROOT = fileURLToPath(new URL('../../', import.meta.url));
const CONSUMER = path.resolve(process.env.QUELLARK_CONSUMER ?? path.join(ROOT, 'build/package-check/npm-consumer'));
const HANG_MS = 60000;
assert.ok(existsSync(path.join(CONSUMER, 'node_modules/quellark')), `quellark is not installed in ${CONSUMER}: run tests/package/check`);

// What a script of the consumer project gets for 'quellark' under Node.js, by its exports.
const MODULE = pathToFileURL(createRequire(path.join(CONSUMER, 'package.json')).resolve('quellark')).href;

// Runs an ES module script in the consumer project, as its own code would; resolves to its exit
// code and output (the code is the signal's name when it was still running after `hangMs`).
// Standard input stays open until it exits.
function runScript(source, hangMs = HANG_MS) {
  const child = spawn(process.execPath, ['--input-type=module', '-e', source], { cwd: CONSUMER, stdio: ['pipe', 'pipe', 'pipe'] });
  let stdout = '', stderr = '';
  child.stdout.on('data', (chunk) => { stdout += chunk; });
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const timer = setTimeout(() => child.kill(), hangMs);
  return new Promise((resolve) => child.on('exit', (code, signal) => {
    clearTimeout(timer);
    resolve({ code: code ?? signal, stdout, stderr });
  }));
}

for (const mode of ['shared', 'fallback']) {
  describe(`behaviour cases through the module under Node.js, ${mode} mode`, () => {
    for (const { name, steps } of loadCases()) {
      test(name, async () => assert.equal(await runCaseInPage(steps, mode, MODULE), null));
    }
  });
}

test("import from 'quellark' under Node.js: shared mode, go depth 5 through the limits option, and the process ends after terminate", async () => {
  const { code, stdout, stderr } = await runScript(`
    import { QuellarkEngine } from 'quellark';
    let searched;
    const bestmove = new Promise((resolve) => { searched = resolve; });
    const infos = [];
    const engine = new QuellarkEngine({
      limits: true,
      onLine: (line) => {
        if (line.startsWith('info depth')) infos.push(line);
        if (line.startsWith('bestmove')) searched(line);
      },
      onError: (error) => { console.log('error: ' + error.message); process.exit(1); },
    });
    console.log(engine.mode + ': ' + engine.modeReason);
    await engine.ready;
    engine.send('position startpos moves e2e4');
    engine.send('go depth 5');
    const answer = await bestmove;
    const last = infos.at(-1);
    console.log(last.replace(/ time \\d+ /, ' '));
    console.log(answer);
    engine.send('go infinite');
    engine.terminate();
    console.log('running: ' + engine.running);
  `);
  assert.equal(stderr, '');
  assert.equal(code, 0);
  const [mode, info, bestmove, running] = stdout.trim().split('\n');
  assert.equal(mode, 'shared: under Node.js, commands go through memory shared with the engine thread');
  // The iteration of depth 5 is the last, and its line is the answer.
  const pv = /^info depth 5 nodes \d+ score cp -?\d+ pv (\S+) (\S+)/.exec(info);
  assert.ok(pv, `not the line of depth 5: ${info}`);
  assert.equal(bestmove, `bestmove ${pv[1]} ponder ${pv[2]}`);
  assert.equal(running, 'running: false');
});

// A pending movetime of the limits layer would hold the process for its whole minute.
for (const mode of ['shared', 'fallback']) {
  test(`terminate() during go movetime 60000 with limits lets the process end, ${mode} mode`, async () => {
    const { code, stdout, stderr } = await runScript(`
      import { QuellarkEngine } from 'quellark';
      let searching;
      const searched = new Promise((resolve) => { searching = resolve; });
      const engine = new QuellarkEngine({
        mode: '${mode}',
        limits: true,
        onLine: (line) => { if (line.startsWith('info depth')) searching(); },
        onError: (error) => { console.log('error: ' + error.message); process.exit(1); },
      });
      await engine.ready;
      engine.send('position startpos');
      engine.send('go movetime 60000');
      await searched;
      engine.terminate();
      console.log('terminated');
    `, 20000);
    assert.equal(stderr, '');
    assert.equal(stdout, 'terminated\n');
    assert.equal(code, 0, 'the process was still running 20 s after terminate()');
  });
}

test("importing 'quellark/node' runs nothing and leaves standard input alone", async () => {
  const { code, stdout, stderr } = await runScript(`
    await import('quellark/node');
    console.log('imported; standard input read by: ' + process.stdin.listenerCount('data'));
  `);
  // A module that served UCI on import would also keep the process waiting for its input.
  assert.equal(stderr, '');
  assert.equal(code, 0);
  assert.equal(stdout, 'imported; standard input read by: 0\n');
});

// Starts an engine of the module at `moduleUrl` with `options` and resolves to how `ready` ended.
async function readyOutcome(moduleUrl, options = {}) {
  const { QuellarkEngine } = await import(moduleUrl);
  let reported = null;
  const engine = new QuellarkEngine({ ...options, onError: (error) => { reported = error.message; } });
  try {
    await engine.ready;
    return { outcome: 'started', reported };
  } catch (error) {
    return { outcome: error.message, reported };
  } finally {
    engine.terminate();
  }
}

describe('faults of the module under Node.js', () => {
  // A copy of the installed package whose wasm files went missing or were replaced.
  let copy;
  before(() => {
    copy = mkdtempSync(path.join(tmpdir(), 'quellark-package-'));
    cpSync(path.join(CONSUMER, 'node_modules/quellark'), copy, { recursive: true });
    rmSync(path.join(copy, 'engine/quellark.wasm'));
    writeFileSync(path.join(copy, 'engine/quellark-fallback.wasm'), '<!doctype html>\n<html><body>Not found</body></html>\n');
  });
  after(() => rmSync(copy, { recursive: true, force: true }));

  const cases = [
    ['a missing wasm file', { mode: 'shared' }, /engine could not be loaded: ENOENT.*engine\/quellark\.wasm/],
    ['an HTML page in place of the wasm file', { mode: 'fallback' }, /wasm file .*engine\/quellark-fallback\.wasm is an HTML page, not WebAssembly/],
    ['a missing thread script', { workerUrl: '/no/such/thread.js' }, /engine thread failed: .*\/no\/such\/thread\.js/],
    ['an unknown mode', { mode: 'fast' }, /unknown engine mode 'fast'/],
  ];
  for (const [name, options, message] of cases) {
    test(`${name} rejects ready with a clear error`, async () => {
      const { outcome, reported } = await readyOutcome(pathToFileURL(path.join(copy, 'node/quellark-engine.js')).href, options);
      assert.match(outcome, message);
      assert.equal(reported, outcome);
    });
  }
});
