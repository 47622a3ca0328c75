// The Games view's events: open it, filter, select, open a game, delete with an undo, export,
// import. The list is read from the archive each time the view opens or the archive changes.
import { accuracyOverTime, exportPgn, filterGames, importGames, strengthOf } from './games.js';
import { PAGE_ROWS, drawGames } from './view/games.js';
import { $, element } from './view/panels.js';
import { FULL_STRENGTH, LEVELS } from '../chess/levels.js';
import { decodePgn } from '../chess/pgn-text.js';

const download = (text, name) => {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([text], { type: 'application/x-chess-pgn' }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10_000);
};

// `currentId()`: the id of the game on the board; `open(entry)`: puts a stored game on the board,
// returns the problem or null. setArchive(archive.js's archive, or null) once it is open.
export function setUpGames({ currentId, open }) {
  let archive;
  const dialog = $('games-dialog');
  const state = { summaries: [], games: [], shown: PAGE_ROWS, selected: new Set(), note: null, storage: null };
  const filters = () => ({
    result: $('games-result').value, color: $('games-color').value, level: $('games-level').value, opening: $('games-opening').value,
  });
  const draw = () => drawGames({
    ...state, current: currentId(), strength: strengthOf(state.summaries), accuracy: accuracyOverTime(state.summaries),
  });
  const refilter = () => {
    state.games = filterGames(state.summaries, filters());
    state.shown = PAGE_ROWS;
    draw();
  };
  const reload = async () => {
    state.summaries = await archive.summaries();
    const ids = new Set(state.summaries.map((game) => game.id));
    for (const id of state.selected) if (!ids.has(id)) state.selected.delete(id);
    refilter();
  };
  const say = (...parts) => {
    state.note = element('span');
    state.note.append(...parts);
    draw();
  };

  $('games-open').addEventListener('click', async () => {
    if (archive === undefined) return;  // still opening
    if (!archive) {
      $('games-unavailable').hidden = false;
      dialog.showModal();
      return;
    }
    state.note = null;
    dialog.showModal();
    await reload();
    navigator.storage?.estimate?.().then((estimate) => { state.storage = estimate; draw(); }, () => {});
  });
  $('games-close').addEventListener('click', () => dialog.close());
  for (const id of ['games-result', 'games-color', 'games-level']) $(id).addEventListener('change', refilter);
  $('games-opening').addEventListener('input', refilter);
  $('games-more').addEventListener('click', () => { state.shown += PAGE_ROWS; draw(); });
  $('games-rows').addEventListener('change', (event) => {
    const id = event.target.closest('tr')?.dataset.id;
    if (!id) return;
    if (event.target.checked) state.selected.add(id);
    else state.selected.delete(id);
    draw();
  });
  $('games-rows').addEventListener('click', async (event) => {
    const id = event.target.closest('button.open-game') && event.target.closest('tr').dataset.id;
    if (!id) return;
    const entry = await archive.get(id);
    if (!entry) return reload();
    const problem = open(entry);
    if (problem) return say(`This game cannot be opened: ${problem}.`);
    dialog.close();
  });
  $('games-delete').addEventListener('click', async () => {
    const removed = await archive.remove([...state.selected]);
    state.selected.clear();
    await reload();
    const undo = element('button', '', 'Undo');
    undo.type = 'button';
    undo.addEventListener('click', async () => {
      await archive.putAll(removed);
      state.note = null;
      await reload();
    });
    say(`${removed.length} game${removed.length === 1 ? '' : 's'} deleted. `, undo);
  });
  const exportEntries = async (ids, name) => {
    const entries = (await Promise.all(ids.map((id) => archive.get(id)))).filter(Boolean);
    download(exportPgn(entries), name);
  };
  $('games-export').addEventListener('click', () => exportEntries([...state.selected], 'quellark-games.pgn'));
  $('games-export-all').addEventListener('click', () => exportEntries(filterGames(state.summaries).map((game) => game.id), 'quellark-all-games.pgn'));
  $('games-import').addEventListener('change', async (event) => {
    const [file] = event.target.files;
    event.target.value = '';
    if (!file) return;
    const { text, latin1 } = decodePgn(new Uint8Array(await file.arrayBuffer()));
    const { entries, problems } = await importGames(text, {
      onProgress: (done, total) => say(`Importing ${file.name}: ${done.toLocaleString('en-GB')} of ${total.toLocaleString('en-GB')} games…`),
    });
    if (entries.length) await archive.putAll(entries);
    await reload();
    const unread = problems.length
      ? ` ${problems.length} could not be read (the first, game ${problems[0].number} at line ${problems[0].line}: ${problems[0].problem}).` : '';
    say(`${entries.length.toLocaleString('en-GB')} game${entries.length === 1 ? '' : 's'} imported from ${file.name}${latin1 ? ' (read as Latin-1, not being UTF-8)' : ''}.${unread}`);
  });
  for (const level of LEVELS) $('games-level').append(new Option(level.id === FULL_STRENGTH ? 'full strength' : level.name, level.id));
  $('games-level').append(new Option('analysis', 'analysis'), new Option('imported', 'imported'));
  return {
    setArchive: (opened) => {
      archive = opened;
      // The list read from disk ahead of the first look at it.
      archive?.summaries().catch(() => {});
    },
    refresh: () => (dialog.open && archive ? reload() : undefined),
  };
}
