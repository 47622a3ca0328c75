// A file of PGN games cut into its games, each with the line it starts on. Pure: the review's
// command line cuts a stream of rows with it, the page a whole file.
import { RESULTS } from './pgn.js';

// A row whose moves end with a result.
const ENDS = new RegExp(String.raw`(?:^|[\s})])(?:${RESULTS.map((result) => result.replace(/[/*]/g, '\\$&')).join('|')})\s*$`);

// Cuts rows into games, one row at a time. `add(row)` takes a row's bytes as Latin-1 text (one
// character a byte) and returns the game that the row ended, if it did; `end()` the last game.
// A game is { line (the row it starts on), rows, size (its bytes so far) }. A game begins at a
// tag row after moves, or at any row after a result that ends a row (games without tags).
export function gameCutter() {
  let current = null;
  let inComment = false;
  let moves = false;
  let over = false;
  let number = 0;
  return {
    add(row) {
      number++;
      let done = null;
      const starts = !inComment && /^\s*\[/.test(row);
      if ((starts && (!current || moves)) || (row.trim() && (!current || (over && !starts)))) {
        done = current;
        current = { line: number, rows: [], size: 0 };
        moves = over = false;
      }
      current?.rows.push(row);
      if (current) current.size += row.length + 1;
      let at = 0;
      for (; at < row.length; at++) {
        const c = row[at];
        if (inComment) {
          if (c === '}') inComment = false;
        } else if (c === '{') inComment = true;
        else if (c === ';') break;
        else if (!starts && !/\s/.test(c)) moves = true;
      }
      if (!starts && !inComment && ENDS.test(row.slice(0, at))) over = true;
      return done;
    },
    end() {
      return current;
    },
  };
}

// `text`'s games as { line, text }.
export function splitGames(text) {
  const cutter = gameCutter();
  const games = [];
  for (const row of text.split(/\r?\n/)) {
    const done = cutter.add(row);
    if (done) games.push(done);
  }
  if (cutter.end()) games.push(cutter.end());
  return games.map(({ line, rows }) => ({ line, text: rows.join('\n').trim() }));
}
