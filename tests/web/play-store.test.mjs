// The page's store as two tabs use it: two stores on one shared storage, whose writes the other
// tab hears of only when the test delivers them (as the browser's storage event comes later), so
// that one tab can write just before the other; and a storage that is full.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { GAME_KEY, createStore } from '../../web/play/store.js';

// The browser's local storage, shared by tabs: each tab's view reads and writes the same items,
// and every write is queued for the other tabs' storage events. `quota`: the characters it
// holds, past which a write throws as a browser's does.
function sharedStorage({ quota = Infinity } = {}) {
  const items = new Map();
  const views = [];
  const size = () => [...items].reduce((sum, [key, value]) => sum + key.length + value.length, 0);
  const view = () => {
    const own = {
      inbox: [],
      getItem: (key) => items.get(key) ?? null,
      setItem(key, value) {
        const before = items.get(key);
        items.set(key, String(value));
        if (size() > quota) {
          if (before === undefined) items.delete(key);
          else items.set(key, before);
          throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        }
        for (const other of views) if (other !== own) other.inbox.push({ key, newValue: String(value) });
      },
      removeItem(key) {
        items.delete(key);
        for (const other of views) if (other !== own) other.inbox.push({ key, newValue: null });
      },
    };
    views.push(own);
    return own;
  };
  return { items, view };
}

// A tab: its store on its view of the storage, and the games it was told to follow.
function tab(storage) {
  const view = storage.view();
  const store = createStore(view);
  const followed = [];
  // The storage events that reached this tab by now, each handed to the store.
  const hear = () => {
    for (const { key, newValue } of view.inbox.splice(0)) {
      const record = store.heard(key, newValue);
      if (record) followed.push(record);
    }
  };
  return { store, followed, hear };
}

const saved = (moves, remaining = { w: 300_000, b: 300_000 }) => ({
  pgn: `[Event "Casual game against Quellark"]\n[Result "*"]\n\n${moves} *`,
  game: { humanColor: 'w', timeControl: { baseMs: 300_000, incrementMs: 0 }, level: 8, remaining, outcome: null, times: [null] },
});
const stored = (storage) => JSON.parse(storage.items.get(GAME_KEY));

test('of two tabs on one game, the one writing just after the other follows its game rather than writing over it', () => {
  const storage = sharedStorage();
  const [first, second] = [tab(storage), tab(storage)];
  assert.equal(first.store.saveGame(saved('1. e4')).written, true);
  second.hear();
  assert.deepEqual(second.followed.map((record) => record.pgn), [saved('1. e4').pgn]);

  // Both have the same game; the first writes a move, the second one of its own just after,
  // before the first one's write has reached it.
  assert.equal(first.store.saveGame(saved('1. e4 e5')).written, true);
  const late = second.store.saveGame(saved('1. e4 c5'));
  assert.deepEqual([late.written, late.newer?.pgn], [false, saved('1. e4 e5').pgn]);
  assert.equal(stored(storage).pgn, saved('1. e4 e5').pgn, 'the newer game stays');
  second.hear();
  assert.equal(second.followed.length, 1, 'a game already taken is not followed twice');
  first.hear();
  assert.deepEqual(first.followed, [], 'the first tab never hears of the older game');

  // The second tab now writes on from the game it took.
  assert.equal(second.store.saveGame(saved('1. e4 e5 2. Nf3')).written, true);
  first.hear();
  assert.deepEqual(first.followed.map((record) => record.pgn), [saved('1. e4 e5 2. Nf3').pgn]);
});

test('a tab that has nothing new writes nothing, so another tab\'s game never moves under it', () => {
  const storage = sharedStorage();
  const [first, second] = [tab(storage), tab(storage)];
  first.store.saveGame(saved('1. e4'));
  second.store.loadGame();
  const stamp = stored(storage).stamp;
  // The second tab opens, is reloaded or closes with the game as it took it.
  for (const each of [second, first]) {
    assert.deepEqual(each.store.saveGame(saved('1. e4')), { written: false });
  }
  assert.equal(stored(storage).stamp, stamp);
  first.hear();
  second.hear();
  assert.deepEqual([first.followed, second.followed], [[], []]);
  // Its clocks moved on: that is news, and the other tab hears of it.
  assert.equal(second.store.saveGame(saved('1. e4', { w: 300_000, b: 291_500 })).written, true);
  first.hear();
  assert.equal(first.followed.length, 1);
});

test('an older game that landed over a newer one is written over again by the tab that has the newer', () => {
  const storage = sharedStorage();
  const [first, second] = [tab(storage), tab(storage)];
  first.store.saveGame(saved('1. e4'));
  second.hear();
  // Both write at once, each before it sees the other's record; the older write lands last.
  first.store.saveGame(saved('1. e4 e5'));
  const newer = storage.items.get(GAME_KEY);
  const older = JSON.stringify({ ...JSON.parse(newer), stamp: JSON.parse(newer).stamp - 0.5, pgn: saved('1. e4 c5').pgn });
  storage.items.set(GAME_KEY, older);
  first.store.heard(GAME_KEY, older);
  assert.equal(storage.items.get(GAME_KEY), newer);
});

test('a game record that cannot be read is kept aside, or, when the storage is full, left where it is and said so', () => {
  const unreadable = '{"pgn": "1. e4", "game": {"humanColor": "x"';
  for (const [what, quota] of [['room', Infinity], ['full', 2 * (GAME_KEY.length + unreadable.length)]]) {
    const storage = sharedStorage({ quota });
    storage.items.set(GAME_KEY, unreadable);
    const read = tab(storage).store.loadGame();
    assert.equal(read.problem, 'it is not a record this page writes', what);
    assert.equal(read.text, unreadable, what);
    const aside = [...storage.items.keys()].filter((key) => key.startsWith(`${GAME_KEY}-unread-`));
    if (what === 'room') {
      assert.deepEqual([read.aside, read.asideProblem, storage.items.has(GAME_KEY)], [aside[0], undefined, false]);
      assert.equal(storage.items.get(aside[0]), unreadable);
    } else {
      assert.deepEqual(aside, [], 'no copy fits');
      assert.equal(read.asideProblem, 'the browser\'s storage is full or switched off');
      assert.equal(storage.items.get(GAME_KEY), unreadable, 'the record stays where it was');
    }
  }
});
