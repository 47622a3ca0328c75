#!/usr/bin/env node
// The review measured against a strong engine on real games, not a test. Every game of --games
// is reviewed by each --reviewer (default: the native Quellark at the review's own budget) and
// every position scored by the --judge (default: Debian's Stockfish, one thread, its hash
// cleared at each position, 1,000,000 nodes), whose marks follow the review's own rules
// (web/chess/chances.js judgeMove). Prints per reviewer the confusion matrix of marks, precision
// and recall of ?? and of ?-or-worse, how many of its shown marks the judge backs, how often its
// named better move is within 50 cp of the judge's best, and the correlation of each side's
// accuracy and average loss with the judge's; all of it by the rating band of the mover.
// Each engine's results are kept in --cache, so a rerun after a change of the rules is fast.
//
//   node bench/judge.mjs [--games bench/judge/games.pgn] [--reviewer 'COMMAND [ARGS]@NODES' ...]
//                        [--judge '/usr/games/stockfish@1000000'] [--jobs 6] [--cache build/judge-cache]
//                        [--all-marks]   (Quellark's review with every kind of mark, as before its own rules)
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';

import { readPgn } from '../web/chess/pgn.js';
import { splitGames } from '../web/chess/pgn-games.js';
import { judgeMove } from '../web/chess/chances.js';
import { KINDS, QUELLARK_MARKS, REVIEW_NODES, endScore, judgeGame, replay, unconfirmed } from '../web/review/review.js';
import { confirmNodes } from '../web/review/reviewers.js';
import { atNodes, reviewer as openReviewer, searchAll } from './judge/engines.mjs';
import { MARKS, SYMBOLS, byBand } from './judge/figures.mjs';

const ROOT = fileURLToPath(new URL('../', import.meta.url));
const fail = (message) => {
  process.stderr.write(`bench/judge: ${message}\n`);
  process.exit(1);
};
let options;
try {
  ({ values: options } = parseArgs({
    options: {
      games: { type: 'string', default: `${ROOT}bench/judge/games.pgn` },
      reviewer: { type: 'string', multiple: true, default: [`${ROOT}build/release/quellark@${REVIEW_NODES}`] },
      judge: { type: 'string', default: '/usr/games/stockfish@1000000' },
      jobs: { type: 'string', default: '6' },
      cache: { type: 'string', default: `${ROOT}build/judge-cache` },
      'all-marks': { type: 'boolean', default: false },
    },
  }));
} catch (error) {
  fail(error.message);
}
const jobs = Number(options.jobs);
if (!Number.isInteger(jobs) || jobs < 1) fail(`--jobs takes a whole number of engines, 1 or more, not "${options.jobs}"`);
let text;
try {
  text = readFileSync(options.games, 'utf8');
} catch (error) {
  fail(`${options.games} cannot be read: ${error.message}`);
}

const games = splitGames(text).map(({ text, line }) => {
  let read;
  try {
    read = readPgn(text);
  } catch (error) {
    fail(`${options.games}: the game at line ${line}: ${error.message}`);
  }
  const moves = read.line.mainline().map((node) => node.uci);
  const startFen = read.line.startFen;
  const ratings = { w: Number(read.headers.WhiteElo), b: Number(read.headers.BlackElo) };
  return { startFen, moves, ratings, positions: replay(startFen, moves) };
});
const everyPosition = games.flatMap(({ startFen, moves, positions }) =>
  positions.flatMap((position, index) => (position.legal ? [{ startFen, moves: moves.slice(0, index) }] : [])));
const evaluationsOf = (lookup, { startFen, moves, positions }) =>
  positions.map((position, index) => (position.legal ? lookup(startFen, moves.slice(0, index)) : { score: endScore(position), pv: [] }));

const open = (spec, nodes) => openReviewer(spec, nodes).catch((error) => fail(`${spec}: ${error.message}`));
const judge = await open(options.judge, 1_000_000);
const judged = await searchAll(judge, everyPosition, { cacheDir: options.cache, jobs, label: `judge ${judge.name}` });
// The judge's review of each game, with every kind of mark.
const judgeReviews = games.map((game) => {
  const evaluations = evaluationsOf(judged, game);
  return { evaluations, review: judgeGame(game, evaluations) };
});

const percent = (share) => (share.value === null ? '   –' : `${(100 * share.value).toFixed(0).padStart(3)}%`);
const count = (share) => `${percent(share)} (${share.hits}/${share.of})`;
const r = (value) => (value === null ? '  –' : value.toFixed(2));

