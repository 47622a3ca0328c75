// The progress line on standard error while it is a terminal: how much of the files is done
// (by their bytes, so that nothing has to be counted before the first game starts), games done,
// positions a second and the time left.
const WIDTH = 24;

const clock = (seconds) => {
  const s = Math.max(0, Math.round(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
};

// `totalBytes`: the size of all the files. Each position searched is told of with
// position(game, share), share the game's part done (0..1), and each game with finished(game)
// once it is written or given up; a game is { size } in bytes.
export function progressBar(stream, totalBytes) {
  const started = performance.now();
  const running = new Map();
  let doneBytes = 0, games = 0, positions = 0, shown = 0;
  const draw = (force = false) => {
    const now = performance.now();
    if (!stream.isTTY || (!force && now - shown < 100)) return;
    shown = now;
    let bytes = doneBytes;
    for (const [game, share] of running) bytes += game.size * share;
    const share = Math.min(1, bytes / Math.max(1, totalBytes));
    const seconds = (now - started) / 1000;
    const filled = Math.round(WIDTH * share);
    const left = share > 0 ? clock((seconds * (1 - share)) / share) : '–';
    stream.write(`\r[${'#'.repeat(filled)}${'.'.repeat(WIDTH - filled)}] ${Math.floor(100 * share)}% games ${games}, ` +
      `${seconds > 0 ? (positions / seconds).toFixed(0) : 0} positions/s, ${left} left\x1b[K`);
  };
  return {
    position(game, share) {
      positions++;
      running.set(game, share);
      draw();
    },
    finished(game) {
      running.delete(game);
      doneBytes += game.size;
      games++;
      draw(true);
    },
    // What clears the line for another one: nothing when none is shown.
    clear() {
      return stream.isTTY ? '\r\x1b[K' : '';
    },
    done() {
      stream.write(this.clear());
    },
  };
}
