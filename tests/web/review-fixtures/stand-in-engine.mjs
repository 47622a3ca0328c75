// A stand-in for the engine in the review command's tests: it answers as Quellark does, at once,
// with a score of 0 for every position and no line. `--die-from N` has it kill itself at the
// first search of a position N or more moves into the game, like an engine that crashes, and
// `--hang-from N` fall silent there instead; `--once FILE` only on its first start (FILE marks
// that it has failed), like a fault that a new engine does not repeat.
import { existsSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { parseArgs } from 'node:util';

const { values } = parseArgs({ options: { 'die-from': { type: 'string' }, 'hang-from': { type: 'string' }, once: { type: 'string' } } });
const from = (name) => (values[name] === undefined ? Infinity : Number(values[name]));
const mayFail = !values.once || !existsSync(values.once);
let silent = false;
let moves = 0;

const say = (line) => process.stdout.write(`${line}\n`);
createInterface({ input: process.stdin }).on('line', (line) => {
  const [command] = line.split(' ');
  if (silent) return;
  if (command === 'uci') say('id name Quellark stand-in\nuciok');
  else if (command === 'isready') say('readyok');
  else if (command === 'position') moves = line.includes(' moves ') ? line.split(' moves ')[1].trim().split(/\s+/).length : 0;
  else if (command === 'go') {
    if (mayFail && moves >= Math.min(from('die-from'), from('hang-from'))) {
      if (values.once) writeFileSync(values.once, 'failed\n');
      if (moves >= from('die-from')) process.kill(process.pid, 'SIGKILL');
      silent = true;
      return;
    }
    say('info depth 1 time 1 nodes 500000 score cp 0');
  } else if (command === 'stop') say('bestmove 0000');
  else if (command === 'quit') process.exit(0);
});
