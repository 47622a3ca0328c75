// The engine's seat: of all the page's tabs on one game, one at a time runs the engine for the
// game's engine turn; the others wait and show the moves as they come. The seat is a Web Lock,
// which the browser releases when its tab closes; a tab that is hidden while another waits for
// the seat gives it up, since the person is in the other one now (and a hidden tab may be frozen).
// A browser without Web Locks gives every tab the seat at once, as before there were tabs.
const NAME = 'quellark-engine-seat';

// `locks`: the browser's LockManager (navigator.locks) or null; `doc`: the document whose
// visibility counts.
export function createEngineSeat({ locks = globalThis.navigator?.locks ?? null, doc = globalThis.document } = {}) {
  let held = null;  // the seat this tab holds: { release, onYield }

  // Another tab waits for the seat.
  const othersWait = async () => (await locks.query()).pending?.some((request) => request.name === NAME) ?? false;

  doc?.addEventListener('visibilitychange', async () => {
    if (!doc.hidden || !held || !(await othersWait())) return;
    if (doc.hidden) held?.onYield();
  });

  return {
    // Resolves with the seat once this tab has it: { release(), onYield }, where `onYield()`,
    // set by the holder, is called when the tab is to give the seat up (release() then).
    take() {
      if (!locks) return Promise.resolve({ release() {}, onYield() {} });
      return new Promise((resolve) => {
        locks.request(NAME, () => new Promise((release) => {
          const seat = {
            onYield() {},
            release() {
              if (held === seat) held = null;
              release();
            },
          };
          held = seat;
          resolve(seat);
        })).catch(() => resolve({ release() {}, onYield() {} }));
      });
    },
  };
}
