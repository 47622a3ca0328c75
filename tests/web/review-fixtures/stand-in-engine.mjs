// A stand-in for the engine in the review command's tests: it answers as Quellark does, at once,
// with a score of 0 for every position and no line. `--die-from N` has it kill itself at the
// first search of a position N or more moves into the game, like an engine that crashes;
// `--once FILE` only on its first start (FILE marks that it has died), like a crash that a new
// engine does not repeat.
import { existsSync, writeFileSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { parseArgs } from 'node:util';

const { values } = parseArgs({ options: { 'die-from': { type: 'string' }, once: { type: 'string' } } });
const dieFrom = values['die-from'] === undefined ? Infinity : Number(values['die-from']);
const mayDie = !values.once || !existsSync(values.once);
let moves = 0;

const say = (line) => process.stdout.write(`${line}\n`);
createInterface({ input: process.stdin }).on('line', (line) => {
  const [command] = line.split(' ');
  if (command === 'uci') say('id name Quellark stand-in\nuciok');
  else if (command === 'isready') say('readyok');
  else if (command === 'position') moves = line.includes(' moves ') ? line.split(' moves ')[1].trim().split(/\s+/).length : 0;
  else if (command === 'go') {
    if (mayDie && moves >= dieFrom) {
      if (values.once) writeFileSync(values.once, 'died\n');
      process.kill(process.pid, 'SIGKILL');
    }
    say('info depth 1 time 1 nodes 500000 score cp 0');
  } else if (command === 'stop') say('bestmove 0000');
  else if (command === 'quit') process.exit(0);
});
