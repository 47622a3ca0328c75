// The positions the play page accepts are exactly those the engine accepts, normalised as the
// engine normalises them. The same table runs against the native engine when it is built.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { webRequire } from './browser.mjs';
import { readFen } from '../../web/chess/rules.js';

const { Chess } = webRequire('chess.js');
const ENGINE = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../build/release/quellark');

// `normal`: the position as the page keeps it; `problem`: why it is refused; `probe`: a move the
// dropped right or square would have allowed, which neither the page nor the engine may offer.
const CASES = [
  { fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', normal: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1' },
  { fen: '4k3/p7/8/8/8/8/P7/4K3 w K - 0 1', normal: '4k3/p7/8/8/8/8/P7/4K3 w - - 0 1', probe: 'e1g1' },
  { fen: 'r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1', normal: 'r3k2r/8/8/8/8/8/8/R4K1R w kq - 0 1', probe: 'f1h1' },
  { fen: 'r3k2r/8/8/8/8/8/8/R3K2R b qkQK - 3 20', normal: 'r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 3 20' },
  { fen: '4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1', normal: '4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1' },
  { fen: '4k3/8/8/2p1P3/8/8/8/4K3 w - d6 0 1', normal: '4k3/8/8/2p1P3/8/8/8/4K3 w - - 0 1', probe: 'e5d6' },
  { fen: '4k3/8/8/3pP3/8/8/8/4K3 w - d3 0 1', normal: '4k3/8/8/3pP3/8/8/8/4K3 w - - 0 1', probe: 'e5d6' },
  { fen: '4k3/8/8/8/8/8/8/4K2R w K -', normal: '4k3/8/8/8/8/8/8/4K2R w K - 0 1' },
  { fen: '4k3/8/8/8/8/8/8/44 w - - 0 1', problem: /White has 0 kings instead of one/ },
  { fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq', problem: /no field for the en-passant square/ },
  { fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR x KQkq - 0 1', problem: /side to move must be w or b/ },
  { fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP w KQkq - 0 1', problem: /8 ranks/ },
  { fen: 'rnbqkbnr/ppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1', problem: /rank 7 has 7 squares/ },
  { fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - 0 1', problem: /"X" on rank 1/ },
  { fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkK - 0 1', problem: /no castling field/ },
  { fen: 'rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq e9 0 1', problem: /no en-passant square/ },
  { fen: 'knnnnnnn/8/8/8/8/N7/NNNNNNNN/NNNNNNNK w - - 0 1', problem: /White has more than 16 pieces/ },
  { fen: '4k3/8/8/8/8/PPPPPPPP/P7/4K3 w - - 0 1', problem: /White has more than 8 pawns/ },
  { fen: 'qqq1k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1', problem: /Black has more promoted pieces than missing pawns/ },
  { fen: '4k3/8/8/8/8/8/8/P3K3 w - - 0 1', problem: /pawn stands on a1/ },
  { fen: '4kk2/8/8/8/8/8/8/4K3 w - - 0 1', problem: /Black has 2 kings/ },
  { fen: '4k2R/8/8/8/8/8/8/4K3 w - - 0 1', problem: /Black is in check but it is White's move/ },
];

test('the page accepts, normalises and refuses positions as the engine does', () => {
  for (const { fen, normal, problem, probe } of CASES) {
    const read = readFen(fen);
    if (problem) {
      assert.match(read.problem ?? '', problem, fen);
      continue;
    }
    assert.equal(read.fen, normal, fen);
    if (probe) {
      const moves = new Chess(read.fen).moves({ verbose: true }).map((move) => move.lan);
      assert.ok(!moves.includes(probe), `${probe} is not offered in ${read.fen}`);
    }
  }
});

// The engine says nothing to a position it accepts and `info string ...` to one it refuses; a
// probe move after a dropped right is an illegal move to it.
test('the native engine agrees with the table', { skip: !existsSync(ENGINE) && 'build/release/quellark is not built' }, () => {
  const commands = [];
  for (const { fen, normal, probe } of CASES) {
    commands.push('position startpos', `position fen ${fen}`, 'isready');
    if (normal) commands.push(`position fen ${normal}`, 'isready');
    if (probe) commands.push(`position fen ${fen} moves ${probe}`, 'isready');
  }
  const run = spawnSync(ENGINE, { input: commands.join('\n') + '\nquit\n', encoding: 'utf8', timeout: 60_000 });
  const answers = run.stdout.split('readyok\n').map((part) => part.split('\n').filter((line) => line.startsWith('info string')));
  for (const { fen, normal, problem, probe } of CASES) {
    assert.equal(answers.shift().length > 0, Boolean(problem), `the engine ${problem ? 'refuses' : 'accepts'} ${fen}`);
    if (normal) assert.deepEqual(answers.shift(), [], `the engine accepts the normal form ${normal}`);
    if (probe) assert.match(answers.shift()[0] ?? '', new RegExp(`illegal move ${probe}`), `${probe} after ${fen}`);
  }
});
