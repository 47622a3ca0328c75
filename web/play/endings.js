// Every way a game or a record on the page ends, as one kind of outcome: { result, reason, text,
// termination } (termination: the PGN tag's value). The game, the controller and the store take
// their outcomes from here only. No DOM.
import { Chess } from 'chess.js';
import { COLOR_NAME, OTHER, canMate } from '../chess/rules.js';

const winning = (color) => (color === 'w' ? '1-0' : '0-1');
// A draw offer is taken only past the opening: the game's position at this move number or later.
export const DRAW_FROM_MOVE = 20;

// The rules ended the game (rules.js's end of a node: mate, stalemate, a draw by rule).
export const byRules = (end, termination = 'normal') => ({ ...end, termination });

// The flag of `color` fell in `fen`, the game's last position.
export function timeOut(fen, color) {
  const winner = OTHER[color];
  if (canMate(new Chess(fen), winner)) {
    return { result: winning(winner), reason: 'time', termination: 'time forfeit', text: `${COLOR_NAME[winner]} wins on time` };
  }
  return { result: '1/2-1/2', reason: 'time', termination: 'time forfeit',
    text: `Draw: ${COLOR_NAME[color]}'s time ran out, but ${COLOR_NAME[winner]} cannot mate` };
}

export const resignation = (loser) => ({ result: winning(OTHER[loser]), reason: 'resignation', termination: 'normal',
  text: `${COLOR_NAME[OTHER[loser]]} wins: ${COLOR_NAME[loser]} resigned` });

export const aborted = () => ({ result: '*', reason: 'aborted', termination: 'abandoned', text: 'Game aborted' });

export const drawAgreed = () => ({ result: '1/2-1/2', reason: 'agreement', termination: 'normal', text: 'Draw agreed: Quellark accepted your offer' });

export const engineFailure = (text) => ({ result: '*', reason: 'engine-failure', termination: 'abandoned', text });

export const engineRefused = (said) => ({ result: '*', reason: 'engine-refused', termination: 'abandoned',
  text: `The game cannot go on: the engine refused this position (it said "${said}")` });

// The engine's answer was no legal move (`sent` says what it was): the person wins.
export const illegalEngineMove = (sent, humanColor) => ({
  result: winning(humanColor), reason: 'illegal-engine-move', termination: 'rules infraction',
  text: `${sent[0].toUpperCase()}${sent.slice(1)}, so the game ends: ${COLOR_NAME[humanColor]} wins`,
});

// A decided game read from a PGN (`result` not '*'), or null; read without its Termination it
// ended as games normally do.
export function recorded({ result, headers, comment }) {
  if (result === '*') return null;
  const names = `${headers.White ?? '?'} – ${headers.Black ?? '?'}`;
  return { result, reason: 'recorded', termination: headers.Termination ?? 'normal',
    text: `Game loaded: ${names}, ${result}${comment ? ` (${comment})` : ''}` };
}

// The engine's answer to a draw offer in `fen`, judged by its last score of the game
// (`lastScore`, centipawns from its side, or null): accepted from move DRAW_FROM_MOVE on when it
// stands worse. { outcome } when accepted, else { refusal } in words.
export function drawAnswer(fen, lastScore) {
  if (Number(fen.split(' ')[5]) < DRAW_FROM_MOVE) {
    return { refusal: `Quellark declines the draw: it is too early in the game (it considers a draw from move ${DRAW_FROM_MOVE} on).` };
  }
  if (lastScore === null) return { refusal: 'Quellark declines the draw: it has not judged this game yet.' };
  if (lastScore >= 0) {
    const score = (lastScore / 100).toFixed(2);
    return { refusal: `Quellark declines the draw: it does not stand worse (${lastScore > 0 ? '+' : ''}${score} for it).` };
  }
  return { outcome: drawAgreed() };
}
