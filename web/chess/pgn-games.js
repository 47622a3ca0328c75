// A file of PGN games cut into its games, each with the line it starts on: a game begins at a
// tag line that follows moves (or at the first tag). Braced comments may span lines and hold
// brackets of their own.
export function splitGames(text) {
  const games = [];
  let current = null;
  let inComment = false;
  let moves = false;
  text.split(/\r?\n/).forEach((row, index) => {
    const starts = !inComment && /^\s*\[/.test(row);
    if (starts && (!current || moves)) {
      current = { line: index + 1, rows: [] };
      games.push(current);
      moves = false;
    } else if (!current && row.trim()) {
      // Moves with no tags before them are a game too.
      current = { line: index + 1, rows: [] };
      games.push(current);
    }
    current?.rows.push(row);
    for (let at = 0; at < row.length; at++) {
      const c = row[at];
      if (inComment) {
        if (c === '}') inComment = false;
      } else if (c === '{') inComment = true;
      else if (c === ';') break;
      else if (!starts && !/\s/.test(c)) moves = true;
    }
  });
  return games.map(({ line, rows }) => ({ line, text: rows.join('\n').trim() }));
}
