// The games of a PGN file, read as a stream: each game is handed on as soon as its last row is
// read, so that the first review starts at once and memory does not grow with the file. Braced
// comments may span rows and hold brackets of their own. Rows are cut and scanned as bytes (PGN's own signs are ASCII
// in every encoding), and each game is decoded on its own: as UTF-8 where it is that, else as
// Latin-1 (ISO 8859-1, the encoding of old PGN files), which the caller is told of.
import { createReadStream } from 'node:fs';

import { gameCutter } from '../../chess/pgn-games.js';
import { decodePgn } from '../../chess/pgn-text.js';

// Bytes that no text file holds: control characters other than tab, the line ends and form feed.
const BINARY = /[\x00-\x08\x0e-\x1f\x7f]/;
// The most bytes a game may have: far more than the most moves that a PGN is read with.
const MAX_GAME = 16 << 20;

// A game's text from its rows (Latin-1 text, one character a byte), and whether it was not UTF-8.
function decode(rows) {
  const { text, latin1 } = decodePgn(Buffer.from(rows.join('\n'), 'latin1'));
  return { text: text.trim(), latin1 };
}

// The file's rows as Latin-1 text, one character a byte, each with the bytes read once it ends.
// Throws at the first byte that no text holds, so that a file with no line ends is not gathered.
async function* rows(file) {
  let rest = '';
  let bytes = 0;
  let number = 0;
  for await (const chunk of createReadStream(file)) {
    const text = chunk.toString('latin1');
    if (!bytes && !number && /^(?:\xff\xfe|\xfe\xff)/.test(rest + text)) throw new Error('is UTF-16, which this command does not read: save it as UTF-8');
    // Only the new bytes are looked at, so that a long row costs no more than a short one.
    const binary = BINARY.exec(text);
    const ends = (binary ? text.slice(0, binary.index) : text).split('\n');
    ends[0] = rest + ends[0];
    rest = ends.pop();
    for (const row of ends) {
      bytes += row.length + 1;
      number++;
      yield { row: row.endsWith('\r') ? row.slice(0, -1) : row, bytes };
    }
    if (binary) {
      const code = binary[0].charCodeAt(0).toString(16).padStart(2, '0');
      throw new Error(`is not a text file (a byte 0x${code} on line ${number + 1}): it is not read from the game there on`);
    }
    if (rest.length > MAX_GAME) throw new Error(`has a line of more than ${MAX_GAME >> 20} MB (line ${number + 1}): it is not read from the game there on`);
  }
  if (rest) yield { row: rest, bytes: bytes + rest.length };
}

// The games of `file` as a stream: { line, text, latin1, bytes }, `bytes` the size of the file
// read up to the game's end. Throws an Error in words (having yielded the games before the one
// it stops in) when the file cannot be read, is empty, is not text or holds more than a game.
export async function* readGames(file) {
  const cutter = gameCutter();
  let end = 0;
  const game = ({ line, rows: lines }) => ({ line, ...decode(lines), bytes: end });
  for await (const { row, bytes } of rows(file)) {
    // A byte order mark before the first tag.
    const done = cutter.add(end ? row : row.replace(/^\xef\xbb\xbf/, ''));
    if (done) yield game(done);
    end = bytes;
    if (cutter.end()?.size > MAX_GAME) {
      throw new Error(`has a game of more than ${MAX_GAME >> 20} MB (from line ${cutter.end().line}): it is not read from there on`);
    }
  }
  const last = cutter.end();
  if (!last) throw new Error(end ? 'holds no games, only blank lines' : 'is empty');
  yield game(last);
}
