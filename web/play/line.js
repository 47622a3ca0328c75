// The record of the game: the start position and a tree of moves. Each node holds what the page
// shows of its move, built once when the move is made: SAN, UCI, the FEN after it, whether it
// gives check, and how the rules end the game there. The first child of a node continues the
// main line; any other child begins a side line, so exploring never changes the game.
import { Chess } from 'chess.js';
import { positionKey, rulesEnd } from './rules.js';

function makeNode(parent, fields) {
  return { parent, children: [], ply: parent ? parent.ply + 1 : 0, comment: '', ...fields };
}

export class Line {
  // `fen` must be one that rules.readFen accepted.
  constructor(fen) {
    const chess = new Chess(fen);
    this.startFen = fen;
    this.root = makeNode(null, { fen: chess.fen(), san: '', uci: '', check: chess.inCheck() });
    this.root.end = rulesEnd(chess, 0);
  }

  // The node after `move` (a SAN string or { from, to, promotion }) from `parent`: the child
  // that already has it, or a new one, last among the children. Null when the move is illegal.
  play(parent, move) {
    const chess = new Chess(parent.fen);
    let made;
    try {
      made = chess.move(move);
    } catch {
      return null;
    }
    const existing = parent.children.find((child) => child.uci === made.lan);
    if (existing) return existing;
    const fen = chess.fen();
    const key = positionKey(fen);
    let repeated = 0;
    for (let node = parent; node; node = node.parent) if (positionKey(node.fen) === key) repeated++;
    const node = makeNode(parent, {
      san: made.san, uci: made.lan, from: made.from, to: made.to, color: made.color, fen, check: chess.inCheck(),
    });
    node.end = rulesEnd(chess, repeated);
    parent.children.push(node);
    return node;
  }

  // Removes `node` and everything after it.
  cut(node) {
    const siblings = node.parent.children;
    siblings.splice(siblings.indexOf(node), 1);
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
    return this.continuation(node).at(-1) ?? node;
  }

  // From the root's first move to `node`.
  pathTo(node) {
    const nodes = [];
    for (let at = node; at.parent; at = at.parent) nodes.unshift(at);
    return nodes;
  }

  isMainline(node) {
    for (let at = node; at.parent; at = at.parent) if (at.parent.children[0] !== at) return false;
    return true;
  }
}
