// The game and the settings kept in the browser's local storage, each in a record of its own
// with its format's number, so that a reload loses nothing and a fault in one costs only that
// one. What is read back is checked as closely as what a person types; a record that cannot be
// read is kept aside under a key of its own, never overwritten, and the caller shows it.
//
// Several tabs share the storage: every game record carries a stamp, later for a newer game. A
// tab writes only over the record it last wrote or took itself, and takes a newer one that
// another tab wrote (the storage event), so that the newest game wins everywhere. Two tabs may
// still write at nearly the same moment, each before it sees the other's record, and the older
// one may land last: the tab whose game is newer then writes it again.
import { RESULTS } from '../chess/pgn.js';

const GAME_KEY = 'quellark-play-game';
const SETTINGS_KEY = 'quellark-play-settings';
const FORMAT = 1;

function readText(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;  // storage switched off: the page works on without it
  }
}

function writeText(key, text) {
  try {
    localStorage.setItem(key, text);
  } catch {
    // Storage full or switched off: the page works on without it.
  }
}

// `text` read as a record with `check`: { value }, or { problem, text } when it cannot be.
function parse(text, check) {
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return { problem: 'it is not a record this page writes', text };
  }
  const problem = check(value);
  return problem ? { problem, text } : { value };
}

// The stored record as { value }, { problem, text, aside } when it is there but unreadable (then
// moved to the key `aside`), or {} when there is none.
function read(key, check) {
  const text = readText(key);
  if (text === null) return {};
  const read = parse(text, check);
  return read.problem ? { ...read, aside: setAside(key, text) } : read;
}

// `text`, a record of `key` that cannot be used, kept under a key of its own; returns that key.
function setAside(key, text) {
  const aside = `${key}-unread-${new Date().toISOString()}`;
  writeText(aside, text);
  try { if (readText(key) === text) localStorage.removeItem(key); } catch { /* nothing to move then */ }
  return aside;
}

// A game record that was read but does not hold together (its moves and outcome disagree).
export const setGameAside = (record) => setAside(GAME_KEY, JSON.stringify(record));

const isTime = (ms) => Number.isFinite(ms) && ms >= 0;
const isTimes = (times) => times && typeof times === 'object' && isTime(times.w) && isTime(times.b);
const isText = (text) => typeof text === 'string';

function formatProblem(record) {
  if (!record || typeof record !== 'object') return 'it is not a record this page writes';
  // Records of the page before formats were numbered are of format 0, read as format 1 is.
  if (record.format !== undefined && record.format !== FORMAT) return `it is of format ${record.format}, which this page does not know`;
  return null;
}

// A game: { format, stamp, pgn, game } with game null for a line that is no game against the
// engine, else { humanColor, timeControl: { baseMs, incrementMs }, level, remaining: { w, b },
// outcome, times: the clocks after the root and each move of the main line }.
function gameProblem(record) {
  const problem = formatProblem(record);
  if (problem) return problem;
  if (record.format !== undefined && !isTime(record.stamp)) return 'its stamp is not a time';
  if (!isText(record.pgn)) return 'it holds no game';
  const game = record.game;
  if (game === null) return null;
  if (!game || typeof game !== 'object') return 'its game is not a game';
  if (!['w', 'b'].includes(game.humanColor)) return 'its colour is not w or b';
  if (!(game.timeControl?.baseMs > 0) || !Number.isFinite(game.timeControl.baseMs) || !isTime(game.timeControl.incrementMs)) {
    return 'its clock is not a clock';
  }
  if (!isTimes(game.remaining)) return 'its clock times are not times';
  if (!Number.isInteger(game.level)) return 'its level is not a number';
  if (game.book !== undefined && typeof game.book !== 'boolean') return 'its choice of openings is not true or false';
  const { outcome } = game;
  if (outcome !== null) {
    if (!outcome || !RESULTS.includes(outcome.result) || ![outcome.reason, outcome.text, outcome.termination].every(isText)) {
      return 'its outcome cannot be read';
    }
  }
  // Only a flag fall leaves a clock at nothing.
  if (outcome?.reason !== 'time' && (game.remaining.w === 0 || game.remaining.b === 0)) return 'a clock stands at 0:00 in a game not lost on time';
  if (game.times !== undefined && !(Array.isArray(game.times) && game.times.every((times) => times === null || isTimes(times)))) {
    return 'its times after each move are not times';
  }
  return null;
}

let known = 0;         // the stamp of the game record this tab last wrote or took
let written = null;    // the text of the record this tab last wrote

const stampOf = (record) => record.stamp ?? 0;

export function loadGame() {
  const stored = read(GAME_KEY, gameProblem);
  if (stored.value) known = stampOf(stored.value);
  return stored;
}

// Writes `saved` ({ pgn, game }) unless another tab has written a newer game since this one last
// wrote or took one: then that record is returned as { newer }, for this tab to follow.
export function saveGame(saved) {
  const stored = read(GAME_KEY, gameProblem);
  if (stored.value && stampOf(stored.value) > known) {
    known = stampOf(stored.value);
    return { newer: stored.value };
  }
  // A fraction of a millisecond drawn at random keeps two tabs' stamps apart.
  known = Math.max(Date.now(), known + 1, stampOf(stored.value ?? {}) + 1) + Math.random();
  written = JSON.stringify({ format: FORMAT, stamp: known, ...saved });
  writeText(GAME_KEY, written);
  return {};
}

// `follow(record)` is called with each newer game another tab writes.
export function followOtherTabs(follow) {
  window.addEventListener('storage', (event) => {
    if (event.key !== GAME_KEY || event.newValue === null) return;
    const { value } = parse(event.newValue, gameProblem);
    if (!value) return;
    if (stampOf(value) > known) {
      known = stampOf(value);
      written = null;
      follow(value);
    } else if (stampOf(value) < known && written && value.format === FORMAT) {
      writeText(GAME_KEY, written);
    }
  });
}

// Settings: the form's fields by id, the board's orientation and the switches, all strings. A
// field that is no string is left out alone; the record is lost only when it is no record.
export function saveSettings(values) {
  writeText(SETTINGS_KEY, JSON.stringify({ format: FORMAT, values }));
}

export function loadSettings() {
  const stored = read(SETTINGS_KEY, (record) => formatProblem(record) ??
    (record.format !== undefined && (!record.values || typeof record.values !== 'object') ? 'it holds no settings' : null));
  if (!stored.value) return stored;
  const values = stored.value.format === undefined ? stored.value : stored.value.values;
  return { value: Object.fromEntries(Object.entries(values).filter(([, value]) => isText(value))) };
}

// What the controller's restore() takes back: the record as PGN and the game's state beside it.
export function snapshot(ctrl) {
  const { game } = ctrl;
  return {
    pgn: ctrl.pgn(),
    game: game && {
      humanColor: game.humanColor, timeControl: game.timeControl, level: game.level.id, book: game.book,
      remaining: { w: game.clock.timeLeft('w'), b: game.clock.timeLeft('b') }, outcome: game.outcome,
      times: [ctrl.line.root, ...ctrl.line.mainline()].map((node) => node.times ?? null),
    },
  };
}
