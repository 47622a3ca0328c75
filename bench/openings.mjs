// How often the opening classifier (web/chess/openings.js) names a game as the site that played it
// did: real games with their own ECO and Opening tags, classified from their moves alone.
//
//   node bench/openings.mjs [FILE.pgn ...]   (default: ../shared/data/games/lichess-2021-10-01.pgn)
//
// Prints the share of games whose ECO code and whose name agree, how many differ, and each
// differing game's tags against the classifier's (with --list).
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { readPgn } from '../web/chess/pgn.js';
import { classify } from '../web/chess/openings.js';
import { readGames } from '../web/review/cli/games.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Each game of the PGN file `file` with its own tags and the classification: { eco, opening,
// found, plies }.
export async function compareGames(file) {
  const games = [];
  for await (const { text } of readGames(file)) {
    const { line, headers } = readPgn(text);
    const fens = [line.root, ...line.mainline()].map((node) => node.fen);
    // A game that no named line reaches is tagged "?", as the site tags it.
    const found = classify(fens) ?? { eco: '?', name: '?', ply: 0 };
    games.push({ eco: headers.ECO, opening: headers.Opening, found, plies: fens.length - 1 });
  }
  return games;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const list = args.includes('--list');
  const files = args.filter((arg) => arg !== '--list');
  if (!files.length) files.push(path.join(root, '../shared/data/games/lichess-2021-10-01.pgn'));
  const games = [];
  for (const file of files) games.push(...await compareGames(file));
  const tagged = games.filter((game) => game.eco && game.opening);
  const sameEco = tagged.filter((game) => game.found.eco === game.eco);
  const same = tagged.filter((game) => game.found.eco === game.eco && game.found.name === game.opening);
  const percent = (part) => `${((100 * part.length) / tagged.length).toFixed(1)}%`;
  console.log(`${tagged.length} tagged games: ECO agrees in ${sameEco.length} (${percent(sameEco)}), ECO and name in ${same.length} (${percent(same)})`);
  if (list) {
    for (const game of tagged.filter((each) => !same.includes(each))) {
      console.log(`${game.eco} ${game.opening}  <>  ${`${game.found.eco} ${game.found.name} (ply ${game.found.ply} of ${game.plies})`}`);
    }
  }
}
