#!/usr/bin/env node
// How bench/judge/games.pgn was picked from the lichess slice of real games (kept beside the
// project as ../shared/data/games/): games that ended on the board or on time, of 20 moves or
// more, at one minute or more a side, spread over the players' mean rating in bands of 400
// (every game from 2400, the rest taken at even steps through each band). Rerunning it writes
// the same file.
//   node bench/judge/sample.mjs ../shared/data/games/lichess-2021-10-01.pgn > bench/judge/games.pgn
import { readFileSync } from 'node:fs';

import { splitGames } from '../../web/chess/pgn-games.js';

const PER_BAND = { 800: 22, 1200: 22, 1600: 22, 2000: 24, 2400: Infinity };
const tag = (text, name) => new RegExp(`^\\[${name} "([^"]*)"\\]`, 'm').exec(text)?.[1];

const bands = {};
for (const { text } of splitGames(readFileSync(process.argv[2], 'utf8'))) {
  const moves = Math.max(0, ...[...text.replace(/\{[^}]*\}/g, '').matchAll(/(\d+)\.(?!\.)/g)].map((m) => Number(m[1])));
  const base = Number(tag(text, 'TimeControl')?.split('+')[0]);
  if (tag(text, 'Termination') === 'Abandoned' || moves < 20 || !(base >= 60)) continue;
  const mean = (Number(tag(text, 'WhiteElo')) + Number(tag(text, 'BlackElo'))) / 2;
  const band = Math.min(2400, Math.max(800, Math.floor(mean / 400) * 400));
  (bands[band] ??= []).push(text);
}
const picked = [];
for (const [band, games] of Object.entries(bands)) {
  const count = Math.min(games.length, PER_BAND[band]);
  for (let i = 0; i < count; i++) picked.push(games[Math.floor((i * games.length) / count)]);
}
process.stdout.write(`${picked.join('\n\n')}\n`);
