// The figures of a review, from the engine's scores alone: winning chances, how much a move cost
// its side, the verdict on it and each side's accuracy. Pure functions, no engine and no DOM.
//
// A score is an integer from White's side as the engine gives it: centipawns, or a mate as
// ±(32000 − plies to mate). Winning chances run from −1 (Black wins) to 1 (White wins).

// The engine reports a mate in n plies as 32000 - n (being mated: -32000 + n); no search goes
// anywhere near 1000 plies, so everything beyond the bound is a mate score.
export const MATE = 32000;
const MATE_BOUND = MATE - 1000;

export const isMate = (score) => Math.abs(score) >= MATE_BOUND;

// The logistic curve that turns centipawns into winning chances; a mate is a certain result.
export function winningChances(score) {
  if (isMate(score)) return Math.sign(score);
  return 2 / (1 + Math.exp(-0.00368208 * score)) - 1;
}

// White's chance of winning on the 0..100 scale.
export const whiteWinPercent = (score) => 50 + 50 * winningChances(score);

// A move's accuracy from the drop in its side's winning percentage (0..100).
export function moveAccuracy(drop) {
  const delta = Math.min(100, Math.max(0, drop));
  return Math.min(100, Math.max(0, 103.1668 * Math.exp(-0.04354 * delta) - 3.1669));
}

// Losses of winning chances (on the −100..100 scale) from which a move is marked.
export const THRESHOLDS = [['blunder', 30], ['mistake', 20], ['inaccuracy', 10]];

// Centipawns beyond which a side counts as so far ahead that missing (or allowing) a mate costs
// little; mates count at this bound in the average centipawn loss.
const CP_CLAMP = 1000;
const clampCp = (score) => Math.min(CP_CLAMP, Math.max(-CP_CLAMP, isMate(score) ? Math.sign(score) * CP_CLAMP : score));

// The verdict on one move: `before` and `after` are the scores (White's side) of the positions
// before and after it, `sign` 1 for a White move and −1 for Black's. `forced`: it was the only
// legal move; `best`: it was the engine's own choice. Returns { judgment, reason, loss, drop,
// accuracy, cpLoss }, judgment null for an unmarked move; reason 'mate-missed', 'mate-allowed' or
// null.
export function judgeMove(before, after, sign, { forced = false, best = false } = {}) {
  const mine = (score) => sign * score;
  const loss = 100 * (winningChances(mine(before)) - winningChances(mine(after)));
  const drop = loss / 2;
  const figures = { loss, drop, accuracy: moveAccuracy(drop), cpLoss: Math.max(0, clampCp(mine(before)) - clampCp(mine(after))) };
  const verdict = (judgment, reason = null) => ({ ...figures, judgment, reason });
  if (forced || best) return verdict(null);
  const hadMate = mine(before) >= MATE_BOUND;
  const hasMate = mine(after) >= MATE_BOUND;
  const facesMate = mine(after) <= -MATE_BOUND;
  const facedMate = mine(before) <= -MATE_BOUND;
  // A mate kept (even a slower one) or a mate that was coming anyway is no fault of this move.
  if ((hadMate && hasMate) || (facedMate && facesMate)) return verdict(null);
  if (hadMate) {
    // How bad a missed mate is depends on what is left: still far ahead is only an inaccuracy.
    const left = mine(after);
    if (facesMate || left <= 700) return verdict('blunder', 'mate-missed');
    return verdict(left <= 999 ? 'mistake' : 'inaccuracy', 'mate-missed');
  }
  if (facesMate) {
    // A side already hopelessly behind loses little by letting the mate come sooner.
    const was = mine(before);
    if (was >= -700) return verdict('blunder', 'mate-allowed');
    return verdict(was >= -999 ? 'mistake' : 'inaccuracy', 'mate-allowed');
  }
  const marked = THRESHOLDS.find(([, points]) => loss >= points);
  return verdict(marked ? marked[0] : null);
}

const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
const deviation = (values) => {
  const centre = mean(values);
  return Math.sqrt(mean(values.map((value) => (value - centre) ** 2)));
};

// Each move's weight in its side's accuracy: how much White's winning percentage swings around
// it (the standard deviation over a window of positions that ends after the move, as long as a
// tenth of the game, 2 to 8 positions), from 0.5 to 12. Calm stretches weigh little, so that a
// long quiet endgame does not hide the moves that decided the game. `percents` holds the
// positions' winning percentages, the start position first.
export function volatilityWeights(percents) {
  const moves = percents.length - 1;
  const size = Math.min(percents.length, Math.max(2, Math.round(moves / 10)), 8);
  const weights = [];
  for (let move = 0; move < moves; move++) {
    const start = Math.min(Math.max(0, move + 2 - size), percents.length - size);
    weights.push(Math.min(12, Math.max(0.5, deviation(percents.slice(start, start + size)))));
  }
  return weights;
}

// A side's accuracy over the game: the mean of its moves' accuracies weighted by volatility and
// their harmonic mean (each move counted at 1 or more, so that one lost-everything move does not
// make it 0), averaged. The harmonic mean makes a few bad moves weigh more than many good ones.
export function sideAccuracy(accuracies, weights) {
  if (!accuracies.length) return null;
  const weighted = accuracies.reduce((sum, value, i) => sum + value * weights[i], 0) / weights.reduce((a, b) => a + b, 0);
  const harmonic = accuracies.length / accuracies.reduce((sum, value) => sum + 1 / Math.max(1, value), 0);
  return (weighted + harmonic) / 2;
}
