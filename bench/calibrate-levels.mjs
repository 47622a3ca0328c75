#!/usr/bin/env node
// Measures the play page's levels in games: each level against Stockfish at a fixed UCI_Elo and
// against its neighbouring levels, played by the project's referee (tests/referee/referee.mjs)
// with bench/level-engine.mjs standing in for the page, then one fit of every result to ratings on
// Stockfish's UCI_Elo scale. Not part of the tests; it takes about an hour.
//
//   node bench/calibrate-levels.mjs [options]
//
// Every match's games go to OUT/matches/NAME.{json,pgn}; a match already there with enough games
// is not played again, so an interrupted run goes on where it stopped and --table-only only
// writes the table again. The table goes to OUT/levels.md and OUT/levels.json.
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import path from 'node:path';
import { LEVELS } from '../web/chess/levels.js';

const root = path.dirname(path.dirname(fileURLToPath(import.meta.url)));

const usage = `usage: node bench/calibrate-levels.mjs [options]
  --games N             games of each match against Stockfish (default 60)
  --neighbour-games N   games of each match between neighbouring levels (default 120)
  --match A-B           play only these matches (repeatable); A and B are level numbers or
                        sfELO, e.g. 5-sf1350 or 3-4 (default: the plan below)
  --tc BASE+INC         clock in milliseconds (default 10000+100)
  --concurrency N       games at the same time (default 6)
  --speed F             the page engine's speed against the native one (default 0.7)
  --engine CMD          the native engine (default build/release/quellark)
  --stockfish CMD       the opponent (default: stockfish on the PATH or in /usr/games)
  --out DIR             results (default build/calibration)
  --table-only          play nothing; write the table from the results there are`;

// Each level against its neighbours, and the levels from the engine's own search up against
// Stockfish at the UCI_Elo values around them (Debian's stockfish goes no lower than 1350). The
// choosing levels are below that and are tied to the scale through their neighbours.
const PLAN = [
  ...LEVELS.slice(1).map((level) => [level.id - 1, level.id]),
  [3, 'sf1350'], [4, 'sf1350'], [5, 'sf1350'], [5, 'sf1500'], [6, 'sf1350'], [6, 'sf1500'], [6, 'sf1650'],
  [7, 'sf1500'], [7, 'sf1650'], [7, 'sf1800'], [8, 'sf1650'], [8, 'sf1800'], [8, 'sf1950'],
];

