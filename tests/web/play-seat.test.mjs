// The engine's seat among the page's tabs, with a lock manager and a document of the test's own:
// a hidden tab leaves a turn to the tab in front, where the move was made, and gives up a turn
// it searches once another tab waits for it.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { createEngineSeat } from '../../web/play/engine-seat.js';

const tick = (ms = 0) => new Promise((resolve) => setTimeout(resolve, ms));

function fakeDocument(hidden) {
  const listeners = new Set();
  return {
    hidden,
    addEventListener: (type, listener) => listeners.add(listener),
    removeEventListener: (type, listener) => listeners.delete(listener),
    show(hidden = false) {
      this.hidden = hidden;
      for (const listener of [...listeners]) listener();
    },
  };
}

// A lock manager that grants every request at once and says that another tab waits for `waited`.
function fakeLocks() {
  return {
    asked: [],
    waited: null,
    request(name, callback) {
      this.asked.push(name);
      return Promise.resolve(callback({ name }));
    },
    async query() {
      return { held: this.asked.map((name) => ({ name, clientId: 'me' })), pending: this.waited ? [{ name: this.waited, clientId: 'other' }] : [] };
    },
  };
}

test('a hidden tab asks for the seat of a turn only once it is shown; a tab in front at once', async () => {
  const locks = fakeLocks(), doc = fakeDocument(true);
  const seat = createEngineSeat({ locks, doc });
  const taken = seat.take('turn 1');
  await tick(50);
  assert.deepEqual(locks.asked, [], 'nothing asked while hidden');
  doc.show();
  await taken;
  assert.deepEqual(locks.asked, ['quellark-engine-turn turn 1']);
  await seat.take('turn 2');
  assert.equal(locks.asked.length, 2, 'in front: asked at once');
});

test('a hidden tab that searches gives the seat up once another tab waits for the turn', async () => {
  const locks = fakeLocks(), doc = fakeDocument(false);
  const seat = createEngineSeat({ locks, doc });
  const held = await seat.take('turn 1');
  let yielded = false;
  held.onYield = () => { yielded = true; };
  doc.show(true);
  await tick(50);
  assert.equal(yielded, false, 'no other tab waits yet');
  locks.waited = 'quellark-engine-turn turn 1';
  for (let waited = 0; !yielded && waited < 5000; waited += 50) await tick(50);
  assert.equal(yielded, true, 'given up while still hidden');
  doc.show();
  held.release();
});
