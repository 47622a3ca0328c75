// Two chess clocks, of which at most one runs; times in milliseconds.
export class GameClock {
  constructor(baseMs, incrementMs) {
    this.baseMs = baseMs;
    this.incrementMs = incrementMs;
    this.remaining = { w: baseMs, b: baseMs };
    this.running = null;
    this.since = 0;
  }

  timeLeft(color) {
    const spent = this.running === color ? performance.now() - this.since : 0;
    return Math.max(0, this.remaining[color] - spent);
  }

  start(color) {
    this.stop();
    this.running = color;
    this.since = performance.now();
  }

  stop() {
    if (!this.running) return;
    this.remaining[this.running] = this.timeLeft(this.running);
    this.running = null;
  }

  // The mover's clock stops and gets the increment; an untimed move (a person's first) gets none.
  moveMade(color) {
    if (this.running !== color) return;
    this.stop();
    this.remaining[color] += this.incrementMs;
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