for (const spec of options.reviewer) {
  const engine = await open(spec, REVIEW_NODES);
  const searched = await searchAll(engine, everyPosition, { cacheDir: options.cache, jobs, label: `${engine.name} @${engine.nodes}` });
  // Quellark's review gives the marks of its own rules; another engine's, or --all-marks, all kinds.
  const shown = engine.quellark && !options['all-marks'] ? QUELLARK_MARKS : KINDS;
  const reviews = await reviewsOf(engine, searched, shown);
  // The position after each named better move that is not the judge's own, scored by the judge.
  const afterBest = [];
  reviews.forEach((review, g) => review.moves.forEach((move, i) => {
    const better = move.judgment && move.lineUci[0];
    if (better && better !== judgeReviews[g].evaluations[i].pv[0]) afterBest.push({ startFen: games[g].startFen, moves: [...games[g].moves.slice(0, i), better] });
  }));
  const judgedBest = await searchAll(judge, afterBest, { cacheDir: options.cache, jobs, label: `judge ${judge.name}, better moves` });

  const moves = [];
  const sides = [];
  reviews.forEach((review, g) => {
    const game = games[g];
    const { evaluations, review: verdict } = judgeReviews[g];
    review.moves.forEach((move, i) => {
      let bestWithin = null;
      const better = move.judgment && move.lineUci[0];
      if (better) {
        const sign = move.color === 'w' ? 1 : -1;
        const after = better === evaluations[i].pv[0] ? evaluations[i].score : scoreAfter(game, i, better, judgedBest);
        bestWithin = judgeMove(evaluations[i].score, after, sign).cpLoss <= 50;
      }
      moves.push({ reviewer: move.judgment, judge: verdict.moves[i].judgment, bestWithin, rating: game.ratings[move.color] });
    });
    for (const color of ['w', 'b']) sides.push({ reviewer: review.sides[color], judge: verdict.sides[color], rating: game.ratings[color] });
  });

  const rows = byBand(moves, sides);
  const [, all] = rows[0];
  const budget = engine.quellark ? `${engine.nodes} nodes a position` : `${engine.nodes} nodes a position (${confirmNodes(engine.nodes)} for a blunder)`;
  console.log(`\n${engine.name} at ${budget}, marks ${shown.map((kind) => SYMBOLS[kind]).join(' ')}, judged by ${judge.name} at ${judge.nodes}: ${games.length} games, ${all.moves} moves`);
  console.log('  marks: reviewer (rows) against judge (columns)');
  console.log(`  ${''.padEnd(6)}${MARKS.map((m) => SYMBOLS[m].padStart(7)).join('')}`);
  all.matrix.forEach((row, i) => console.log(`  ${SYMBOLS[MARKS[i]].padEnd(6)}${row.map((n) => String(n).padStart(7)).join('')}`));
  console.log('  band       moves  ?? precision      ?? recall        ?+ precision     ?+ recall        marks backed     best within 50   r(acc) r(acpl)');
  for (const [name, f] of rows) {
    console.log(`  ${name.padEnd(10)}${String(f.moves).padStart(6)}  ${[f.blunder.precision, f.blunder.recall, f.mistake.precision, f.mistake.recall, f.backed, f.bestWithin]
      .map((s) => count(s).padEnd(17)).join('')}${r(f.accuracy).padStart(6)} ${r(f.acpl).padStart(6)}`);
  }
}

// Each game's review by `engine` as the review makes it (reviewGame()): another engine's
// blunders stand only on the deeper search of their positions, round after round.
async function reviewsOf(engine, searched, shown) {
  const evaluations = games.map((game) => evaluationsOf(searched, game));
  const review = (g) => judgeGame(games[g], evaluations[g], null, shown);
  let reviews = games.map((_, g) => review(g));
  if (engine.quellark) return reviews;
  const deep = atNodes(engine, confirmNodes(engine.nodes));
  const deeper = games.map(() => new Set());
  for (let round = 1; ; round++) {
    const todo = reviews.flatMap((each, g) => unconfirmed(each, deeper[g]).map((index) => ({ g, index })));
    if (!todo.length) return reviews;
    const task = ({ g, index }) => ({ startFen: games[g].startFen, moves: games[g].moves.slice(0, index) });
    const legal = ({ g, index }) => games[g].positions[index].legal;
    const lookup = await searchAll(deep, todo.filter(legal).map(task), { cacheDir: options.cache, jobs, label: `${engine.name} @${deep.nodes}, blunders, round ${round}` });
    for (const at of todo) {
      deeper[at.g].add(at.index);
      if (legal(at)) evaluations[at.g][at.index] = lookup(task(at).startFen, task(at).moves);
    }
    reviews = games.map((_, g) => review(g));
  }
}

// The judge's score of the position after `better` instead of the game's move `index`.
function scoreAfter(game, index, better, lookup) {
  const moves = [...game.moves.slice(0, index), better];
  const [end] = replay(game.startFen, moves).slice(-1);
  return end.legal ? lookup(game.startFen, moves).score : endScore(end);
}
