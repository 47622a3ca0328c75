// Two chess clocks, of which at most one runs; times in milliseconds. The clock owns its tick
// and its flag: `onFlag(color)` is called once, as soon as the running side's time is up, and a
// move is timed when it is made: a move is asked about with expired() before it is accepted.
export class GameClock {
  #timer = null;

  // `onTick()` is called about ten times a second while a clock runs.
  constructor({ baseMs, incrementMs, onFlag, onTick = () => {} }) {
    this.baseMs = baseMs;
    this.incrementMs = incrementMs;
    this.onFlag = onFlag;
    this.onTick = onTick;
    this.remaining = { w: baseMs, b: baseMs };
    this.running = null;
    this.since = 0;
    this.flagged = null;
  }

  timeLeft(color) {
    const spent = this.running === color ? performance.now() - this.since : 0;
    return Math.max(0, this.remaining[color] - spent);
  }

  start(color) {
    this.stop();
    if (this.flagged) return;
    this.running = color;
    this.since = performance.now();
    this.#timer = setInterval(() => this.#tick(), 100);
  }

  stop() {
    clearInterval(this.#timer);
    this.#timer = null;
    if (!this.running) return;
    this.remaining[this.running] = this.timeLeft(this.running);
    this.running = null;
  }

  // Whether `color`'s time is up (the flag falls now, if no tick saw it yet): asked before a
  // move of `color` is taken.
  expired(color) {
    if (!this.flagged && this.running === color && this.timeLeft(color) <= 0) this.#flag(color);
    return this.flagged !== null;
  }

  // `color` made a move in time: its clock stops and gets the increment. An untimed move gets none.
  moveMade(color) {
    if (this.running !== color) return;
    this.stop();
    this.remaining[color] += this.incrementMs;
  }

  #tick() {
    const color = this.running;
    if (color && this.timeLeft(color) <= 0) this.#flag(color);
    else this.onTick();
  }

  #flag(color) {
    if (this.flagged) return;
    this.stop();
    this.remaining[color] = 0;
    this.flagged = color;
    this.onFlag(color);
  }
}

// 5:00, 0:42, and tenths in the last ten seconds: 0:09.3.
export function formatClock(ms) {
  const tenths = Math.floor(ms / 100);
  const seconds = Math.floor(tenths / 10);
  const minutes = Math.floor(seconds / 60);
  const text = `${minutes}:${String(seconds % 60).padStart(2, '0')}`;
  return ms < 10_000 ? `${text}.${tenths % 10}` : text;
}
