// The board: chessground, drawn from the shown node, and the promotion dialog. Every change of
// the shown position goes through draw(), which closes a pending promotion whose position is gone.
import { Chessground } from 'chessground';
import { boardDests, boardMove } from '../move-input.js';
import { Chess } from 'chess.js';

const BOARD_COLOR = { w: 'white', b: 'black' };

// `onMove(from, to, promotion)`: the person made a move on the board; `onCancel()`: a promotion
// was not chosen, and the board must be drawn again.
export function createBoard({ element, dialog, onMove, onCancel }) {
  let pending = null;  // { from, to, fen } while the dialog asks for the piece
  let shownFen = null;
  let drawn = '';      // what the board was last set to, so that a redraw sets it only on a change

  const ground = Chessground(element, {
    coordinates: true,
    autoCastle: true,
    animation: { enabled: true, duration: 150 },
    highlight: { lastMove: true, check: true },
    movable: { free: false, showDests: true, events: { after: moved } },
    // A move made during the engine's thought waits as a premove; a right click cancels it.
    premovable: { enabled: true, showDests: true },
    draggable: { showGhost: true },
  });

  function moved(from, to) {
    drawn = '';  // chessground moved the piece itself: the next draw puts the record's position back
    const piece = ground.state.pieces.get(to);
    if (piece?.role === 'pawn' && (to[1] === '8' || to[1] === '1')) return ask(from, to, piece.color);
    const move = boardMove(shownFen, from, to);
    onMove(move.from, move.to);
  }

  function ask(from, to, color) {
    pending = { from, to, fen: shownFen };
    for (const piece of dialog.querySelectorAll('piece')) {
      piece.classList.toggle('white', color === 'white');
      piece.classList.toggle('black', color === 'black');
    }
    dialog.hidden = false;
    document.body.dataset.promotion = 'open';
    dialog.querySelector('button').focus();
  }

  // Closes the dialog; `role` plays the move with that piece, none cancels it.
  function closePromotion(role) {
    const move = pending;
    if (!move) return;
    pending = null;
    dialog.hidden = true;
    delete document.body.dataset.promotion;
    if (role && move.fen === shownFen) onMove(move.from, move.to, role);
    else {
      drawn = '';
      onCancel();
    }
  }

  element.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    ground.cancelPremove();
  });

  dialog.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-role]');
    closePromotion(button?.dataset.role ?? null);
  });

  // `node`: the shown one; `movable`: whether the person may move in it now; `premover`: the
  // colour ('w', 'b') that may set a premove while the other side thinks, or null; `shapes`:
  // chessground's arrows and circles to draw on it.
  let drawnShapes = '[]';
  function draw({ node, orientation, movable, premover = null, shapes = [] }) {
    const shapesKey = JSON.stringify(shapes);
    if (shapesKey !== drawnShapes) {
      drawnShapes = shapesKey;
      ground.setAutoShapes(shapes);
    }
    if (pending && node.fen !== pending.fen) closePromotion(null);
    shownFen = node.fen;
    // chessground finds squares from the board's place when it last measured it; the page
    // around the board may have moved since (the top line grows once the engine runs).
    ground.state.dom.bounds.clear();
    const key = `${node.fen} ${node.uci} ${orientation} ${movable} ${premover} ${pending !== null}`;
    if (key === drawn) return;
    drawn = key;
    const turn = BOARD_COLOR[node.fen.split(' ')[1]];
    const canMove = movable && !pending;
    if (!canMove && !premover) ground.cancelPremove();
    ground.set({
      // While the dialog asks, the pawn stays where the person put it.
      ...(pending ? {} : { fen: node.fen.split(' ')[0] }),
      orientation,
      turnColor: turn,
      check: node.check ? turn : false,
      lastMove: node.uci ? [node.from, node.to] : undefined,
      movable: {
        color: canMove ? turn : premover ? BOARD_COLOR[premover] : undefined,
        dests: canMove ? boardDests(new Chess(node.fen)) : new Map(),
      },
    });
    // A premove is played as soon as it is the person's move, if it is legal then; else dropped.
    if (canMove) ground.playPremove();
  }

  return { draw, closePromotion, get promoting() { return pending !== null; } };
}
