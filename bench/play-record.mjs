// How long the play page's record takes to read, walk (what the move list draws from) and write
// a long game and a deeply nested one, in Node.js: the middle of five runs of each, in ms.
//
//   node bench/play-record.mjs
import { Line, walk } from '../web/chess/line.js';
import { MAX_NESTING, readPgn, writePgn } from '../web/chess/pgn.js';
import { START_FEN } from '../web/chess/rules.js';

const shuffle = ['Nf3', 'Nf6', 'Ng1', 'Ng8'];
const longGame = `${Array.from({ length: 4000 }, (_, i) => shuffle[i % 4]).join(' ')} 1/2-1/2`;

// Each move of a knight's way has a side line with the other knight, inside the one before.
function nested(depth) {
  const line = new Line(START_FEN);
  const [mains, sides] = [['Nf3', 'Nf6'], ['Nc3', 'Nc6', 'Nb1', 'Nb8']];
  let at = line.root;
  for (let i = 0; i < depth; i++) {
    line.play(at, mains[i % 2]);
    at = line.play(at, sides[i % 4]);
  }
  return writePgn(line, {}, '*');
}

function middle(run) {
  const times = [];
  for (let i = 0; i < 5; i++) {
    const start = performance.now();
    run();
    times.push(performance.now() - start);
  }
  return times.sort((a, b) => a - b)[2].toFixed(1);
}

const cases = [
  ['4,000 plies', longGame],
  [`side lines nested ${MAX_NESTING} deep`, nested(MAX_NESTING)],
  ['side lines nested 10,000 deep', nested(10_000)],
];
for (const [name, text] of cases) {
  let line = null;
  let refused = null;
  const read = middle(() => {
    try {
      line = readPgn(text).line;
    } catch (error) {
      refused = error.message;
    }
  });
  if (refused) {
    console.log(`${name}: refused in ${read} ms (${refused})`);
    continue;
  }
  const walked = middle(() => { for (const step of walk(line.root)) void step; });
  const written = middle(() => writePgn(line, {}, '*'));
  console.log(`${name}: read ${read} ms, walked ${walked} ms, written ${written} ms`);
}
