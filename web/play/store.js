// The game and the settings kept in the browser's local storage, so that a reload loses
// nothing. What is read back is checked as closely as what a person types: a record that does
// not parse is dropped, and the caller says so.
const GAME_KEY = 'quellark-play-game';
const SETTINGS_KEY = 'quellark-play-settings';

function write(key, value) {
  try {
    localStorage.setItem(key, JSON.stringify(value));
  } catch {
    // Storage full or switched off: the page works on without it.
  }
}

// The stored value as { value }, { problem } when it is there but unreadable, or {} when none.
function read(key, check) {
  let text;
  try {
    text = localStorage.getItem(key);
  } catch {
    return {};
  }
  if (text === null) return {};
  try {
    const value = JSON.parse(text);
    const problem = check(value);
    if (problem) throw new Error(problem);
    return { value };
  } catch (error) {
    try { localStorage.removeItem(key); } catch { /* nothing to drop then */ }
    return { problem: error.message };
  }
}

const isTime = (ms) => Number.isFinite(ms) && ms >= 0;

// A game: { pgn, game } with game null for a line that is no game against the engine, else
// { humanColor, timeControl: { baseMs, incrementMs }, level, remaining: { w, b }, outcome }.
function gameProblem(saved) {
  if (typeof saved?.pgn !== 'string') return 'it holds no game';
  const game = saved.game;
  if (game === null) return null;
  if (!['w', 'b'].includes(game?.humanColor)) return 'its colour is not w or b';
  if (!(game.timeControl?.baseMs > 0) || !isTime(game.timeControl.incrementMs)) return 'its clock is not a clock';
  if (!isTime(game.remaining?.w) || !isTime(game.remaining?.b)) return 'its clock times are not times';
  if (!Number.isInteger(game.level)) return 'its level is not a number';
  if (game.outcome !== null && typeof game.outcome?.text !== 'string') return 'its outcome cannot be read';
  return null;
}

export const saveGame = (saved) => write(GAME_KEY, saved);
export const loadGame = () => read(GAME_KEY, gameProblem);

// Settings: the form's fields by id, and the board's orientation.
export const saveSettings = (settings) => write(SETTINGS_KEY, settings);
export const loadSettings = () => read(SETTINGS_KEY, (value) => (
  value && typeof value === 'object' && Object.values(value).every((entry) => typeof entry === 'string')
    ? null : 'they are not a list of choices'));

// What the controller's restore() takes back: the record as PGN and the game's state beside it.
export function snapshot(ctrl) {
  const { game } = ctrl;
  return {
    pgn: ctrl.pgn(),
    game: game && {
      humanColor: game.humanColor, timeControl: game.timeControl, level: game.level.id,
      remaining: { w: game.clock.timeLeft('w'), b: game.clock.timeLeft('b') }, outcome: game.outcome,
    },
  };
}
