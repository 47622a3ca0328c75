#!/usr/bin/env node
// An xboard-protocol session through polyglot, the adapter that puts a UCI engine into the
// xboard/WinBoard world: it speaks xboard as that interface does, checks with chess.js that
// every "move" reply is legal, and ends with "quit".
//
//   node polyglot_session.mjs ENGINE
//
// Exit status: 0 when the session went through, 1 on any fault, 77 when polyglot is not installed.
import { Chess } from 'chess.js';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { UciEngine } from './uci_engine.mjs';
import { playCoordinate } from './referee.mjs';

const SKIP = 77;
const REPLY_MS = 10000;
// The first answer comes once polyglot and the engine behind it have started, which on a cold
// machine may take long; start-up is not what the session judges.
const FIRST_REPLY_MS = 60000;

function findPolyglot() {
    // Debian installs it among the games, which are not on every PATH.
    const dirs = [...(process.env.PATH ?? '').split(':').filter(Boolean), '/usr/games'];
    return dirs.map((d) => path.join(d, 'polyglot')).find((p) => existsSync(p)) ?? null;
}

class SessionFault extends Error {}

async function session(polyglot, engine, work) {
    const log = path.join(work, 'polyglot.log');
    const ini = path.join(work, 'quellark.ini');
    writeFileSync(
        ini,
        [
            '[PolyGlot]',
            `EngineDir = ${path.dirname(engine)}`,
            `EngineCommand = ${engine}`,
            'Log = true',
            `LogFile = ${log}`,
            'Book = false',
            '',
            '[Engine]',
            '',
        ].join('\n'),
    );
    const adapter = new UciEngine(`${polyglot} ${ini}`, 'polyglot', work); // it opens a log in its directory first
    const complaint = (line) => /^(Illegal move|Error|tellusererror)/.test(line.text);
    const wait = async (accept, timeoutMs = REPLY_MS) => {
        const line = await adapter.waitFor((l) => complaint(l) || accept(l), performance.now() + timeoutMs);
        if (complaint(line)) throw new SessionFault(`polyglot says: ${line.text}`);
        return line;
    };
    // As xboard does, the clocks (in centiseconds) are told before each move sent and before "go".
    let clock = 300;
    const tellClocks = () => {
        adapter.send(`time ${clock}`);
        adapter.send(`otim ${clock}`);
    };

    // The engine's move: checked against the game, then played on it.
    const engineMove = async (board) => {
        const line = await wait((l) => l.text.startsWith('move '));
        const text = line.text.slice(5).trim();
        if (!playCoordinate(board, text)) throw new SessionFault(`illegal reply "${line.text}" in ${board.fen()}`);
        console.log(`engine: ${text}`);
        clock -= 10;
    };
    // Our move: the first of the wanted moves that is legal, else the first legal move.
    const ourMove = (board, wanted) => {
        const text = wanted.find((w) => playCoordinate(board, w) && (board.undo(), true)) ?? board.moves({ verbose: true })[0].lan;
        playCoordinate(board, text);
        tellClocks();
        adapter.send(`usermove ${text}`);
        console.log(`us: ${text}`);
    };

    let failure = null;
    try {
        adapter.start();
        adapter.send('xboard');
        adapter.send('protover 2');
        await wait((l) => /^feature .*done=1/.test(l.text), FIRST_REPLY_MS);
        adapter.send('accepted usermove');
        adapter.send('easy');
        adapter.send('level 40 0:03 0');

        // Game 1: we play white, the engine answers.
        adapter.send('new');
        let board = new Chess();
        for (const wanted of [['e2e4'], ['g1f3'], ['f1c4', 'f1b5'], ['e1g1'], ['d2d4'], ['b1c3']]) {
            ourMove(board, wanted);
            if (board.isGameOver()) break;
            await engineMove(board);
        }

        // Game 2: the engine has white and moves first on "go".
        adapter.send('new');
        board = new Chess();
        tellClocks();
        adapter.send('go');
        for (const wanted of [['c7c5', 'e7e5'], ['b8c6'], ['g8f6']]) {
            await engineMove(board);
            ourMove(board, wanted);
        }
        await engineMove(board);

        // The adapter is still in step: a ping is answered after everything sent before it.
        adapter.send('force');
        adapter.send('ping 7');
        await wait((l) => l.text === 'pong 7');
    } catch (error) {
        failure = error;
    }
    const exit = await adapter.quit(REPLY_MS);
    if (failure) throw failure;
    const logText = existsSync(log) ? readFileSync(log, 'latin1') : '';
    const childExit = /Child exited with status (\d+)/.exec(logText);
    if (exit.code !== 0) throw new SessionFault(`polyglot ended with ${exit.signal ?? `status ${exit.code}`}`);
    if (!childExit || childExit[1] !== '0')
        throw new SessionFault(`the engine's exit as polyglot logged it: ${childExit ? childExit[0] : 'not logged'}`);
}

async function main() {
    const engine = process.argv[2];
    if (!engine) {
        console.error('usage: node polyglot_session.mjs ENGINE');
        return 2;
    }
    const polyglot = findPolyglot();
    if (!polyglot) {
        console.log('polyglot is not installed: skipped');
        return SKIP;
    }
    const work = mkdtempSync(path.join(tmpdir(), 'polyglot-'));
    try {
        await session(polyglot, path.resolve(engine), work);
    } catch (error) {
        console.log(`FAILED: ${error.message}`);
        const log = path.join(work, 'polyglot.log');
        if (existsSync(log)) console.log(readFileSync(log, 'latin1').split('\n').slice(-40).join('\n'));
        return 1;
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
    console.log('PASSED: every move reply was legal and both processes exited cleanly');
    return 0;
}

main().then((code) => {
    process.exitCode = code;
});
