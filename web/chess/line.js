// The record of the game: the start position and a tree of moves. Each node holds what the page
// shows of its move, built once when the move is made: SAN, UCI, the FEN after it, whether it
// gives check, and how the rules end the game there. The first child of a node continues the
// main line; any other child begins a side line, so exploring never changes the game.
// `version` counts every change of the record and of the game kept on it (a move, a take back,
// an outcome): it is the one sign that something drawn, stored or being thought about is stale.
import { Chess } from 'chess.js';
import { commented } from './comment.js';
import { positionKey, rulesEnd } from './rules.js';

// After this many plies with no capture or pawn move the fifty-move rule has ended the game, so
// repetitions are not looked for further back.
const FIFTY_MOVES = 100;

function makeNode(parent, fields) {
  // The comment's fields as comment.js reads and writes them.
  const comment = { comment: '', eval: null, clock: null, commands: [] };
  return { parent, children: [], ply: parent ? parent.ply + 1 : 0, ...comment, nags: [], ...fields };
}

const halfmoves = (fen) => Number(fen.split(' ')[4]) || 0;
export const fullmove = (node) => Number(node.fen.split(' ')[5]) || 1;

export class Line {
  // `fen` must be one that rules.readFen accepted.
  constructor(fen) {
    const chess = new Chess(fen);
    this.startFen = fen;
    this.root = makeNode(null, { fen: chess.fen(), san: '', uci: '', check: chess.inCheck(), repeats: 0 });
    this.root.end = rulesEnd(chess, 0);
    this.version = 0;
    this.onChange = () => {};  // told of each change, after it
  }

  touch() {
    this.version++;
    this.onChange();
  }

  // The node after `move` (a SAN string or { from, to, promotion }) from `parent`: the child
  // that already has it, or a new one, last among the children. Null when the move is illegal.
  // `chess`, when given, stands in `parent`'s position and is left in the new one (a reader
  // going along a line saves setting up each position again). `provisional` takes the new node
  // to have a legal move, which saves searching for one at every ply of a read; the caller then
  // settles each node it made, once it knows whether a move was played from it.
  play(parent, move, chess = new Chess(parent.fen), { provisional = false } = {}) {
    let made;
    try {
      made = chess.move(move);
    } catch {
      return null;
    }
    const existing = parent.children.find((child) => child.uci === made.lan);
    if (existing) return existing;
    const fen = made.after;
    const node = makeNode(parent, {
      san: made.san, uci: made.lan, from: made.from, to: made.to, color: made.color, fen, check: chess.inCheck(),
      repeats: earlierOccurrences(parent, fen),
    });
    node.end = rulesEnd(chess, node.repeats, provisional);
    parent.children.push(node);
    this.touch();
    return node;
  }

  // A node made provisionally that no move follows gets the search for a legal move it was
  // spared: it may be mate or stalemate.
  settle(node) {
    if (!node.children.length) node.end = rulesEnd(new Chess(node.fen), node.repeats);
  }

  // Removes `node` and everything after it.
  cut(node) {
    const siblings = node.parent.children;
    siblings.splice(siblings.indexOf(node), 1);
    this.touch();
  }

  mainline() {
    return this.continuation(this.root);
  }

  // The nodes after `node` along first children.
  continuation(node) {
    const nodes = [];
    for (let next = node.children[0]; next; next = next.children[0]) nodes.push(next);
    return nodes;
  }

  lastOf(node) {
    let at = node;
    while (at.children.length) at = at.children[0];
    return at;
  }

  // From the root's first move to `node`.
  pathTo(node) {
    const nodes = [];
    for (let at = node; at.parent; at = at.parent) nodes.push(at);
    return nodes.reverse();
  }

  // Whether `node` is still in the record (not cut, nor after a node that was).
  holds(node) {
    let at = node;
    for (; at.parent; at = at.parent) if (!at.parent.children.includes(at)) return false;
    return at === this.root;
  }

  isMainline(node) {
    for (let at = node; at.parent; at = at.parent) if (at.parent.children[0] !== at) return false;
    return true;
  }
}

// How often the position `fen` stood on the board before on the way to it, counted back to the
// last capture or pawn move (no position before one can come again): the nearest earlier
// occurrence knows its own count.
function earlierOccurrences(parent, fen) {
  const reach = halfmoves(fen);
  if (reach >= FIFTY_MOVES) return 0;
  const key = positionKey(fen);
  // Only positions with the same side to move can match: every second ply back.
  let at = parent.parent;
  for (let back = 2; at && back <= reach; back += 2, at = at.parent?.parent) {
    if (positionKey(at.fen) === key) return at.repeats + 1;
  }
  return 0;
}

// The moves after `start` in the order PGN writes them, each side line right after the move it
// is an alternative to, without recursion, so that no depth of nesting overflows the stack.
// Yields { open: depth } before a side line, { close: depth } after it, and for each move
// { node, depth, number, numbered }: its move number, and whether it is written with it (White's
// moves always; Black's at the start of a line and after a side line or a comment).
export function* walk(start) {
  const lines = [{ next: start.children[0], sides: [], side: 0, depth: 0, numbered: true }];
  while (lines.length) {
    const line = lines[lines.length - 1];
    if (line.side < line.sides.length) {
      const first = line.sides[line.side++];
      line.numbered = true;
      yield { open: line.depth + 1 };
      lines.push({ next: first, sides: [], side: 0, depth: line.depth + 1, numbered: true });
      continue;
    }
    const node = line.next;
    if (!node) {
      lines.pop();
      if (line.depth) yield { close: line.depth };
      continue;
    }
    yield { node, depth: line.depth, number: fullmove(node.parent), numbered: line.numbered || node.color === 'w' };
    line.numbered = commented(node);
    // A side line's first move has its alternatives written by the line around it.
    const parent = node.parent;
    line.sides = parent.children[0] === node ? parent.children : [];
    line.side = 1;
    line.next = node.children[0];
  }
}
