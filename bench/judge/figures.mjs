// The judge's figures for one reviewer: how its marks match the judge's, how good its named
// better moves are, how its accuracy and average loss follow the judge's, overall and by rating.
export const MARKS = [null, 'inaccuracy', 'mistake', 'blunder'];
export const SYMBOLS = { null: 'none', inaccuracy: '?!', mistake: '?', blunder: '??' };
const GRADE = { null: 0, inaccuracy: 1, mistake: 2, blunder: 3 };

export const BANDS = [[0, 1199], [1200, 1599], [1600, 1999], [2000, 2399], [2400, Infinity]];
export const bandName = ([low, high]) => (high === Infinity ? `${low}+` : low === 0 ? `<${high + 1}` : `${low}-${high}`);
const bandOf = (rating) => BANDS.find(([low, high]) => rating >= low && rating <= high);

const share = (hits, of) => ({ hits, of, value: of ? hits / of : null });

export function pearson(pairs) {
  const n = pairs.length;
  if (n < 3) return null;
  const mx = pairs.reduce((s, [x]) => s + x, 0) / n;
  const my = pairs.reduce((s, [, y]) => s + y, 0) / n;
  let sxy = 0, sxx = 0, syy = 0;
  for (const [x, y] of pairs) {
    sxy += (x - mx) * (y - my);
    sxx += (x - mx) ** 2;
    syy += (y - my) ** 2;
  }
  return sxx && syy ? sxy / Math.sqrt(sxx * syy) : null;
}

// `moves`: { reviewer, judge (marks), bestWithin (true/false, or null when no move was named) }.
// `sides`: { reviewer: { accuracy, acpl }, judge: { accuracy, acpl } }.
export function figures(moves, sides) {
  const matrix = MARKS.map((row) => MARKS.map((column) => moves.filter((m) => m.reviewer === row && m.judge === column).length));
  const at = (marks, least) => GRADE[marks] >= least;
  const hit = (least) => moves.filter((m) => at(m.reviewer, least) && at(m.judge, least)).length;
  const named = moves.filter((m) => m.bestWithin !== null);
  const shown = moves.filter((m) => m.reviewer);
  const pairs = (what) => sides.filter((s) => s.reviewer[what] !== null && s.judge[what] !== null).map((s) => [s.reviewer[what], s.judge[what]]);
  return {
    moves: moves.length,
    matrix,
    blunder: { precision: share(hit(3), moves.filter((m) => at(m.reviewer, 3)).length), recall: share(hit(3), moves.filter((m) => at(m.judge, 3)).length) },
    mistake: { precision: share(hit(2), moves.filter((m) => at(m.reviewer, 2)).length), recall: share(hit(2), moves.filter((m) => at(m.judge, 2)).length) },
    // A shown mark is backed when the judge marks the move too, whatever the grade.
    backed: share(shown.filter((m) => m.judge).length, shown.length),
    bestWithin: share(named.filter((m) => m.bestWithin).length, named.length),
    accuracy: pearson(pairs('accuracy')),
    acpl: pearson(pairs('acpl')),
  };
}

// The figures overall and for each band of the mover's (or the side's) rating.
export function byBand(moves, sides) {
  const rows = [['all', figures(moves, sides)]];
  for (const band of BANDS) {
    const inBand = (item) => bandOf(item.rating) === band;
    if (moves.some(inBand)) rows.push([bandName(band), figures(moves.filter(inBand), sides.filter(inBand))]);
  }
  return rows;
}
