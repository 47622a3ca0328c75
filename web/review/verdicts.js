// What an analysis (this review's, or another tool's such as a chess site's) wrote into a game,
// told apart from the player's own words, so that a new review replaces it instead of mixing two
// evaluations in one comment. No DOM, and no engine.
//
// A game is taken as analysed when its main line carries an [%eval] or a score pair such as
// "(0.20 → -1.35)": then its verdicts, score pairs, marks and better lines are the tool's. A
// verdict is recognised only where a tool's sign stands with it (a score pair before it, or the
// better move it names legal in the position), so that a player's "Mistake. I was tired." stays.
import { Chess } from 'chess.js';

// The marks a review gives, as NAGs, and their words.
export const NAGS = { inaccuracy: 6, mistake: 2, blunder: 4 };
export const WORDS = { inaccuracy: 'Inaccuracy', mistake: 'Mistake', blunder: 'Blunder' };

const SCORE = String.raw`(?:[-+−]?\d+(?:\.\d+)?|Mate in \d+|#[-+−]?\d+)`;
const SCORE_PAIR = String.raw`\(${SCORE} (?:→|->) ${SCORE}\)`;
const SCORE_PAIRS = new RegExp(SCORE_PAIR, 'g');
const KIND_OF = Object.fromEntries(Object.entries(WORDS).map(([kind, word]) => [word, kind]));
// The words for a mate that other tools use, with any of the marks.
const MATE_WORDS = ['Checkmate is now unavoidable', 'Lost forced checkmate sequence', 'Not the best checkmate sequence'];
const VERDICT = new RegExp(String.raw`(${SCORE_PAIR}\s*)?\b(${[...Object.keys(KIND_OF), ...MATE_WORDS].join('|')})\.` +
  String.raw`(?: It (?:misses|allows) a forced mate\.)?(?: (\S+) was best\.)?`, 'g');
const MARKS = new Set(Object.values(NAGS));

// The move `san` from `fen` as chess.js makes it, or null when it is not legal there.
function legal(fen, san) {
  try {
    return new Chess(fen).move(san);
  } catch {
    return null;
  }
}

// The verdicts an analysis wrote in the comment of the main-line move `node`, in order:
// { kind ('inaccuracy', 'mistake', 'blunder', or null for a mate's words), best (the better
// move's SAN or null), text }: those with a score pair before them or a better move named that
// is legal in the position. A bare "Mistake." is a player's words, even beside a "?".
export function toolVerdicts(node) {
  const found = [];
  for (const [text, pair, words, best] of node.comment.matchAll(VERDICT)) {
    const named = best && legal(node.parent.fen, best);
    if (pair || named) found.push({ kind: KIND_OF[words] ?? null, best: named ? named.san : null, text });
  }
  return found;
}

const tidy = (text) => text.replace(/\s+/g, ' ').trim();

// Whether nothing in the side line from `start` carries words: a tool's better line has none,
// and a player's annotated line is kept.
function wordless(start) {
  for (const stack = [start]; stack.length;) {
    const node = stack.pop();
    if (node.comment) return false;
    stack.push(...node.children);
  }
  return true;
}

// Takes an earlier analysis out of the main line of `line`, if it has one: the evaluations, the
// score pairs and the recognised verdicts, their marks and the better lines they name. A mark is
// the tool's where it agrees with the verdict beside it, or where the tool wrote no verdicts at
// all (some write marks alone); otherwise it is the player's and stays.
export function clearAnalysis(line) {
  const nodes = line.mainline();
  const analysed = [line.root, ...nodes].some((node) => node.eval) || nodes.some((node) => new RegExp(SCORE_PAIR).test(node.comment));
  if (!analysed) return;
  const verdicts = nodes.map(toolVerdicts);
  const worded = verdicts.some((found) => found.length);
  line.root.eval = null;
  nodes.forEach((node, index) => {
    node.eval = null;
    let words = node.comment;
    for (const { text, best } of verdicts[index]) {
      words = words.replace(text, ' ');
      const better = node.parent.children.find((child) => child !== node && child.san === best);
      if (better && wordless(better)) line.cut(better);
    }
    node.comment = tidy(words.replace(SCORE_PAIRS, ' '));
    const theirs = (nag) => !worded || verdicts[index].some(({ kind }) => (kind ? nag === NAGS[kind] : true));
    node.nags = node.nags.filter((nag) => !MARKS.has(nag) || !theirs(nag));
  });
}
