// An engine in a child process for the review under Node.js: the native binary, or the Node.js
// engine run by this same node.
import { spawn } from 'node:child_process';
import { createInterface } from 'node:readline';

import { lineQueue } from '../review.js';

// `command` and `args` start the engine. Resolves once it has answered its handshake, with the
// review's engine interface, the engine's `name` (its id name line), `options` (the names of the
// options it offers) and close(); rejects when it cannot be started, ends before answering or
// does not answer within `handshakeMs`.
export async function startEngine(command, args = [], { handshakeMs = 60_000 } = {}) {
  const child = spawn(command, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  const queue = lineQueue();
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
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
    next: () => queue.next(),
    close() {
      child.stdin.end();
      return new Promise((resolve) => (child.exitCode !== null || child.signalCode ? resolve() : child.once('exit', resolve)));
    },
  };
  try {
    await started;
  } catch (error) {
    throw new Error(`${command} could not be started: ${error.message}`);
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
      const option = /^option name (.+?) type /.exec(line);
      if (option) (engine.options ??= []).push(option[1]);
    }
  } finally {
    clearTimeout(timer);
  }
  return engine;
}
