// The game and the settings kept in the browser's storage, each in a record of its own with its
// format's number, so that a reload loses nothing and a fault in one costs only that one. What is
// read back is checked as closely as what a person types (saved-game.js checks the game); a
// record that cannot be read is kept aside under a key of its own, never overwritten, or the
// caller learns that it could not be.
//
// Several tabs share the storage: every game record carries a stamp, later for a newer game. The
// store is the one that knows which stored record is this tab's own: the one it last wrote or
// took. It writes only what is new against that record, never over a record another tab wrote
// since (it hands that one back to follow), so that a tab that did nothing never takes over
// another's game. Two tabs may still write at nearly the same moment, each before it sees the
// other's record, and the older one may land last: the tab whose game is newer then writes it
// again.
//
// The interface (loadGame, saveGame, newerGame, heard, loadSettings, saveSettings) is all the
// page uses, so that another kind of storage can stand behind it.
import { gameProblem } from './saved-game.js';

export const GAME_KEY = 'quellark-play-game';
export const SETTINGS_KEY = 'quellark-play-settings';
const FORMAT = 1;

// The page's local storage, or null when the browser switched it off (reading it then throws).
export function pageStorage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

// `storage`: an object with the Web Storage methods getItem, setItem and removeItem (null: none,
// the page works on without one); `now()`: the clock of the stamps.
export function createStore(storage = pageStorage(), { now = Date.now } = {}) {
  const readText = (key) => {
    try {
      return storage?.getItem(key) ?? null;
    } catch {
      return null;  // storage switched off: the page works on without it
    }
  };
  // True once written; false when the storage refused it (full or switched off).
  const writeText = (key, text) => {
    try {
      storage.setItem(key, text);
      return true;
    } catch {
      return false;
    }
  };

  // `text` of a record of `key` that cannot be used, copied under a key of its own and then
  // removed from `key`: { aside } with that key, or { problem } when the copy could not be
  // written, and then the record stays where it is.
  const setAside = (key, text) => {
    const aside = `${key}-unread-${new Date(now()).toISOString()}`;
    if (!writeText(aside, text)) return { problem: 'the browser\'s storage is full or switched off' };
    try { if (readText(key) === text) storage.removeItem(key); } catch { /* nothing to move then */ }
    return { aside };
  };

  // The stored record as { value, text }, { problem, text, aside | asideProblem } when it is
  // there but unreadable, or {} when there is none.
  const read = (key, check) => {
    const text = readText(key);
    if (text === null) return {};
    const read = parse(text, check);
    if (!read.problem) return { ...read, text };
    const kept = setAside(key, text);
    return { ...read, aside: kept.aside, asideProblem: kept.problem };
  };

  let mine = { stamp: 0, content: null };  // the game record this tab last wrote or took
  let written = null;                      // the text of the record this tab last wrote
  const take = (record) => {
    mine = { stamp: stampOf(record), content: contentOf(record) };
  };
  const storedGame = () => parse(readText(GAME_KEY) ?? 'null', gameProblem).value ?? null;

  return {
    GAME_KEY,

    // { value, text }, { problem, text, aside | asideProblem } (see read), or {}.
    loadGame() {
      const stored = read(GAME_KEY, gameProblem);
      if (stored.value) take(stored.value);
      return stored;
    },

    // The `text` of a game record that was read but does not hold together (its moves and
    // outcome disagree), kept aside as read() keeps one: { aside } or { problem }.
    setGameAside(text) {
      mine = { stamp: 0, content: null };
      return setAside(GAME_KEY, text);
    },

    // Writes `saved` ({ pgn, game }) when it holds something new against this tab's own record,
    // unless another tab has written a newer game since: that record is then returned as
    // { newer }, for this tab to follow. { written } says whether anything was written, and
    // { record } is the new record with its stamp, written or not (storage full).
    saveGame(saved) {
      const stored = storedGame();
      if (stored && stampOf(stored) > mine.stamp) {
        take(stored);
        return { newer: stored, written: false };
      }
      const content = JSON.stringify(saved);
      if (content === mine.content && stored && stampOf(stored) === mine.stamp) return { written: false };
      // A fraction of a millisecond drawn at random keeps two tabs' stamps apart.
      const stamp = Math.max(now(), mine.stamp + 1) + Math.random();
      const record = { format: FORMAT, stamp, ...saved };
      mine = { stamp, content };
      written = JSON.stringify(record);
      return { written: writeText(GAME_KEY, written), record };
    },

    // The game another tab wrote since this one last wrote or took its own, or null.
    newerGame() {
      const stored = storedGame();
      if (!stored || stampOf(stored) <= mine.stamp) return null;
      take(stored);
      return stored;
    },

    // Another tab changed `key` to `newValue` (the storage event): the newer game to follow, or
    // null. An older game that landed over this tab's newer one is written over again.
    heard(key, newValue) {
      if (key !== GAME_KEY || newValue === null) return null;
      const { value } = parse(newValue, gameProblem);
      if (!value) return null;
      if (stampOf(value) > mine.stamp) {
        take(value);
        written = null;
        return value;
      }
      if (stampOf(value) < mine.stamp && written && value.format === FORMAT) writeText(GAME_KEY, written);
      return null;
    },

    // Settings: the form's fields by id, the board's orientation and the switches, all strings.
    // A field that is no string is left out alone; the record is lost only when it is no record.
    saveSettings(values) {
      writeText(SETTINGS_KEY, JSON.stringify({ format: FORMAT, values }));
    },

    loadSettings() {
      const stored = read(SETTINGS_KEY, (record) => formatProblem(record) ??
        (record.format !== undefined && (!record.values || typeof record.values !== 'object') ? 'it holds no settings' : null));
      if (!stored.value) return stored;
      const values = stored.value.format === undefined ? stored.value : stored.value.values;
      return { value: Object.fromEntries(Object.entries(values).filter(([, value]) => typeof value === 'string')) };
    },
  };
}

const stampOf = (record) => record.stamp ?? 0;
// A record without its format and stamp: what a tab saves.
const contentOf = ({ format, stamp, ...content }) => JSON.stringify(content);

// `text` read as a record with `check`: { value }, or { problem, text } when it cannot be.
function parse(text, check) {
  let value;
  try {
    value = JSON.parse(text);
  } catch {
    return { problem: 'it is not a record this page writes', text };
  }
  const problem = formatProblem(value) ?? check(value);
  return problem ? { problem, text } : { value };
}

function formatProblem(record) {
  if (!record || typeof record !== 'object') return 'it is not a record this page writes';
  // Records of the page before formats were numbered are of format 0, read as format 1 is.
  if (record.format !== undefined && record.format !== FORMAT) return `it is of format ${record.format}, which this page does not know`;
  return null;
}
