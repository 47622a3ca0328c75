// Stepping through the record: the arrow buttons, a click on a move or on the review's graph,
// and the keys, each a jump() of the controller. The keys work wherever the focus is, except in
// fields that take text, and never with a modifier (Alt+← is the browser's back).
import { $ } from './view/panels.js';
import { nodeOfButton } from './view/page.js';
import { graphPly } from './view/review.js';

export function wireNavigation({ ctrl, board }) {
  const last = () => ctrl.line.lastOf(ctrl.cursor);
  const targets = {
    ArrowLeft: () => ctrl.cursor.parent, ArrowRight: () => ctrl.cursor.children[0],
    ArrowUp: () => ctrl.line.root, Home: () => ctrl.line.root, ArrowDown: last, End: last,
  };
  const go = (node) => { if (node) ctrl.jump(node); };
  $('nav-first').addEventListener('click', () => go(targets.Home()));
  $('nav-back').addEventListener('click', () => go(targets.ArrowLeft()));
  $('nav-forward').addEventListener('click', () => go(targets.ArrowRight()));
  $('nav-last').addEventListener('click', () => go(last()));
  $('moves').addEventListener('click', (event) => go(nodeOfButton(event.target.closest('button[data-ply]'))));
  $('review-graph').addEventListener('click', (event) => {
    const ply = graphPly(ctrl, event.clientX);
    ctrl.jump(ply === 0 ? ctrl.line.root : ctrl.line.mainline()[ply - 1]);
  });
  document.addEventListener('keydown', (event) => {
    if (board.promoting && event.key === 'Escape') return board.closePromotion(null);
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey || !(event.key in targets)) return;
    if (event.target.closest?.('textarea, select, input:not([type="checkbox"]):not([type="radio"])')) return;
    event.preventDefault();
    const node = targets[event.key]();
    if (node && node !== ctrl.cursor) ctrl.jump(node);
  });
}
