// The New game form: the level picker, what the form asks for a game, and the settings kept
// between visits (the form's choices and the board's orientation).
import { FULL_STRENGTH, LEVELS, levelById } from '../../chess/levels.js';
import { START_FEN } from '../../chess/rules.js';
import { readTimeControl } from '../words.js';
import { $ } from './panels.js';

const FIELDS = ['color-select', 'clock-select', 'custom-minutes', 'custom-increment', 'level-select', 'start-select', 'book-select'];

export const chosenLevel = () => levelById($('level-select').value) ?? levelById(FULL_STRENGTH);

function describeLevel() {
  const level = chosenLevel();
  $('level-about').textContent = `${level.description} Strength: ${level.strength}.`;
}

// Each level with what it does and its measured strength; full strength to begin with.
export function setUpForm(onChange) {
  for (const level of LEVELS) {
    $('level-select').append(new Option(`${level.name}${level.id === FULL_STRENGTH ? ' (full strength)' : ''}`, level.id));
  }
  $('level-select').value = String(FULL_STRENGTH);
  describeLevel();
  for (const id of FIELDS) $(id).addEventListener('change', onChange);
  $('level-select').addEventListener('change', describeLevel);
  $('clock-select').addEventListener('change', () => { $('custom-clock').hidden = $('clock-select').value !== 'custom'; });
}

// The game the form asks for, or { problem }; `fen`: the position on the board.
export function readForm(fen, { opening = false } = {}) {
  const clock = readTimeControl($('clock-select').value, $('custom-minutes').value, $('custom-increment').value);
  if (clock.problem) return clock;
  const choice = $('color-select').value;
  const humanColor = choice === 'random' ? (Math.random() < 0.5 ? 'w' : 'b') : choice;
  const from = opening || $('start-select').value !== 'board' ? START_FEN : fen;
  return { fen: from, humanColor, timeControl: clock, level: chosenLevel(), book: $('book-select').value !== 'own' };
}

export function formSettings(orientation) {
  const on = (id) => ($(id).checked ? 'on' : 'off');
  return Object.fromEntries([...FIELDS.map((id) => [id, $(id).value]), ['orientation', orientation],
    ['sound', on('sound-toggle')], ['thinking', on('show-thinking')]]);
}

// Puts stored settings back into the form; a choice the form no longer offers is left out.
export function applySettings(settings) {
  for (const id of FIELDS) {
    const value = settings[id];
    if (value === undefined) continue;
    const field = $(id);
    if (field.tagName === 'SELECT' && ![...field.options].some((option) => option.value === value)) continue;
    field.value = value;
  }
  if (settings.sound) $('sound-toggle').checked = settings.sound !== 'off';
  if (settings.thinking) $('show-thinking').checked = settings.thinking === 'on';
  $('custom-clock').hidden = $('clock-select').value !== 'custom';
  describeLevel();
}

// The clock in the form cannot be played: the default one instead.
export function resetClock() {
  $('clock-select').value = '5+3';
  $('custom-clock').hidden = true;
}
