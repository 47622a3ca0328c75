// The engine's seat: of all the page's tabs on one game, one runs the engine for each of the
// game's engine turns; the others wait and show the moves as they come. A seat is a Web Lock
// named after the turn's position, so that the lock manager, which every tab asks in one order,
// says which tab plays the turn. The tab that played the move keeps the seat until its game has
// moved on (its next move, a take back, another game), so that no tab still waiting for that
// turn searches it again; the browser frees every seat of a tab that closes. The person is in the
// tab in front, and a hidden tab may be frozen: so a hidden tab asks for a turn's seat only once
// it is shown or after a grace, which leaves the turn to the tab where the move was made, and a
// hidden tab that searches while another waits for the turn gives the seat up. A browser
// without Web Locks gives every tab the seat.
const PREFIX = 'quellark-engine-turn ';
const HIDDEN_GRACE_MS = 3000;
// How often a hidden tab that searches looks whether another tab waits for its turn.
const HIDDEN_CHECK_MS = 1000;

const freeSeat = () => ({ onYield: null, release() {} });

// `locks`: the browser's LockManager (navigator.locks) or null; `doc`: the document whose
// visibility counts.
export function createEngineSeat({ locks = globalThis.navigator?.locks ?? null, doc = globalThis.document } = {}) {
  const seats = new Set();  // the seats this tab holds

  // Another tab waits for the turn `name`, which this one holds.
  const othersWait = async (name) => {
    const { held = [], pending = [] } = await locks.query();
    const mine = held.find((lock) => lock.name === name)?.clientId;
    return pending.some((request) => request.name === name && request.clientId !== mine);
  };

  const yieldToOthers = () => {
    for (const seat of seats) {
      if (seat.onYield) othersWait(seat.name).then((wait) => { if (wait && doc.hidden) seat.onYield?.(); });
    }
  };
  let checking = null;
  const watch = () => {
    clearInterval(checking);
    checking = null;
    if (!doc?.hidden) return;
    yieldToOthers();
    checking = setInterval(yieldToOthers, HIDDEN_CHECK_MS);
  };
  doc?.addEventListener('visibilitychange', watch);
  watch();

  // Resolves at once in a tab in front; in a hidden one once it is shown, or after the grace.
  const shownOrLater = () => new Promise((resolve) => {
    if (!doc?.hidden) return resolve();
    const go = () => {
      clearTimeout(timer);
      doc.removeEventListener('visibilitychange', shown);
      resolve();
    };
    const shown = () => { if (!doc.hidden) go(); };
    const timer = setTimeout(go, HIDDEN_GRACE_MS);
    doc.addEventListener('visibilitychange', shown);
  });

  return {
    // Resolves with the seat for the turn in the position `turn` (a text that names it) once
    // this tab has it: { release(), onYield }, where `onYield()`, set while the holder searches,
    // is called when the tab is to give the seat up.
    take(turn) {
      if (!locks) return Promise.resolve(freeSeat());
      const name = PREFIX + turn;
      return shownOrLater().then(() => new Promise((resolve) => {
        locks.request(name, () => new Promise((release) => {
          const seat = {
            name,
            onYield: null,
            release() {
              seats.delete(seat);
              release();
            },
          };
          seats.add(seat);
          resolve(seat);
        })).catch(() => resolve(freeSeat()));
      }));
    },
  };
}

// The seats of one game's engine turns in this tab, from `take(turn)` (createEngineSeat's).
export class TurnSeats {
  #kept = null;  // the seat of the engine's last move, kept until the game moves on

  constructor(take) {
    this.take = take;
  }

  // The seat of `turn`, with `yielded()`: whether it was given up meanwhile, after `onYield()`.
  async sit(turn, onYield) {
    const seat = await this.take(turn);
    let yielded = false;
    seat.onYield = () => {
      yielded = true;
      onYield();
    };
    return { seat, yielded: () => yielded };
  }

  // The search in `sat` (what sit() gave) is over: its seat is kept when it made the turn's move, else freed.
  stand({ seat }, moved) {
    seat.onYield = null;
    if (moved) this.#kept = seat;
    else seat.release();
  }

  // The game moved on from the engine's last move: another tab waiting for that turn may have
  // the seat, once this task has kept the record.
  moveOn() {
    const seat = this.#kept;
    this.#kept = null;
    if (seat) setTimeout(() => seat.release(), 0);
  }
}
