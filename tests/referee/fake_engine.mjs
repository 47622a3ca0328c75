#!/usr/bin/env node
// A stand-in UCI engine for the referee's own tests: it plays by a fixed preference (a mating
// move, then a capture, then taking back its previous move, then the first legal move), and
// can be told to commit one fault from its Nth go command on.
//
//   node fake_engine.mjs [FAULT [N]]
//
// The fault can also be set as a UCI option: "setoption name Fault value FAULT".
// FAULT: none, illegal (bestmove a1a1), suffix (a legal move with a stray promotion letter),
// ponder (an impossible ponder move), badpv (an impossible pv line), complain (an info string),
// slow (answers after its whole clock), crash (exits at go), hang (never answers), badexit
// (exits with status 1 on quit).
import { Chess } from 'chess.js';
import { createInterface } from 'node:readline';

let fault = process.argv[2] ?? 'none';
const faultFrom = Number(process.argv[3] ?? 1);
let goCount = 0;
let board = new Chess();
let previousOwn = null;
const say = (line) => process.stdout.write(line + '\n');

function setPosition(words) {
    let i = 0;
    if (words[0] === 'fen') {
        const end = words.indexOf('moves');
        board = new Chess(words.slice(1, end < 0 ? undefined : end).join(' '));
        i = end < 0 ? words.length : end;
    } else {
        board = new Chess();
        i = words[1] === 'moves' ? 1 : words.length;
    }
    const history = [];
    for (const text of words.slice(i + 1)) {
        history.push(text);
        board.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
    }
    // Our own previous move in this game, if any: two plies back.
    previousOwn = history.length >= 2 ? history[history.length - 2] : null;
}

function choose() {
    const moves = board.moves({ verbose: true });
    const back = previousOwn && previousOwn.slice(2, 4) + previousOwn.slice(0, 2);
    return (
        moves.find((m) => m.san.endsWith('#')) ??
        moves.find((m) => m.captured) ??
        moves.find((m) => m.lan === back) ??
        moves[0]
    ).lan;
}

function go(words) {
    goCount += 1;
    const active = goCount >= faultFrom ? fault : 'none';
    const clockWord = board.turn() === 'w' ? 'wtime' : 'btime';
    const remaining = Number(words[words.indexOf(clockWord) + 1]);
    const best = choose();
    board.move({ from: best.slice(0, 2), to: best.slice(2, 4), promotion: best[4] });
    const replies = board.moves({ verbose: true });
    board.undo();
    const ponder = replies.length ? ` ponder ${replies[0].lan}` : '';

    switch (active) {
        case 'illegal':
            return say('bestmove a1a1');
        case 'suffix':
            return say(`bestmove ${best.length === 4 ? best + 'q' : best.slice(0, 4)}`);
        case 'ponder':
            return say(`bestmove ${best} ponder ${best}`);
        case 'badpv':
            say(`info depth 1 time 0 nodes 1 score cp 0 pv ${best} ${best}`);
            return say(`bestmove ${best}`);
        case 'complain':
            say('info string something is wrong');
            break;
        case 'slow':
            return setTimeout(() => say(`bestmove ${best}`), remaining + 100);
        case 'crash':
            return process.exit(3);
        case 'hang':
            return;
    }
    say(`info depth 1 time 0 nodes 1 score cp 0 pv ${best}${ponder.replace(' ponder', '')}`);
    say(`bestmove ${best}${ponder}`);
}

createInterface({ input: process.stdin }).on('line', (line) => {
    const [command, ...words] = line.trim().split(/ +/);
    if (command === 'uci') {
        say('id name Fake');
        say('uciok');
    } else if (command === 'isready') say('readyok');
    else if (command === 'setoption' && words[1] === 'Fault' && words[2] === 'value') fault = words[3];
    else if (command === 'position') setPosition(words);
    else if (command === 'go') go(words);
    else if (command === 'quit') process.exit(fault === 'badexit' ? 1 : 0);
});
