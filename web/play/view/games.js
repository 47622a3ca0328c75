// The Games view drawn: the player's strength, the accuracy plot, the filtered list and the
// storage used. Drawing only: what is listed comes from games.js, what a click does from the
// caller.
import { FULL_STRENGTH, levelById } from '../../chess/levels.js';
import { $, element } from './panels.js';

// Rows drawn at once; "Show more" adds as many again, so 10,000 games open as fast as 200.
export const PAGE_ROWS = 200;
const RESULT_WORDS = { win: 'won', draw: 'drawn', loss: 'lost' };
const COLOR_WORDS = { w: 'White', b: 'Black' };

const levelText = (game) => {
  if (game.kind !== 'game') return game.kind === 'imported' ? 'imported' : 'analysis';
  return game.level === FULL_STRENGTH ? 'full strength' : `level ${game.level}`;
};

function resultText(game) {
  if (game.result === '*') return game.kind === 'game' && !game.ended ? 'unfinished' : '*';
  return game.score ? `${game.result} (${RESULT_WORDS[game.score]})` : game.result;
}

function row(game, { selected, current }) {
  const tr = element('tr');
  tr.dataset.id = game.id;
  const box = element('input');
  box.type = 'checkbox';
  box.checked = selected;
  box.disabled = current;
  box.setAttribute('aria-label', `Select the game of ${game.date}`);
  const pick = element('td', 'pick');
  pick.append(box);
  const open = element('button', 'open-game', game.date || '?');
  open.type = 'button';
  const when = element('td');
  when.append(open);
  const opening = game.opening ? `${game.opening.eco} ${game.opening.name}` : '';
  const accuracy = game.accuracy && game.color ? game.accuracy[game.color] : null;
  tr.append(pick, when,
    element('td', '', game.kind === 'game' ? COLOR_WORDS[game.color] : `${game.white} – ${game.black}`),
    element('td', '', levelText(game)), element('td', '', game.clock),
    element('td', 'opening', opening), element('td', '', resultText(game)),
    element('td', 'ended', current ? `${game.ended} (on the board)`.trim() : game.ended),
    element('td', 'number', accuracy === null || accuracy === undefined ? '' : `${accuracy.toFixed(1)}%`));
  return tr;
}

function strengthWords(strength) {
  if (!strength) return 'Finish a game against a level to see an estimate of your rating.';
  const even = levelById(strength.evenLevel);
  return `Your estimated rating: about ${Math.round(strength.rating / 10) * 10} ± ${Math.round(strength.error / 10) * 10}` +
    ` from ${strength.games} game${strength.games === 1 ? '' : 's'} (the levels' scale). ${even.name} (${even.strength}) would give you about even games.`;
}

function levelTable(strength) {
  const table = element('table', 'games-levels');
  const head = element('tr');
  for (const text of ['', 'as White', 'as Black']) head.append(element('th', '', text));
  table.append(head);
  for (const { level, w, b } of strength?.byLevel ?? []) {
    const tr = element('tr');
    const cell = (c) => `+${c.win} =${c.draw} −${c.loss}`;
    tr.append(element('th', '', levelById(level)?.name ?? `Level ${level}`), element('td', '', cell(w)), element('td', '', cell(b)));
    table.append(tr);
  }
  return table;
}

// The person's accuracy in reviewed games, oldest on the left, as a line on a 0..100 scale.
function accuracyPlot(points) {
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.setAttribute('class', 'games-plot');
  svg.setAttribute('viewBox', '0 0 100 40');
  svg.setAttribute('preserveAspectRatio', 'none');
  svg.setAttribute('role', 'img');
  svg.setAttribute('aria-label', `Your accuracy in ${points.length} reviewed games, oldest first`);
  if (points.length) {
    const x = (i) => (points.length === 1 ? 50 : (i / (points.length - 1)) * 100);
    const line = document.createElementNS(svg.namespaceURI, 'polyline');
    line.setAttribute('points', points.map((p, i) => `${x(i).toFixed(2)},${(40 - p.accuracy * 0.4).toFixed(2)}`).join(' '));
    svg.append(line);
  }
  return svg;
}

// view: { games (filtered, newest first), shown (how many rows), selected (Set of ids), current
// (the id on the board), strength, accuracy, storage ({ usage, quota } or null), note }.
export function drawGames(view) {
  $('games-strength').textContent = strengthWords(view.strength);
  $('games-levels').replaceChildren(...(view.strength ? [levelTable(view.strength)] : []));
  $('games-plot-box').hidden = view.accuracy.length === 0;
  $('games-plot').replaceChildren(accuracyPlot(view.accuracy));
  const body = $('games-rows');
  body.replaceChildren(...view.games.slice(0, view.shown).map((game) => row(game, {
    selected: view.selected.has(game.id), current: game.id === view.current,
  })));
  $('games-count').textContent = `${view.games.length.toLocaleString('en-GB')} game${view.games.length === 1 ? '' : 's'}`;
  $('games-more').hidden = view.games.length <= view.shown;
  $('games-delete').disabled = $('games-export').disabled = view.selected.size === 0;
  const { storage } = view;
  $('games-storage').textContent = storage
    ? `Storage used by this site: ${(storage.usage / 1e6).toFixed(1)} MB of the ${(storage.quota / 1e6).toFixed(0)} MB the browser allows.`
    : '';
  $('games-note').hidden = !view.note;
  $('games-note').replaceChildren(...(view.note ? [view.note] : []));
}
