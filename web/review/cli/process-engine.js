// An engine in a child process for the review under Node.js: the native binary, or the Node.js
// engine run by this same node.
import { spawn } from 'node:child_process';
import { constants } from 'node:fs';
import { access, open, stat } from 'node:fs/promises';
import path from 'node:path';
import { createInterface } from 'node:readline';

import { lineQueue } from '../review.js';

// The first bytes of a program: a script's #!, or an executable of Linux, macOS or Windows.
const PROGRAM = [/^#!/, /^\x7fELF/, /^(?:\xcf\xfa\xed\xfe|\xce\xfa\xed\xfe|\xca\xfe\xba\xbe)/, /^MZ/];

// The command that starts the engine `name`: a file of that name in the current folder where
// there is one (as a path would name it), else a program on the PATH. Throws an Error in words
// for a file that cannot be an engine: a folder, one not executable, or no program at all.
export async function findEngine(name) {
  const file = path.resolve(name);
  const stats = await stat(file).catch(() => null);
  if (!stats || (!name.includes('/') && !name.includes(path.sep) && !stats.isFile())) return name;
  if (stats.isDirectory()) throw new Error(`${name} is a folder, not a UCI engine`);
  if (await access(file, constants.X_OK).then(() => false, () => true)) {
    throw new Error(`${name} is not a UCI engine: it is not an executable file`);
  }
  const handle = await open(file).catch(() => null);
  const head = handle ? (await handle.read(Buffer.alloc(4), 0, 4, 0)).buffer.toString('latin1') : '';
  await handle?.close();
  if (handle && !PROGRAM.some((start) => start.test(head))) {
    throw new Error(`${name} is not a UCI engine: it is neither a program nor a script`);
  }
  return file;
}

// In words, why `command` could not be started.
function spawnProblem(command, error) {
  if (error.code === 'ENOENT') return `${command} was not found (neither a file of that name nor a program on the PATH)`;
  if (error.code === 'EACCES') return `${command} is not a UCI engine: it cannot be run (${error.code})`;
  return `${command} could not be started: ${error.message}`;
}

// `command` and `args` start the engine. Resolves once it has answered its handshake, with the
// review's engine interface, the engine's `name` (its id name line) and close(); rejects when it
// cannot be started, ends before answering or does not answer within `handshakeMs`. After the
// handshake, an engine that gives no line for `silenceMs` while one is awaited has hung: it is
// ended (next() then gives null, as for any end) and `hung` says so in words. close() kills one
// that is still running `closeMs` after the end of its input.
export async function startEngine(command, args = [], { handshakeMs = 60_000, silenceMs = 300_000, closeMs = 5_000 } = {}) {
  const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  const queue = lineQueue();
  let errors = '';
  // The end of what it said, for a message if it fails.
  child.stderr.on('data', (chunk) => { errors = (errors + chunk).slice(-2000); });
  createInterface({ input: child.stdout }).on('line', (line) => queue.push(line));
  const started = new Promise((resolve, reject) => {
    child.once('spawn', resolve);
    child.once('error', reject);
  });
  child.once('exit', () => queue.end());
  // A write to an engine that has died fails later with EPIPE; next() then says it has ended.
  child.stdin.on('error', () => {});
  const engine = {
    send: (line) => child.stdin.write(`${line}\n`),
    hung: null,
    watched: false,
    next() {
      if (!engine.watched) return queue.next();
      const timer = setTimeout(() => {
        engine.hung = `the engine gave no answer for ${silenceMs / 1000} s and was ended`;
        child.kill('SIGKILL');
      }, silenceMs);
      return queue.next().finally(() => clearTimeout(timer));
    },
    // Ends the engine with the end of its input, or kills it if it is still there after a while.
    close() {
      child.stdin.end();
      if (child.exitCode !== null || child.signalCode) return Promise.resolve();
      const timer = setTimeout(() => child.kill('SIGKILL'), closeMs);
      return new Promise((resolve) => child.once('exit', () => {
        clearTimeout(timer);
        resolve();
      }));
    },
  };
  try {
    await started;
  } catch (error) {
    throw new Error(spawnProblem(command, error));
  }
  // A program that is no UCI engine may never answer: it is ended after the wait.
  const timer = setTimeout(() => {
    errors ||= `no uciok within ${handshakeMs / 1000} s`;
    child.kill();
  }, handshakeMs);
  try {
    engine.send('uci');
    for (let line; (line = await engine.next()) !== 'uciok';) {
      if (line === null) throw new Error(`${command} ended before answering uci${errors ? `: ${errors.trim()}` : ''}`);
      if (line.startsWith('id name ')) engine.name = line;
    }
  } finally {
    clearTimeout(timer);
  }
  engine.watched = true;
  return engine;
}
