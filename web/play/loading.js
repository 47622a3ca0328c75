// What the page sets up from outside a game: a position typed by the person, a game pasted as
// PGN, and a game the store kept. Each is read whole first, so that a problem (in a player's
// words) changes nothing; the controller then takes it. No DOM.
import { Line } from '../chess/line.js';
import { pgnDate, readPgn } from '../chess/pgn.js';
import { readFen } from '../chess/rules.js';
import { recorded } from './endings.js';
import { ownHeaders, readSaved } from './saved-game.js';

// A position typed by the person, as { problem } or { load() }, which sets it up: a caller may
// ask the person first.
export function prepareFen(ctrl, text) {
  const read = text.trim() ? readFen(text) : { problem: 'the field is empty' };
  if (read.problem) return read;
  const headers = { Event: 'Analysis', Site: '?', Date: pgnDate(new Date()), Round: '?', White: '?', Black: '?' };
  return { load: () => ctrl.showRecord({ line: new Line(read.fen), headers }) };
}

// A game pasted by the person, as prepareFen() gives a position.
export function preparePgn(ctrl, text) {
  let read;
  try {
    if (!text.trim()) throw new Error('the field is empty');
    read = readPgn(text);
  } catch (error) {
    return { problem: error.message };
  }
  return { load: () => ctrl.showRecord({ line: read.line, headers: ownHeaders(read.headers), recorded: recorded(read) }) };
}

// What prepareFen() or preparePgn() gave, set up at once: the problem, or null.
const load = (prepared) => prepared.problem ?? (prepared.load(), null);
export const loadFen = (ctrl, text) => load(prepareFen(ctrl, text));
export const loadPgn = (ctrl, text) => load(preparePgn(ctrl, text));

// A game or line that saved-game.js's snapshot() kept: the problem in a player's words, or null.
// Nothing changes unless all of it agrees.
// The record keeps its id in the list of games.
export function restore(ctrl, saved) {
  if (!saved.game) {
    const problem = loadPgn(ctrl, saved.pgn);
    if (!problem && saved.id) ctrl.gameId = saved.id;
    return problem;
  }
  const read = readSaved(saved);
  if (read.problem) return read.problem;
  ctrl.begin(read.game, (game) => game.resume(read.resume));
  if (saved.id) ctrl.gameId = saved.id;
  return null;
}
