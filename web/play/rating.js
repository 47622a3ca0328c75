// The player's strength from finished games against the levels, whose ratings were measured
// (levels.js). Pure: games in, figures out.
//
// The estimate is the rating that makes the games' results most likely under the Elo model
// (expected score 1 / (1 + 10^((opponent - player) / 400)), the logistic e^(k·d) form with
// k = ln 10 / 400), with a broad prior around PRIOR so
// that a run of wins or of losses still gives a finite figure; each level's own measurement error
// widens its games' spread. Its error is one standard error, as the levels' own "± n".
import { LEVELS } from '../chess/levels.js';

const PRIOR = { rating: 1200, spread: 400 };
const SCALE = Math.LN10 / 400;
const SCORES = { win: 1, draw: 0.5, loss: 0 };

// games: [{ level (a level's id), color ('w' | 'b'), score ('win' | 'draw' | 'loss') }], the
// finished games against a level. Returns { rating, error, games, evenLevel, byLevel } or null
// without a single such game. byLevel: [{ level, w: { win, draw, loss }, b: { ... } }], the levels
// played only.
export function estimateRating(games, levels = LEVELS) {
  const rated = games.map((game) => ({ ...game, opponent: levels.find((level) => level.id === game.level) }))
    .filter((game) => game.opponent?.rating != null && game.score in SCORES);
  if (rated.length === 0) return null;
  // Newton's method on the log-posterior, which is concave: a few steps reach it.
  let rating = PRIOR.rating;
  let information = 0;
  for (let step = 0; step < 50; step++) {
    let slope = -(rating - PRIOR.rating) / PRIOR.spread ** 2;
    information = 1 / PRIOR.spread ** 2;
    for (const game of rated) {
      // A level measured less surely counts as a spread-out opponent (its error in the scale).
      const k = SCALE / Math.sqrt(1 + (Math.PI / 8) * (SCALE * game.opponent.ratingError) ** 2);
      const p = 1 / (1 + Math.exp(-k * (rating - game.opponent.rating)));
      slope += k * (SCORES[game.score] - p);
      information += k * k * p * (1 - p);
    }
    const move = slope / information;
    rating += Math.max(-400, Math.min(400, move));
    if (Math.abs(move) < 0.01) break;
  }
  const evenLevel = levels.filter((level) => level.rating != null)
    .reduce((best, level) => (Math.abs(level.rating - rating) < Math.abs(best.rating - rating) ? level : best));
  return { rating, error: 1 / Math.sqrt(information), games: rated.length, evenLevel: evenLevel.id, byLevel: resultsByLevel(rated) };
}

function resultsByLevel(games) {
  const rows = new Map();
  for (const game of games) {
    const empty = () => ({ win: 0, draw: 0, loss: 0 });
    if (!rows.has(game.level)) rows.set(game.level, { level: game.level, w: empty(), b: empty() });
    rows.get(game.level)[game.color][game.score]++;
  }
  return [...rows.values()].sort((a, b) => a.level - b.level);
}

