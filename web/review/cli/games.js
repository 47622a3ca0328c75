// The games of a PGN file, read as a stream: each game is handed on as soon as its last row is
// read, so that the first review starts at once and memory does not grow with the file. A game
// begins at a tag row that follows moves (or at the first tag); braced comments may span rows
// and hold brackets of their own. Rows are cut and scanned as bytes (PGN's own signs are ASCII
// in every encoding), and each game is decoded on its own: as UTF-8 where it is that, else as
// Latin-1 (ISO 8859-1, the encoding of old PGN files), which the caller is told of.
import { createReadStream } from 'node:fs';

const UTF8 = new TextDecoder('utf-8', { fatal: true });
// Bytes that no text file holds: control characters other than tab, the line ends and form feed.
const BINARY = /[\x00-\x08\x0e-\x1f\x7f]/;

// Cuts rows into games, one row at a time. `add(row)` takes a row's bytes as Latin-1 text (one
// character a byte) and returns the game that the row ended, if it did; `end()` the last game.
// A game is { line (the row it starts on), rows }.
export function gameCutter() {
  let current = null;
  let inComment = false;
  let moves = false;
  let number = 0;
  return {
    add(row) {
      number++;
      let done = null;
      const starts = !inComment && /^\s*\[/.test(row);
      if ((starts && (!current || moves)) || (!current && row.trim())) {
        done = current;
        // Moves with no tags before them are a game too.
        current = { line: number, rows: [] };
        moves = false;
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
      return done;
    },
    end() {
      return current;
    },
  };
}

// A game's text from its rows (Latin-1 text, one character a byte), and whether it was not UTF-8.
function decode(rows) {
  const bytes = Buffer.from(rows.join('\n'), 'latin1');
  try {
    return { text: UTF8.decode(bytes).trim(), latin1: false };
  } catch {
    return { text: bytes.toString('latin1').trim(), latin1: true };
  }
}

// The file's rows as Latin-1 text, one character a byte, each with the bytes read once it ends.
// Throws at the first byte that no text holds, so that a file with no line ends is not gathered.
async function* rows(file) {
  let rest = '';
  let bytes = 0;
  let number = 0;
  for await (const chunk of createReadStream(file)) {
    const text = rest + chunk.toString('latin1');
    if (!bytes && !number && /^(?:\xff\xfe|\xfe\xff)/.test(text)) throw new Error('is UTF-16, which this command does not read: save it as UTF-8');
    const binary = BINARY.exec(text);
    const ends = (binary ? text.slice(0, binary.index) : text).split('\n');
    rest = ends.pop();
    for (const row of ends) {
      bytes += row.length + 1;
      number++;
      yield { row: row.endsWith('\r') ? row.slice(0, -1) : row, bytes };
    }
    if (binary) {
      const code = binary[0].charCodeAt(0).toString(16).padStart(2, '0');
      throw new Error(`is not a text file (a byte 0x${code} on line ${number + 1}): it is not read from there on`);
    }
  }
  if (rest) yield { row: rest, bytes: bytes + rest.length };
}

// The games of `file` as a stream: { line, text, latin1, bytes }, `bytes` the size of the file
// read up to the game's end. Throws an Error in words (having yielded the games before it) when
// the file cannot be read, is empty, or is not text.
export async function* readGames(file) {
  const cutter = gameCutter();
  let end = 0;
  const game = ({ line, rows: lines }) => ({ line, ...decode(lines), bytes: end });
  try {
    for await (const { row, bytes } of rows(file)) {
      // A byte order mark before the first tag.
      const done = cutter.add(end ? row : row.replace(/^\xef\xbb\xbf/, ''));
      if (done) yield game(done);
      end = bytes;
    }
  } catch (error) {
    // The game read so far, which may be whole, before the reason the rest is not.
    if (cutter.end()) yield game(cutter.end());
    throw error;
  }
  const last = cutter.end();
  if (!last) throw new Error(end ? 'holds no games, only blank lines' : 'is empty');
  yield game(last);
}
