// The engine's UCI output lines read into fields, and its answer written from a line: pure
// functions without chess.js, so that the workers' layers ship them without the rules.

// `info depth D time T nodes N score cp S pv m1 m2 ...` as numbers and a move list; null for
// every other info line (info string and the like).
export function parseInfo(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'info') return null;
  const info = { pv: [] };
  for (let i = 1; i < words.length; i++) {
    const word = words[i];
    if (word === 'string') return null;
    if (word === 'pv') {
      info.pv = words.slice(i + 1);
      break;
    }
    if (word === 'score') {
      if (words[i + 1] !== 'cp') return null;
      info.score = Number(words[i + 2]);
      i += 2;
    } else if (word === 'depth' || word === 'time' || word === 'nodes') {
      info[word] = Number(words[++i]);
    }
  }
  return Number.isFinite(info.depth) && Number.isFinite(info.score) ? info : null;
}

// `bestmove M [ponder P]`: the move, or null for the engine's "no legal move" answer a1a1;
// undefined for any other line.
export function parseBestmove(line) {
  const words = line.trim().split(/\s+/);
  if (words[0] !== 'bestmove' || !words[1]) return undefined;
  return words[1] === 'a1a1' ? null : words[1];
}

// The engine's answer for a line: its first move, the second as the ponder move; a position
// without a legal move has an empty line and the answer a1a1.
export function bestmoveLine(pv) {
  if (!pv.length) return 'bestmove a1a1';
  return pv.length > 1 ? `bestmove ${pv[0]} ponder ${pv[1]}` : `bestmove ${pv[0]}`;
}
