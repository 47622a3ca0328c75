// Quick commands, as a person steps fast through a game under analysis: thousands of
// position/go/stop sequences at random short intervals, without waiting for each bestmove (a few
// searches may be owed at once). Every go must get exactly one bestmove, and none may be missing
// at the end. Self-contained, so that a page can run it from its source text too.
//   send(line)        sends one command line
//   nextLine(ms)      the engine's next line within ms, or null
// Resolves to {gos, bestmoves}; throws on a fault (a hang counts: no bestmove within 20 s).
export async function stressEngine({ send, nextLine, sequences, seed, moves }) {
  const OWED = 3; // searches sent but not yet answered, at most
  const HANG_MS = 20000;
  let state = seed >>> 0;
  const random = () => {
    state = (Math.imul(state, 1664525) + 1013904223) >>> 0;
    return state / 2 ** 32;
  };
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  const BEST = /^bestmove [a-h][1-8][a-h][1-8][nbrq]?( ponder [a-h][1-8][a-h][1-8][nbrq]?)?$/;
  let gos = 0, bestmoves = 0;
  const take = (line) => {
    if (line.startsWith('info depth ')) return;
    if (!BEST.test(line)) throw new Error(`after ${gos} go commands, an unexpected line: ${JSON.stringify(line)}`);
    if (++bestmoves > gos) throw new Error(`a bestmove without its go, after ${gos} go commands`);
  };
  const drain = async () => {
    for (let line; (line = await nextLine(0)) !== null;) take(line);
  };
  for (let i = 0; i < sequences; i++) {
    while (gos - bestmoves >= OWED) {
      const line = await nextLine(HANG_MS);
      if (line === null) throw new Error(`no bestmove within ${HANG_MS} ms, ${gos - bestmoves} owed after ${gos} go commands`);
      take(line);
    }
    const plies = Math.floor(random() * (moves.length + 1));
    send(plies ? `position startpos moves ${moves.slice(0, plies).join(' ')}` : 'position startpos');
    const clock = 10 + Math.floor(random() * 300);
    send(random() < 0.5 ? 'go infinite' : `go wtime ${clock} btime ${clock} winc 5 binc 5`);
    gos++;
    await sleep(random() * 4);
    send('stop');
    await drain();
    if (random() < 0.3) await sleep(random() * 3);
  }
  send('isready');
  for (;;) {
    const line = await nextLine(HANG_MS);
    if (line === null) throw new Error(`no readyok within ${HANG_MS} ms at the end, ${gos - bestmoves} bestmoves owed`);
    if (line === 'readyok') break;
    take(line);
  }
  if (bestmoves !== gos) throw new Error(`${gos} go commands got ${bestmoves} bestmoves`);
  return { gos, bestmoves };
}

// A game's moves from the start, for positions all along a game.
export const GAME = ('e2e4 c7c5 g1f3 d7d6 d2d4 c5d4 f3d4 g8f6 b1c3 a7a6 c1e3 e7e5 d4b3 c8e6 f2f3 f8e7 ' +
  'd1d2 e8g8 e1c1 b8d7 g2g4 b7b5 g4g5 b5b4 c3e2 f6e8 f3f4 a6a5 f4f5 a5a4 b3d4 e5d4 e2d4 b4b3 ' +
  'c1b1 e6c4 h2h4 c4f1 h1f1 d7e5').split(' ');
