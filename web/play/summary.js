// A game's line in the Games view, worked out when the game is stored: who played what, how it
// went and how it ended, and what the player's strength estimate takes from it. Pure.
//
// { date, white, black, color, level, kind, clock, opening, result, ended, score, plies, accuracy }
//   color     the person's colour in a game against the engine, else null
//   level     the level's id in such a game, else null
//   kind      'game' (against the engine), 'analysis' (a line set up on the page) or 'imported'
//   clock     "5+3", or '' without one
//   opening   { eco, name } from the ECO and Opening tags, or null
//   ended     the outcome in words, or '' while the game goes on
//   score     'win' | 'draw' | 'loss' for the person, in a finished game against a level, else null
//   accuracy  { w, b } in percent once the game is reviewed, else null
const SCORES = { '1/2-1/2': 'draw' };

export function clockText(timeControl) {
  const match = /^(\d+(?:\.\d+)?)\+(\d+(?:\.\d+)?)$/.exec(timeControl ?? '');
  return match ? `${Number(match[1]) / 60}+${Number(match[2])}` : '';
}

function personScore(result, color) {
  if (SCORES[result]) return SCORES[result];
  if (result !== '1-0' && result !== '0-1') return null;
  return (result === '1-0') === (color === 'w') ? 'win' : 'loss';
}

const percent = (text) => (text !== undefined && Number.isFinite(Number(text)) ? Number(text) : null);

// `headers`: the game's PGN tags (TimeControl as the PGN writes it); `game`: the page's game
// state ({ humanColor, level, outcome }) or null; `kind` for a game without one.
export function summaryOf({ headers, result, plies, game = null, kind = 'analysis', outcome = null }) {
  const color = game?.humanColor ?? null;
  const white = percent(headers.WhiteAccuracy);
  const black = percent(headers.BlackAccuracy);
  return {
    date: headers.Date ?? '',
    white: headers.White ?? '?',
    black: headers.Black ?? '?',
    color,
    level: game?.level ?? null,
    kind: game ? 'game' : kind,
    clock: clockText(headers.TimeControl),
    opening: headers.ECO && headers.ECO !== '?' ? { eco: headers.ECO, name: headers.Opening ?? '' } : null,
    result,
    ended: outcome?.text ?? (result !== '*' ? (headers.Termination ?? '') : ''),
    // An aborted game or one the engine could not finish counts for nothing.
    score: game && outcome ? personScore(result, color) : null,
    plies,
    accuracy: white !== null || black !== null ? { w: white, b: black } : null,
  };
}
