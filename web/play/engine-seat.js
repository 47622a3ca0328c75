// The engine's seat: of all the page's tabs on one game, one runs the engine for each of the
// game's engine turns; the others wait and show the moves as they come. A seat is a Web Lock
// named after the turn's position, so that the lock manager, which every tab asks in one order,
// says which tab plays the turn. The tab that played the move keeps the seat until its game has
// moved on (its next move, a take back, another game), so that no tab still waiting for that
// turn searches it again; the browser frees every seat of a tab that closes. A tab that is hidden
// while another waits for the turn it searches gives the seat up: the person is in the other tab
// now, and a hidden tab may be frozen. A browser without Web Locks gives every tab the seat.
const PREFIX = 'quellark-engine-turn ';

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

  doc?.addEventListener('visibilitychange', () => {
    if (!doc.hidden) return;
    for (const seat of seats) {
      if (seat.onYield) othersWait(seat.name).then((wait) => { if (wait && doc.hidden) seat.onYield?.(); });
    }
  });

  return {
    // Resolves with the seat for the turn in the position `turn` (a text that names it) once
    // this tab has it: { release(), onYield }, where `onYield()`, set while the holder searches,
    // is called when the tab is to give the seat up.
    take(turn) {
      if (!locks) return Promise.resolve(freeSeat());
      const name = PREFIX + turn;
      return new Promise((resolve) => {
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
      });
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
