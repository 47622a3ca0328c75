// The game on the board joins the list of games (archive.js) with every new record of it, on disk
// once stored() resolves; and when the page opens, a newer game in the list than the one local
// storage gave back is taken, for local storage may lose its last writes in a crash of the
// browser where the list does not.
import { openArchive } from './archive.js';
import { restore } from './loading.js';
import { summaryOf } from './summary.js';

// `onChange()`: the list changed.
export function archiveGames({ ctrl, onChange }) {
  const opening = openArchive();
  let onDisk = Promise.resolve();
  const listed = new Set();
  // `record`: the store's new record of the game on the board, with its id and stamp. A line
  // without a move joins the list only once it has one.
  const add = (record) => {
    const summary = summaryOf({
      headers: ctrl.pgnHeaders, result: ctrl.result, plies: ctrl.line.mainline().length, game: record.game, outcome: ctrl.outcome,
    });
    if (summary.plies === 0 && !listed.has(record.id)) return;
    listed.add(record.id);
    const { format, ...entry } = record;
    onDisk = onDisk.then(async () => (await opening)?.put({ ...entry, played: entry.stamp, summary })).catch(() => {});
    onDisk.then(onChange);
  };
  return { opening, add, stored: () => onDisk };
}

// Once the list is open: its newest game is taken when it is newer than `kept` (the record local
// storage gave back, or undefined) and the page has done nothing yet (`untouched()`); a kept
// record from before the list (no id) joins it once, through `keepNow()`. True when the board
// changed.
export async function takeNewer({ ctrl, archive, kept, untouched, keepNow }) {
  const newest = await archive.newest();
  if (newest && untouched() && newest.played > (kept?.stamp ?? 0) && !restore(ctrl, newest)) {
    ctrl.welcome = false;
    return true;
  }
  if (kept && !kept.id && untouched()) keepNow();
  return false;
}
