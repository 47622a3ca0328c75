// What a review's marks are worth, in the words of its measurement against a strong engine on
// real games (bench/judge.mjs; the README's Game review section gives the figures). No DOM.
import { KINDS, QUELLARK_MARKS } from './review.js';
import { OTHER_NODES, STRONG_NAME, annotator, confirmNodes } from './reviewers.js';

// Said beside a review made by Quellark: on 100 games, 75% of its ?? were blunders by the strong
// engine's scores, 83% of its marks were on moves that it faults too, and it found 52% of the
// strong engine's blunders.
export const QUELLARK_WORTH = 'Checked against a strong engine on 100 real games, about 3 in 4 of this review\'s ' +
  'blunders (??) are blunders for the strong engine too and 8 in 10 of its marks are on moves it faults, ' +
  'but it finds only about half of the strong engine\'s blunders. It leaves inaccuracies (?!) unmarked.';

// Said beside the page's strong review at the budget measured: 86% of its ?? were blunders by
// the judge's scores and it found 87% of the judge's blunders.
export const STRONG_WORTH = 'Checked against a deeper search by a strong engine on 100 real games, about 6 in 7 of ' +
  'this review\'s blunders (??) are blunders for it too, and it finds nearly 9 in 10 of them.';
const MEASURED_STRONG = annotator(STRONG_NAME, OTHER_NODES, confirmNodes(OTHER_NODES));

// The words for the review that the game's PGN tags `headers` say was made: Quellark's when its
// Annotator names Quellark or, for a game reviewed here before reviews named their reviewer, when
// it has no Annotator but carries the review's accuracy tags; the strong review's at the budget
// measured. Empty for any other reviewer.
export function reviewWorth(headers = {}) {
  if (headers.Annotator === MEASURED_STRONG) return STRONG_WORTH;
  return quellarkReview(headers) ? QUELLARK_WORTH : '';
}

// The kinds of mark that the review of `headers` gives: a Quellark review's are its own.
export const reviewKinds = (headers = {}) => (quellarkReview(headers) ? QUELLARK_MARKS : KINDS);

const quellarkReview = (headers) => (headers.Annotator ? /^Quellark\b/.test(headers.Annotator) : 'WhiteAccuracy' in headers);
