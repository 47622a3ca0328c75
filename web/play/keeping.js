// The game kept in the store and shared with the page's other tabs: taken back when the page
// opens, written when it changes (once for all that one action changed), and followed when
// another tab changes it. What counts as new is the store's to say: a tab that only opened,
// followed or closed writes nothing, and so never takes over another tab's game.
import { restore } from './loading.js';
import { snapshot } from './saved-game.js';

// `store`: store.js's; `showNote(text, detail)`: a note to the person; `onFollow()`: another
// tab's game took the board (a question asked about this tab's game is void); `onKept(record)`:
// a new record of this tab's game, with its stamp, for the list of games. Returns { flush() },
// which writes a change still queued at once, and { keepNow() }, which writes the game as it is.
export function keepGame({ ctrl, store, showNote, onFollow, onKept = () => {} }) {
  let queued = false;
  const keep = (live = false) => {
    const { newer, record } = store.saveGame(snapshot(ctrl, { live }));
    if (newer) follow(newer);
    else if (record) onKept(record);
  };
  const flush = () => {
    if (!queued) return;
    queued = false;
    keep();
  };
  ctrl.onRecordChange = () => {
    if (queued) return;
    queued = true;
    queueMicrotask(flush);
  };

  // Another tab changed the game: this one shows it as it is there. The same game with only its
  // clocks moved on changes nothing here; the moves of this game as they come are shown without
  // a word; anything else (a take back, another game) with a note.
  const follow = (record) => {
    if (record.pgn === ctrl.pgn()) return;
    const before = gameOf(ctrl);
    const problem = restore(ctrl, record);
    if (problem) return showNote('Another tab kept a game this page cannot read; this tab goes on with its own.', problem);
    onFollow();
    const after = gameOf(ctrl);
    const continued = before.game && after.game && before.id === after.id && `${after.moves} `.startsWith(`${before.moves} `);
    if (!continued) showNote('The game changed in another tab of this page; this tab now shows it as it is there.');
  };
  // The engine's seat came to this tab: a move another tab made meanwhile, not heard of yet, is
  // taken first, so that this tab does not search a position the game has left.
  ctrl.onSeated = () => {
    const newer = store.newerGame();
    if (newer) follow(newer);
  };
  window.addEventListener('storage', (event) => {
    const record = store.heard(event.key, event.newValue);
    if (record) follow(record);
  });
  // The clocks as they stand when the page goes away, if one runs.
  window.addEventListener('pagehide', () => keep(true));
  return { flush, keepNow: () => keep() };
}

// Which game is on the board, and its moves so far.
const gameOf = ({ game, line, headers }) => ({
  game: Boolean(game), id: [line.startFen, headers.Date, headers.White, headers.Black].join('|'),
  moves: line.mainline().map((node) => node.uci).join(' '),
});

// The game the store kept, on the board: { problem, aside, asideProblem, text } when it could
// not be read (then nothing is on the board), { restored: true, record } when it is there, or {}
// when the store has none.
export function openKept(ctrl, store) {
  const stored = store.loadGame();
  if (!stored.value) return stored;
  const problem = restore(ctrl, stored.value);
  if (!problem) return { restored: true, record: stored.value };
  const kept = store.setGameAside(stored.text);
  return { problem, aside: kept.aside, asideProblem: kept.problem, text: stored.text };
}
