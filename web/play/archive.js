// Every game the page has had, in the browser's IndexedDB: each one a record of store.js's form
// (its PGN and its game's state) under an id, and beside it a short summary for the list, so that
// the Games view reads 10,000 summaries without a single PGN. A write completes only once it is
// on disk (strict durability), so a move the page was told is stored survives a crash of the
// browser, which local storage does not promise.
//
//   openArchive()          the archive, or null where the browser keeps no IndexedDB
//   archive.put(entry)     stores { id, stamp, played, pgn, game, summary } (played: the stamp of
//                          its last write as the page's game, none for an import); resolves once
//                          it is on disk
//   archive.get(id)        the entry, or undefined
//   archive.newest()       the entry last played on the page (the highest `played`), or undefined
//   archive.summaries()    every summary ({ id, stamp, ... }), in no particular order: read from
//                          disk once, then kept in memory with every change of this tab's and,
//                          through a broadcast channel, of the page's other tabs
//   archive.remove(ids)    deletes them; resolves with the entries, for an undo
//   archive.putAll(list)   stores many entries in one transaction (an import, an undo)
const NAME = 'quellark-games';
const VERSION = 1;

const done = (request) => new Promise((resolve, reject) => {
  request.onsuccess = () => resolve(request.result);
  request.onerror = () => reject(request.error);
});

const finished = (transaction) => new Promise((resolve, reject) => {
  transaction.oncomplete = () => resolve();
  transaction.onabort = transaction.onerror = () => reject(transaction.error ?? new Error('the write was abandoned'));
});

export async function openArchive() {
  if (typeof indexedDB === 'undefined') return null;
  const request = indexedDB.open(NAME, VERSION);
  request.onupgradeneeded = () => {
    const db = request.result;
    db.createObjectStore('games', { keyPath: 'id' }).createIndex('played', 'played');
    db.createObjectStore('summaries', { keyPath: 'id' });
  };
  try {
    return new Archive(await done(request));
  } catch {
    return null;  // storage switched off or refused: the page works on without the list
  }
}

class Archive {
  #summaries = null;  // a Map by id, once read
  #channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(NAME) : null;

  constructor(db) {
    this.db = db;
    // Another tab's newer version of the page asks to upgrade: let it.
    db.onversionchange = () => db.close();
    if (this.#channel) this.#channel.onmessage = ({ data }) => this.#apply(data);
  }

  // A change of the list, { put: [summaries] } or { removed: [ids] }, made here or in another tab.
  #apply({ put = [], removed = [] }) {
    if (!this.#summaries) return;
    for (const summary of put) this.#summaries.set(summary.id, summary);
    for (const id of removed) this.#summaries.delete(id);
  }

  #changed(change) {
    this.#apply(change);
    this.#channel?.postMessage(change);
  }

  #write(stores, work) {
    const transaction = this.db.transaction(stores, 'readwrite', { durability: 'strict' });
    const result = work(transaction);
    return finished(transaction).then(() => result);
  }

  #read(store, work) {
    return done(work(this.db.transaction(store, 'readonly').objectStore(store)));
  }

  put(entry) { return this.putAll([entry]); }

  async putAll(entries) {
    const put = [];
    await this.#write(['games', 'summaries'], (transaction) => {
      const games = transaction.objectStore('games');
      const summaries = transaction.objectStore('summaries');
      for (const { summary, ...game } of entries) {
        games.put(game);
        put.push({ ...summary, id: game.id, stamp: game.stamp });
        summaries.put(put.at(-1));
      }
    });
    this.#changed({ put });
  }

  async get(id) {
    const game = await this.#read('games', (store) => store.get(id));
    return game && { ...game, summary: await this.#read('summaries', (store) => store.get(id)) };
  }

  async newest() {
    const cursor = await this.#read('games', (store) => store.index('played').openCursor(null, 'prev'));
    return cursor ? this.get(cursor.value.id) : undefined;
  }

  async summaries() {
    if (!this.#summaries) {
      const list = await this.#read('summaries', (store) => store.getAll());
      this.#summaries ??= new Map(list.map((summary) => [summary.id, summary]));
    }
    return [...this.#summaries.values()];
  }

  async remove(ids) {
    const entries = (await Promise.all(ids.map((id) => this.get(id)))).filter(Boolean);
    await this.#write(['games', 'summaries'], (transaction) => {
      for (const id of ids) {
        transaction.objectStore('games').delete(id);
        transaction.objectStore('summaries').delete(id);
      }
    });
    this.#changed({ removed: ids });
    return entries;
  }
}
