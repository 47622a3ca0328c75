#!/usr/bin/env node
// A UCI engine that plays a strong engine's part with fixed answers, for the review's protocol
// with engines other than Quellark. Every command it reads goes to the file in FIXED_ENGINE_LOG.
// After `position ... moves` with k moves, `go nodes N` answers with a shallow line that is to be
// ignored, a second line of MultiPV 2, an info string, its exact line: k·10 centipawns for the
// side to move (after 3 moves a mate in 2 for it below 2000 nodes, which a deeper search sees is
// not there), its pv d2d4 for White and g8f6 for Black, legal in the first positions of most
// openings; and last a bound from an iteration cut short, which is no score.
import { appendFileSync } from 'node:fs';
import { createInterface } from 'node:readline';

const say = (line) => process.stdout.write(`${line}\n`);
let played = 0;
createInterface({ input: process.stdin }).on('line', (line) => {
  if (process.env.FIXED_ENGINE_LOG) appendFileSync(process.env.FIXED_ENGINE_LOG, `${line}\n`);
  if (line === 'uci') {
    say('id name Fixed Judge 2');
    say('option name Threads type spin default 4 min 1 max 8');
    say('option name Clear Hash type button');
    say('uciok');
  } else if (line === 'isready') say('readyok');
  else if (line.startsWith('position ')) played = line.includes(' moves ') ? line.split(' moves ')[1].split(' ').length : 0;
  else if (line.startsWith('go nodes ')) {
    const nodes = Number(line.split(' ')[2]);
    say('info depth 1 seldepth 1 multipv 1 score cp 999 nodes 20 pv h2h4');
    say('info depth 9 seldepth 12 multipv 2 score cp -500 nodes 900 pv b2b3');
    say('info string a word of the engine\'s own');
    const score = played === 3 && nodes < 2000 ? 'mate 2' : `cp ${played * 10}`;
    const best = played % 2 ? 'g8f6' : 'd2d4';
    say(`info depth 9 seldepth 12 multipv 1 score ${score} nodes 1000 pv ${best}`);
    say(`info depth 10 seldepth 12 multipv 1 score cp 777 lowerbound nodes ${nodes} pv h2h3`);
    say(`bestmove ${best}`);
  } else if (line === 'quit') process.exit(0);
});
process.stdin.on('end', () => process.exit(0));