// Start positions: common openings a few moves deep, each played with either side as White.
const OPENINGS = `
moves e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 ; Sicilian, Najdorf
moves e2e4 c7c5 g1f3 b8c6 d2d4 c5d4 f3d4 g7g6 ; Sicilian, accelerated dragon
moves e2e4 c7c5 b1c3 b8c6 g2g3 g7g6 f1g2 f8g7 ; Sicilian, closed
moves e2e4 c7c5 c2c3 g8f6 e4e5 f6d5 d2d4 c5d4 ; Sicilian, Alapin
moves e2e4 e7e5 g1f3 b8c6 f1b5 a7a6 b5a4 g8f6 e1g1 f8e7 ; Ruy Lopez
moves e2e4 e7e5 g1f3 b8c6 f1c4 f8c5 c2c3 g8f6 d2d3 d7d6 ; Italian, giuoco piano
moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5 e4d5 c6a5 ; two knights
moves e2e4 e7e5 g1f3 b8c6 d2d4 e5d4 f3d4 g8f6 d4c6 b7c6 ; Scotch
moves e2e4 e7e5 g1f3 g8f6 f3e5 d7d6 e5f3 f6e4 d2d4 d6d5 ; Petroff
moves e2e4 e7e5 b1c3 g8f6 f2f4 d7d5 f4e5 f6e4 ; Vienna
moves e2e4 e7e5 f2f4 e5f4 g1f3 g7g5 ; king's gambit
moves e2e4 e7e6 d2d4 d7d5 b1c3 f8b4 e4e5 c7c5 a2a3 b4c3 b2c3 ; French, Winawer
moves e2e4 e7e6 d2d4 d7d5 e4e5 c7c5 c2c3 b8c6 g1f3 d8b6 ; French, advance
moves e2e4 c7c6 d2d4 d7d5 b1c3 d5e4 c3e4 c8f5 e4g3 f5g6 ; Caro-Kann, classical
moves e2e4 c7c6 d2d4 d7d5 e4e5 c8f5 g1f3 e7e6 ; Caro-Kann, advance
moves e2e4 d7d5 e4d5 d8d5 b1c3 d5a5 d2d4 g8f6 ; Scandinavian
moves e2e4 g8f6 e4e5 f6d5 d2d4 d7d6 g1f3 g7g6 ; Alekhine
moves e2e4 d7d6 d2d4 g8f6 b1c3 g7g6 f2f4 f8g7 ; Pirc, Austrian attack
moves d2d4 d7d5 c2c4 e7e6 b1c3 g8f6 c1g5 f8e7 e2e3 e8g8 ; Queen's Gambit Declined
moves d2d4 d7d5 c2c4 d5c4 g1f3 g8f6 e2e3 e7e6 f1c4 c7c5 ; Queen's Gambit Accepted
moves d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 b1c3 d5c4 a2a4 c8f5 ; Slav
moves d2d4 d7d5 c2c4 c7c6 g1f3 g8f6 e2e3 e7e6 b1c3 b8d7 ; semi-Slav
moves d2d4 g8f6 c2c4 g7g6 b1c3 f8g7 e2e4 d7d6 g1f3 e8g8 ; King's Indian
moves d2d4 g8f6 c2c4 g7g6 b1c3 d7d5 c4d5 f6d5 e2e4 d5c3 b2c3 ; Grünfeld
moves d2d4 g8f6 c2c4 e7e6 b1c3 f8b4 d1c2 e8g8 ; Nimzo-Indian
moves d2d4 g8f6 c2c4 e7e6 g1f3 b7b6 g2g3 c8a6 ; Queen's Indian
moves d2d4 g8f6 c2c4 c7c5 d4d5 e7e6 b1c3 e6d5 c4d5 d7d6 ; Benoni
moves d2d4 f7f5 g2g3 g8f6 f1g2 e7e6 g1f3 f8e7 ; Dutch
moves d2d4 d7d5 c1f4 g8f6 e2e3 e7e6 g1f3 c7c5 ; London
moves c2c4 e7e5 b1c3 g8f6 g1f3 b8c6 g2g3 d7d5 ; English, four knights
moves c2c4 c7c5 g1f3 g8f6 b1c3 b8c6 g2g3 g7g6 ; English, symmetrical
moves g1f3 d7d5 g2g3 g8f6 f1g2 e7e6 e1g1 f8e7 ; Réti
moves e2e4 e7e5 g1f3 d7d6 d2d4 g8f6 b1c3 b8d7 ; Philidor
moves e2e4 c7c5 g1f3 e7e6 d2d4 c5d4 f3d4 b8c6 b1c3 d8c7 ; Sicilian, Taimanov
moves d2d4 g8f6 g1f3 e7e6 c1g5 c7c5 e2e3 d8b6 ; Torre
moves e2e4 e7e5 g1f3 b8c6 b1c3 g8f6 f1b5 f8b4 ; four knights
`;

function parseOptions() {
  const { values } = parseArgs({
    options: {
      games: { type: 'string', default: '60' },
      'neighbour-games': { type: 'string', default: '120' },
      match: { type: 'string', multiple: true },
      tc: { type: 'string', default: '10000+100' },
      concurrency: { type: 'string', default: '6' },
      speed: { type: 'string', default: '0.7' },
      engine: { type: 'string', default: path.join(root, 'build', 'release', 'quellark') },
      stockfish: { type: 'string' },
      out: { type: 'string', default: path.join(root, 'build', 'calibration') },
      'table-only': { type: 'boolean', default: false },
      help: { type: 'boolean', default: false },
    },
  });
  if (values.help) throw new Error(usage);
  const player = (text) => {
    const sf = /^sf(\d+)$/.exec(text);
    if (sf) return { elo: Number(sf[1]) };
    if (!LEVELS.some((l) => l.id === Number(text))) throw new Error(`no level or sfELO "${text}"\n${usage}`);
    return { level: Number(text) };
  };
  const plan = (values.match ?? PLAN.map(([a, b]) => `${a}-${b}`)).map((text) => {
    const [a, b] = text.split('-');
    if (b === undefined) throw new Error(`--match wants A-B, got ${text}`);
    return { name: text, a: player(a), b: player(b) };
  });
  const stockfish = values.stockfish ?? ['/usr/games/stockfish', '/usr/bin/stockfish'].find(existsSync) ?? 'stockfish';
  return { ...values, plan, stockfish, neighbourGames: Number(values['neighbour-games']), games: Number(values.games) };
}

