// The opening of the shown position's line, above the moves: its ECO code and name, as the
// moves are played or stepped through.
import { classify } from '../../chess/openings.js';
import { $ } from './panels.js';

export function drawOpening(ctrl) {
  const { cursor, line } = ctrl;
  const opening = classify([line.root, ...line.pathTo(cursor)].map((node) => node.fen));
  const shown = $('opening');
  shown.hidden = !opening;
  shown.dataset.eco = opening?.eco ?? '';
  if (!opening) return shown.replaceChildren();
  const code = document.createElement('span');
  code.className = 'eco';
  code.textContent = opening.eco;
  shown.replaceChildren(code, ` ${opening.name}`);
}
