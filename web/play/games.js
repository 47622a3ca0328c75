// What the Games view shows of the stored games and what it does with them: the filters, the
// player's strength, the accuracy over time, export and import. No DOM and no storage of its own:
// it works on the archive's summaries and entries.
import { openingTags } from '../chess/openings.js';
import { readPgn } from '../chess/pgn.js';
import { splitGames } from '../chess/pgn-games.js';
import { estimateRating } from './rating.js';
import { summaryOf } from './summary.js';

// filters: { result: '' | 'win' | 'draw' | 'loss' | 'unfinished', color: '' | 'w' | 'b',
// level: '' | a level's id as text | 'analysis' | 'imported', opening: text in its code or name }.
// The newest first.
export function filterGames(summaries, { result = '', color = '', level = '', opening = '' } = {}) {
  const words = opening.trim().toLowerCase();
  const kept = summaries.filter((game) => {
    if (result === 'unfinished' ? game.result !== '*' : result && game.score !== result) return false;
    if (color && game.color !== color) return false;
    if (level && (level === 'analysis' || level === 'imported' ? game.kind !== level : String(game.level) !== level)) return false;
    if (words && !`${game.opening?.eco ?? ''} ${game.opening?.name ?? ''}`.toLowerCase().includes(words)) return false;
    return true;
  });
  return kept.sort((a, b) => b.stamp - a.stamp);
}

// The finished games against the levels, as rating.js takes them.
export const strengthOf = (summaries) => estimateRating(summaries
  .filter((game) => game.kind === 'game' && game.score)
  .map(({ level, color, score }) => ({ level, color, score })));

// The person's accuracy in each reviewed game against the engine, oldest first: [{ stamp, accuracy }].
export const accuracyOverTime = (summaries) => summaries
  .filter((game) => game.kind === 'game' && Number.isFinite(game.accuracy?.[game.color]))
  .map((game) => ({ stamp: game.stamp, accuracy: game.accuracy[game.color] }))
  .sort((a, b) => a.stamp - b.stamp);

// Entries as one PGN file, games apart by a blank line.
export const exportPgn = (entries) => entries.map((entry) => entry.pgn.trim()).join('\n\n') + '\n';

export const newId = () => `${Date.now().toString(36)}-${Math.random().toString(36).slice(2, 10)}`;

// A file of games read as entries of the archive, `onProgress(done, total)` now and then; games
// that cannot be read are named in `problems` ({ number, line, problem }), the others kept.
// Yields to the page between batches, so that a file of thousands of games does not freeze it.
export async function importGames(text, { stamp = Date.now(), onProgress = () => {}, batch = 50 } = {}) {
  const games = splitGames(text);
  const entries = [];
  const problems = [];
  for (let start = 0; start < games.length; start += batch) {
    for (const [offset, { line, text: pgn }] of games.slice(start, start + batch).entries()) {
      const number = start + offset + 1;
      try {
        const read = readPgn(pgn);
        const moves = read.line.mainline();
        const headers = { ...read.headers, ...openingTags(read.headers, [read.line.root, ...moves].map((node) => node.fen)) };
        const summary = summaryOf({ headers, result: read.result, plies: moves.length, kind: 'imported' });
        // Stamps keep the file's order, its first game the oldest.
        entries.push({ id: newId(), stamp: stamp + number / 1000, pgn, game: null, summary });
      } catch (error) {
        problems.push({ number, line, problem: error.message });
      }
    }
    onProgress(Math.min(start + batch, games.length), games.length);
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return { entries, problems };
}