const label = (player) => (player.elo ? `Stockfish ${player.elo}` : `level ${player.level}`);

function referee(options, match, games, file) {
  const level = (player) => `node ${path.join(root, 'bench', 'level-engine.mjs')} --speed ${options.speed} ${player.level} ${options.engine}`;
  const command = (player) => (player.elo ? options.stockfish : level(player));
  const strength = (player, n) => (player.elo ? [`--option${n}`, 'UCI_LimitStrength=true', `--option${n}`, `UCI_Elo=${player.elo}`] : []);
  const args = [
    path.join(root, 'tests', 'referee', 'referee.mjs'),
    '--games', String(games), '--tc', options.tc, '--concurrency', options.concurrency,
    '--openings', path.join(options.out, 'openings.txt'), '--max-plies', '300',
    '--pgn', `${file}.pgn`, '--json', `${file}.json`,
    '--engine2', command(match.b), ...strength(match.a, 1), ...strength(match.b, 2), command(match.a),
  ];
  return new Promise((resolve) => {
    const child = spawn('node', args, { stdio: ['ignore', 'pipe', 'inherit'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.on('exit', (code) => resolve({ code, output }));
  });
}

// ---------------------------------------------------------------------------------------------
// From results to ratings. Each match gives a rating difference d = -400 log10(1/s - 1) from its
// score s, with the standard error that the score's standard error gives it. A weighted least
// squares fit of the differences, with the Stockfish players fixed at their UCI_Elo, gives each
// level's rating, and the inverse of its normal matrix their errors. Games between two levels
// of the same engine spread them further apart than games against another engine do, so a
// match between levels enters the fit only where a level has no games against Stockfish.

function matchResult(match, summary) {
  const { wins, draws, losses } = summary.engine1;
  const n = wins + draws + losses;
  const raw = (wins + draws / 2) / n;
  // A clean sweep says only "beyond here": counted as half a game less than one.
  const s = Math.min(1 - 0.5 / n, Math.max(0.5 / n, raw));
  const variance = raw > 0 && raw < 1
    ? (wins * (1 - raw) ** 2 + draws * (0.5 - raw) ** 2 + losses * raw ** 2) / n
    : s * (1 - s);
  const diff = -400 * Math.log10(1 / s - 1);
  const error = (Math.sqrt(variance / n) * 400) / (Math.LN10 * s * (1 - s));
  return { ...match, games: n, wins, draws, losses, score: raw, diff, error };
}

function invert(matrix) {
  const n = matrix.length;
  const a = matrix.map((row, i) => [...row, ...row.map((_, j) => (i === j ? 1 : 0))]);
  for (let col = 0; col < n; col++) {
    let pivot = col;
    for (let r = col + 1; r < n; r++) if (Math.abs(a[r][col]) > Math.abs(a[pivot][col])) pivot = r;
    if (Math.abs(a[pivot][col]) < 1e-12) return null;
    [a[col], a[pivot]] = [a[pivot], a[col]];
    const p = a[col][col];
    for (let j = 0; j < 2 * n; j++) a[col][j] /= p;
    for (let r = 0; r < n; r++) {
      if (r === col) continue;
      const f = a[r][col];
      for (let j = 0; j < 2 * n; j++) a[r][j] -= f * a[col][j];
    }
  }
  return a.map((row) => row.slice(n));
}

export function fitRatings(results) {
  const anchored = new Set(results.flatMap((r) => (r.a.elo ? [r.b.level] : r.b.elo ? [r.a.level] : [])));
  results = results.filter((r) => r.a.elo || r.b.elo || !anchored.has(r.a.level) || !anchored.has(r.b.level));
  // Only the levels that some chain of matches ties to a Stockfish player have a rating.
  const tied = new Set();
  for (let grown = true; grown;) {
    grown = false;
    for (const { a, b } of results)
      for (const [p, q] of [[a, b], [b, a]])
        if (p.level && !tied.has(p.level) && (q.elo || tied.has(q.level))) {
          tied.add(p.level);
          grown = true;
        }
  }
  results = results.filter((r) => [r.a, r.b].every((p) => p.elo || tied.has(p.level)));
  const ids = [...tied].sort((x, y) => x - y);
  const index = new Map(ids.map((id, i) => [id, i]));
  const n = ids.length;
  const normal = Array.from({ length: n }, () => new Array(n).fill(0));
  const rhs = new Array(n).fill(0);
  for (const r of results) {
    const w = 1 / r.error ** 2;
    // r.a - r.b = diff, a Stockfish player's rating moved to the right-hand side.
    const terms = [[r.a, 1], [r.b, -1]];
    let target = r.diff;
    for (const [player, sign] of terms) if (player.elo) target -= sign * player.elo;
    const unknown = terms.filter(([player]) => player.level);
    for (const [p, sp] of unknown) {
      rhs[index.get(p.level)] += w * sp * target;
      for (const [q, sq] of unknown) normal[index.get(p.level)][index.get(q.level)] += w * sp * sq;
    }
  }
  const covariance = invert(normal);
  if (!covariance) return new Map();
  return new Map(ids.map((id, i) => [id, {
    rating: covariance[i].reduce((sum, c, j) => sum + c * rhs[j], 0),
    error: Math.sqrt(covariance[i][i]),
  }]));
}

function writeTable(options, results) {
  const ratings = fitRatings(results);
  const levelRows = LEVELS.map((level) => {
    const played = results.filter((r) => r.a.level === level.id || r.b.level === level.id);
    const games = played.reduce((sum, r) => sum + r.games, 0);
    const points = played.reduce((sum, r) => sum + (r.a.level === level.id ? r.score : 1 - r.score) * r.games, 0);
    const fit = ratings.get(level.id);
    return { level: level.id, games, points, rating: fit?.rating ?? null, error: fit?.error ?? null };
  });
  const pct = (s) => `${(100 * s).toFixed(0)}%`;
  const signed = (x) => `${x >= 0 ? '+' : '−'}${Math.abs(Math.round(x))}`;
  const lines = [
    '| level | games | score | rating |',
    '|---:|---:|---:|---:|',
    ...levelRows.map((r) => `| ${r.level} | ${r.games} | ${r.games ? `${r.points}/${r.games}` : '–'} | ${r.rating === null ? '–' : `${Math.round(r.rating)} ± ${Math.round(r.error)}`} |`),
    '',
    '| match | games | W/D/L | score | difference |',
    '|---|---:|---:|---:|---:|',
    ...results.map((r) => `| ${label(r.a)} – ${label(r.b)} | ${r.games} | ${r.wins}/${r.draws}/${r.losses} | ${pct(r.score)} | ${signed(r.diff)} ± ${Math.round(r.error)} |`),
  ];
  const text = lines.join('\n') + '\n';
  writeFileSync(path.join(options.out, 'levels.md'), text);
  writeFileSync(path.join(options.out, 'levels.json'), JSON.stringify({ tc: options.tc, speed: Number(options.speed), levels: levelRows, matches: results }, null, 2) + '\n');
  return text;
}

async function main() {
  let options;
  try {
    options = parseOptions();
  } catch (error) {
    console.error(error.message);
    return 2;
  }
  const matches = path.join(options.out, 'matches');
  mkdirSync(matches, { recursive: true });
  writeFileSync(path.join(options.out, 'openings.txt'), OPENINGS.trimStart());
  if (!options['table-only'] && !existsSync(path.join(root, 'tests', 'referee', 'node_modules', 'chess.js'))) {
    console.error('the referee needs its packages: (cd tests/referee && npm ci)');
    return 1;
  }
  const results = [];
  for (const match of options.plan) {
    const file = path.join(matches, match.name);
    const games = match.a.elo || match.b.elo ? options.games : options.neighbourGames;
    const have = () => (existsSync(`${file}.json`) ? JSON.parse(readFileSync(`${file}.json`, 'utf8')) : null);
    let summary = have();
    if (!options['table-only'] && !(summary?.games >= games)) {
      const started = Date.now();
      const { code, output } = await referee(options, match, games, file);
      summary = have();
      const time = `${((Date.now() - started) / 1000).toFixed(0)} s`;
      console.log(`${label(match.a)} – ${label(match.b)}: ${output.split('\n')[1] ?? ''} (${time})`);
      if (code !== 0) console.log(output.split('\n').filter((l) => /problem|FAILED/.test(l)).join('\n'));
    }
    if (summary?.games) results.push(matchResult(match, summary));
  }
  console.log(writeTable(options, results));
  return 0;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main().then((code) => (process.exitCode = code));
