// What a review's marks are worth, in the words of its measurement against a strong engine on
// real games (bench/judge.mjs; the README's Game review section gives the figures). No DOM.

// Said beside a review made by Quellark: on 100 games, 75% of its ?? were blunders by the strong
// engine's scores, 83% of its marks were on moves that it faults too, and it found 52% of the
// strong engine's blunders.
export const QUELLARK_WORTH = 'Checked against a strong engine on 100 real games, about 3 in 4 of this review\'s ' +
  'blunders (??) are blunders for the strong engine too and 8 in 10 of its marks are on moves it faults, ' +
  'but it finds only about half of the strong engine\'s blunders. It leaves inaccuracies (?!) unmarked.';

// The words for the review that the game's PGN tags `headers` say was made: Quellark's when its
// Annotator names Quellark or, for a game reviewed here before reviews named their reviewer, when
// it has no Annotator but carries the review's accuracy tags. Empty for any other reviewer.
export function reviewWorth(headers = {}) {
  const quellark = headers.Annotator ? /^Quellark\b/.test(headers.Annotator) : 'WhiteAccuracy' in headers;
  return quellark ? QUELLARK_WORTH : '';
}
