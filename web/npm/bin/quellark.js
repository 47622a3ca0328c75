#!/usr/bin/env node
// The WebAssembly engine as a UCI engine on standard input and output, for any chess interface
// or match runner: `npx quellark`, or `node .../bin/quellark.js` as the engine's command.
//
// The engine is the package's module under Node.js (a worker thread reading the shared ring);
// this main thread copies standard input into it and writes out the lines it prints. The end of
// input ends the engine, which exits with status 0. Importing this file (as `quellark/node`)
// does nothing: it serves UCI only when it is the program that node runs.
// `quellark review ...` reviews games instead (quellark-review.js), with this script as its engine.
import { realpathSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

import { QuellarkEngine } from '../node/quellark-engine.js';

function serveUci() {
  const fail = (message) => {
    process.stderr.write(`quellark: ${message}\n`);
    process.exitCode = 1;
  };
  const engine = new QuellarkEngine({
    onLine: (line) => process.stdout.write(`${line}\n`),
    onExit: (status) => {
      process.exitCode = status;
      process.stdin.destroy();
    },
    onError: (error) => {
      fail(error.message.replace(/^Quellark: /, ''));
      process.stdin.destroy();
    },
  });
  // An interface that has gone away takes no more output: end as at the end of input.
  process.stdout.on('error', () => {
    engine.terminate();
    process.stdin.destroy();
  });
  // Decoded as a stream, so that a character split between two reads arrives whole.
  process.stdin.setEncoding('utf8');
  process.stdin.on('data', (text) => engine.sendText(text));
  process.stdin.on('end', () => engine.closeInput());
}

function runAsProgram() {
  try {
    return realpathSync(process.argv[1]) === fileURLToPath(import.meta.url);
  } catch {
    return false; // no script named (node -e, the REPL)
  }
}

if (runAsProgram()) {
  if (process.argv[2] === 'review') {
    const { main: review } = await import('./quellark-review.js');
    process.exitCode = await review(process.argv.slice(3), { nodeEngine: fileURLToPath(import.meta.url) });
  } else {
    serveUci();
  }
}
