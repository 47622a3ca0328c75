// The review under way, kept so that a reload or a closed tab does not lose it: each position's
// verdict in the browser's storage as it comes, and a Web Lock held while it runs, so that a tab
// opened meanwhile on the same game knows that another tab is still at it. The browser frees
// the lock of a tab that reloads or closes. A browser without Web Locks holds none.
const PROGRESS_KEY = 'quellark-review-progress';
const LOCK = 'quellark-review';
const locks = () => globalThis.navigator?.locks ?? null;

// { strong, startFen, moves, evaluations } of the review under way.
export const storedProgress = {
  load() {
    try {
      return JSON.parse(localStorage.getItem(PROGRESS_KEY));
    } catch {
      return null;
    }
  },
  save(progress) {
    try {
      localStorage.setItem(PROGRESS_KEY, JSON.stringify(progress));
    } catch {
      // A full or refused storage costs only the going on after a reload.
    }
  },
  clear() {
    try {
      localStorage.removeItem(PROGRESS_KEY);
    } catch { /* nothing kept */ }
  },
};

// Holds the lock, shared with other tabs' reviews, until the function returned is called. The
// review does not wait for it.
export function holdReviewLock() {
  let release;
  const done = new Promise((resolve) => { release = resolve; });
  locks()?.request(LOCK, { mode: 'shared' }, () => done).catch(() => {});
  return release;
}

// Calls `then()` once no tab holds the lock (at once without Web Locks).
export function afterOtherReviews(then) {
  let called = false;
  const once = () => {
    if (called) return;
    called = true;
    then();
  };
  if (!locks()) return once();
  locks().request(LOCK, once).catch(once);
}
