#!/usr/bin/env node
// Plays games between two UCI engines as a chess interface does, with real clocks, and judges
// every move with chess.js rather than with the engines' own rules.
//
//   node referee.mjs [options] ENGINE          both sides run ENGINE
//   node referee.mjs --engine2 OTHER ENGINE    ENGINE against OTHER
//
// Exit status: 0 when no move was illegal, no clock fell below zero and no engine crashed, hung
// or failed to exit cleanly on "quit"; 1 otherwise; 2 on bad usage.
import { Chess, DEFAULT_POSITION } from 'chess.js';
import { parseArgs } from 'node:util';
import { readFileSync, writeFileSync, openSync, writeSync, closeSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import path from 'node:path';
import { Worker, isMainThread, parentPort, workerData } from 'node:worker_threads';
import { UciEngine, EngineFailure } from './uci_engine.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const usage = `usage: node referee.mjs [options] ENGINE
  --engine2 CMD       opponent command (default: ENGINE again)
  --option1 NAME=VAL  a UCI option for ENGINE, sent after uciok (repeatable)
  --option2 NAME=VAL  the same for the opponent
  --games N           games to play (default 10)
  --tc BASE+INC       clock per side in milliseconds (default 2000+50)
  --openings FILE     start positions (default openings.txt beside this script)
  --pgn FILE          write the games as PGN
  --json FILE         write the summary as JSON
  --max-plies N       adjudicate a draw after N plies of play (default 400)
  --concurrency N     games played at the same time (default 1)
  --margin MS         slack past the remaining time before an engine counts as hung (default 5000)
  --require-line N    fail unless some position line carried at least N moves
  --strict            also fail on "info string" complaints and on illegal pv lines`;

// ---------------------------------------------------------------------------------------------
// Openings: one per line, "fen <FEN>" or "moves <coordinate moves from the start position>",
// optionally followed by "; name". Blank lines and lines starting with # are skipped.

export function loadOpenings(file) {
    const openings = [];
    readFileSync(file, 'utf8').split('\n').forEach((raw, index) => {
        const line = raw.trim();
        if (!line || line.startsWith('#')) return;
        const [body, name = ''] = line.split(';').map((s) => s.trim());
        const where = `${file}:${index + 1}`;
        const [kind, ...rest] = body.split(/\s+/);
        let opening;
        if (kind === 'fen') opening = { fen: rest.join(' '), moves: [] };
        else if (kind === 'moves') opening = { fen: null, moves: rest };
        else throw new Error(`${where}: expected "fen" or "moves"`);
        opening.name = name || body.slice(0, 40);
        const board = new Chess(opening.fen ?? DEFAULT_POSITION);
        for (const text of opening.moves)
            if (!playCoordinate(board, text)) throw new Error(`${where}: illegal move ${text}`);
        if (board.isGameOver()) throw new Error(`${where}: the game is already over`);
        openings.push(opening);
    });
    if (openings.length === 0) throw new Error(`${file}: no openings`);
    return openings;
}

// ---------------------------------------------------------------------------------------------
// Move judging

const COORDINATE = /^[a-h][1-8][a-h][1-8][nbrq]?$/;

// Plays the move that the coordinate text names exactly (a promotion needs its letter, any other
// move must have none) and returns it, or returns null and leaves the board as it was. Listing
// the legal moves verbosely costs milliseconds per position; one trial move costs a fraction.
export function playCoordinate(board, text) {
    if (typeof text !== 'string' || !COORDINATE.test(text)) return null;
    let move;
    try {
        move = board.move({ from: text.slice(0, 2), to: text.slice(2, 4), promotion: text[4] });
    } catch {
        return null;
    }
    if (move.lan === text) return move;
    board.undo();
    return null;
}

// True when every move of the line is legal in turn from the board's position.
function legalLine(board, line) {
    const copy = new Chess(board.fen());
    return line.every((text) => playCoordinate(copy, text));
}

// ---------------------------------------------------------------------------------------------
// One game

function gameOverReason(board) {
    if (board.isCheckmate()) return { result: board.turn() === 'w' ? '0-1' : '1-0', reason: 'checkmate' };
    if (board.isStalemate()) return { result: '1/2-1/2', reason: 'stalemate' };
    if (board.isInsufficientMaterial()) return { result: '1/2-1/2', reason: 'insufficient material' };
    if (board.isThreefoldRepetition()) return { result: '1/2-1/2', reason: 'threefold repetition' };
    if (board.isDrawByFiftyMoves()) return { result: '1/2-1/2', reason: 'fifty-move rule' };
    return null;
}

const colourName = { w: 'White', b: 'Black' };
const loss = (side) => (side === 'w' ? '0-1' : '1-0');

// The remaining time as a go command states it: whole milliseconds, and never 0, which many
// engines read as "no clock given" and would then search without any limit.
const clockWord = (ms) => Math.max(1, Math.floor(ms));

async function playGame(game, white, black, options, stats) {
    const { opening } = game;
    const board = new Chess(opening.fen ?? DEFAULT_POSITION);
    for (const text of opening.moves) playCoordinate(board, text);
    const bookPlies = opening.moves.length;
    const base = opening.fen ? `position fen ${opening.fen}` : 'position startpos';
    const sent = [...opening.moves];
    const clock = { w: options.base, b: options.base };
    const engineOf = { w: white, b: black };
    const record = { round: game.index + 1, opening: opening.name, white: white.name, black: black.name, failed: [] };

    for (const engine of [white, black]) await engine.newGame(options.handshakeMs);

    let end = null;
    while (!end) {
        end = gameOverReason(board);
        if (end) break;
        if (sent.length - bookPlies >= options.maxPlies) {
            end = { result: '1/2-1/2', reason: `adjudicated draw after ${options.maxPlies} plies` };
            break;
        }
        const side = board.turn();
        const engine = engineOf[side];
        const positionLine = sent.length ? `${base} moves ${sent.join(' ')}` : base;
        if (sent.length > stats.longestLine.moves)
            stats.longestLine = { moves: sent.length, characters: positionLine.length };
        const goLine = `go wtime ${clockWord(clock.w)} btime ${clockWord(clock.b)} winc ${options.inc} binc ${options.inc}`;

        let reply;
        try {
            reply = await engine.think(positionLine, goLine, clock[side] + options.margin);
        } catch (error) {
            if (!(error instanceof EngineFailure)) throw error;
            const counter = error.kind === 'hang' ? 'hangs' : 'crashes';
            stats[counter] += 1;
            record.failed.push(engine);
            stats.problems.push(`game ${record.round}: ${error.message} (after ${positionLine.slice(0, 120)}...)`);
            end = { result: loss(side), reason: `${colourName[side]} ${error.kind === 'hang' ? 'hung' : 'crashed'}`, termination: 'rules infraction' };
            break;
        }

        clock[side] -= reply.elapsed;
        stats.slowestMove = Math.max(stats.slowestMove, reply.elapsed);
        if (clock[side] < 0) {
            stats.timeLosses += 1;
            stats.problems.push(`game ${record.round}: ${colourName[side]} lost on time, ${(-clock[side]).toFixed(1)} ms over after ${reply.elapsed.toFixed(1)} ms`);
            end = { result: loss(side), reason: `${colourName[side]} loses on time`, termination: 'time forfeit' };
            break;
        }
        stats.lowestClock = Math.min(stats.lowestClock, clock[side]);

        const pvLegal = !reply.pv || reply.pv.length === 0 || legalLine(board, reply.pv);
        if (!playCoordinate(board, reply.bestmove)) {
            stats.illegalMoves += 1;
            stats.problems.push(`game ${record.round}: illegal "${reply.text}" in ${board.fen()}`);
            end = { result: loss(side), reason: `${colourName[side]} played the illegal move ${reply.bestmove}`, termination: 'rules infraction' };
            break;
        }
        if (!pvLegal) {
            stats.illegalPv += 1;
            stats.problems.push(`game ${record.round}: illegal pv "${reply.pv.join(' ')}" in ${board.fen()}`);
        }
        sent.push(reply.bestmove);
        clock[side] += options.inc;
        if (reply.ponder !== undefined) {
            if (playCoordinate(board, reply.ponder)) board.undo();
            else {
                stats.illegalPonders += 1;
                stats.problems.push(`game ${record.round}: illegal ponder move in "${reply.text}", position ${board.fen()}`);
            }
        }
    }

    record.result = end.result;
    record.reason = end.reason;
    record.plies = sent.length - bookPlies;
    record.pgn = writePgn(board, record, end, options, bookPlies);
    return record;
}

function writePgn(board, record, end, options, bookPlies) {
    const today = new Date().toISOString().slice(0, 10).replaceAll('-', '.');
    const headers = {
        Event: 'Quellark referee games',
        Site: 'local',
        Date: today,
        Round: String(record.round),
        White: record.white,
        Black: record.black,
        Result: end.result,
        TimeControl: `${options.base / 1000}+${options.inc / 1000}`,
        Termination: end.termination ?? (end.reason.startsWith('adjudicated') ? 'adjudication' : 'normal'),
        PlyCount: String(board.history().length),
        Opening: record.opening,
    };
    for (const [key, value] of Object.entries(headers)) board.setHeader(key, value);
    if (bookPlies > 0) board.setHeader('Annotator', `first ${bookPlies} plies from the opening list`);
    if (board.history().length > 0) board.setComment(end.reason);
    // chess.js's own line wrapping can glue a move to the next move number ("Bf249."), so the
    // movetext comes unwrapped and is wrapped here.
    const text = board.pgn();
    const split = text.indexOf('\n\n');
    let movetext = text.slice(split + 2);
    if (board.history().length === 0) movetext = `{${end.reason}} ${movetext}`;
    return `${text.slice(0, split)}\n\n${wrap(movetext, 79)}\n\n`;
}

function wrap(text, width) {
    const lines = [];
    let line = '';
    for (const word of text.split(' ').filter(Boolean)) {
        if (line && line.length + 1 + word.length > width) {
            lines.push(line);
            line = word;
        } else line = line ? `${line} ${word}` : word;
    }
    if (line) lines.push(line);
    return lines.join('\n');
}

// ---------------------------------------------------------------------------------------------
// The match. Games are shared out to lanes, each with its own two engine processes. With more
// than one lane every lane runs in a worker thread of its own: arrival times are taken in the
// lane's event loop, which judging another game's moves must not hold up.

function newStats(base) {
    return {
        games: 0,
        engine1: { wins: 0, draws: 0, losses: 0 },
        white: { wins: 0, draws: 0, losses: 0 },
        reasons: {},
        illegalMoves: 0,
        illegalPonders: 0,
        illegalPv: 0,
        timeLosses: 0,
        crashes: 0,
        hangs: 0,
        badExits: 0,
        complaints: [],
        longestLine: { moves: 0, characters: 0 },
        longestGame: 0,
        lowestClock: base,
        slowestMove: 0,
        problems: [],
        records: [],
    };
}

function mergeStats(into, from) {
    for (const [key, value] of Object.entries(from)) {
        if (typeof value === 'number') {
            if (key === 'lowestClock') into[key] = Math.min(into[key], value);
            else if (key === 'slowestMove' || key === 'longestGame') into[key] = Math.max(into[key], value);
            else into[key] += value;
        } else if (Array.isArray(value)) into[key].push(...value);
        else if (key === 'longestLine') {
            if (value.moves > into.longestLine.moves) into.longestLine = value;
        } else for (const [k, v] of Object.entries(value)) into[key][k] = (into[key][k] ?? 0) + v;
    }
    return into;
}

async function startEngine(command, label, options, engineOptions) {
    const engine = new UciEngine(command, label);
    engine.start();
    await engine.handshake(options.startMs, engineOptions);
    return engine;
}

// Plays `games` in turn on one pair of engines, handing each finished game to `onRecord`.
async function runLane(options, lane, games, onRecord) {
    const stats = newStats(options.base);
    const labels = [`engine1#${lane}`, `engine2#${lane}`];
    const commands = [options.engine1, options.engine2];
    const engineOptions = [options.options1, options.options2];
    const engines = [null, null];

    const drop = async (i) => {
        await engines[i].kill();
        stats.complaints.push(...engines[i].infoStrings.map((s) => `${labels[i]}: ${s}`));
        engines[i] = null;
    };

    try {
        for (const game of games) {
            for (let i = 0; i < 2; i++) {
                if (engines[i]) continue;
                try {
                    engines[i] = await startEngine(commands[i], labels[i], options, engineOptions[i]);
                } catch (error) {
                    if (!(error instanceof EngineFailure)) throw error;
                    stats.crashes += 1;
                    stats.problems.push(`${labels[i]} failed to start: ${error.message}`);
                    return stats;
                }
            }
            const [white, black] = game.engine1White ? engines : [engines[1], engines[0]];
            let record;
            try {
                record = await playGame(game, white, black, options, stats);
            } catch (error) {
                if (!(error instanceof EngineFailure)) throw error;
                // Only the readiness check before the first move gets here.
                stats[error.kind === 'hang' ? 'hangs' : 'crashes'] += 1;
                stats.problems.push(`game ${game.index + 1}: ${error.message} before the first move`);
                for (let i = 0; i < 2; i++) await drop(i);
                continue;
            }
            for (const failed of record.failed) await drop(engines.indexOf(failed));
            delete record.failed;
            tally(stats, record, game.engine1White);
            const { pgn, ...summary } = record;
            stats.records.push(summary);
            onRecord(record);
        }
    } finally {
        for (let i = 0; i < 2; i++) {
            const engine = engines[i];
            if (!engine) continue;
            const info = await engine.quit(options.handshakeMs);
            if (info.code !== 0) {
                stats.badExits += 1;
                const how = info.hung ? 'still running, killed' : info.signal ? `killed by ${info.signal}` : `exit status ${info.code}`;
                stats.problems.push(`${labels[i]}: on quit ${how}`);
            }
            stats.complaints.push(...engine.infoStrings.map((s) => `${labels[i]}: ${s}`));
        }
    }
    return stats;
}

async function runMatch(options) {
    const games = Array.from({ length: options.games }, (_, index) => ({
        index,
        opening: options.openings[Math.floor(index / 2) % options.openings.length],
        engine1White: index % 2 === 0,
    }));
    const pgnFile = options.pgn ? openSync(options.pgn, 'w') : null;
    const finished = new Map();
    let nextToWrite = 0;
    const onRecord = (record) => {
        finished.set(record.round - 1, record);
        if (options.verbose)
            console.log(`game ${record.round}: ${record.result} ${record.reason} (${record.plies} plies, ${record.opening})`);
        for (; finished.has(nextToWrite); nextToWrite++) {
            if (pgnFile !== null) writeSync(pgnFile, finished.get(nextToWrite).pgn);
            finished.delete(nextToWrite);
        }
    };

    const lanes = Math.max(1, Math.min(options.concurrency, options.games));
    let stats;
    if (lanes === 1) stats = await runLane(options, 1, games, onRecord);
    else {
        // Game i goes to lane i mod lanes: a colour pair shares its opening, not its lane.
        const results = await Promise.all(
            Array.from({ length: lanes }, (_, lane) => runWorker(options, lane + 1, games.filter((g) => g.index % lanes === lane), onRecord)),
        );
        stats = results.reduce(mergeStats, newStats(options.base));
    }
    // A lane that stopped early leaves gaps; the games after a gap are written all the same.
    for (const key of [...finished.keys()].sort((x, y) => x - y))
        if (pgnFile !== null) writeSync(pgnFile, finished.get(key).pgn);
    if (pgnFile !== null) closeSync(pgnFile);
    return stats;
}

function runWorker(options, lane, games, onRecord) {
    return new Promise((resolve, reject) => {
        const worker = new Worker(fileURLToPath(import.meta.url), { workerData: { options, lane, games } });
        let stats = null;
        worker.on('message', (message) => {
            if (message.record) onRecord(message.record);
            if (message.stats) stats = message.stats;
        });
        worker.on('error', reject);
        worker.on('exit', (code) => (stats ? resolve(stats) : reject(new Error(`lane ${lane} ended with status ${code}`))));
    });
}

function tally(stats, record, engine1White) {
    stats.games += 1;
    stats.longestGame = Math.max(stats.longestGame, record.plies);
    stats.reasons[record.reason.replace(/^(White|Black) /, '')] = (stats.reasons[record.reason.replace(/^(White|Black) /, '')] ?? 0) + 1;
    const whiteScore = record.result === '1-0' ? 'wins' : record.result === '0-1' ? 'losses' : 'draws';
    stats.white[whiteScore] += 1;
    const flip = { wins: 'losses', losses: 'wins', draws: 'draws' };
    stats.engine1[engine1White ? whiteScore : flip[whiteScore]] += 1;
}

function failures(stats, options) {
    const list = [];
    if (stats.illegalMoves) list.push('illegal moves');
    if (stats.illegalPonders) list.push('illegal ponder moves');
    if (stats.timeLosses) list.push('time losses');
    if (stats.crashes || stats.hangs || stats.badExits) list.push('crashes, hangs or bad exits');
    if (stats.games < options.games) list.push(`only ${stats.games} of ${options.games} games played`);
    if (options.requireLine && stats.longestLine.moves < options.requireLine)
        list.push(`longest position line ${stats.longestLine.moves} moves, below ${options.requireLine}`);
    if (options.strict && stats.illegalPv) list.push('illegal pv lines');
    if (options.strict && stats.complaints.length) list.push('engine complaints');
    return list;
}

function printSummary(stats, options, failed) {
    const e = stats.engine1;
    const w = stats.white;
    const out = [
        `games: ${stats.games} of ${options.games} at ${options.base}+${options.inc} ms, concurrency ${options.concurrency}`,
        `engine1 (W/D/L): ${e.wins}/${e.draws}/${e.losses}   white (W/D/L): ${w.wins}/${w.draws}/${w.losses}`,
        `endings: ${Object.entries(stats.reasons).map(([k, v]) => `${k} ${v}`).join(', ') || 'none'}`,
        `illegal moves: ${stats.illegalMoves}`,
        `illegal ponder moves: ${stats.illegalPonders}`,
        `illegal pv lines: ${stats.illegalPv}`,
        `time losses: ${stats.timeLosses}`,
        `crashes: ${stats.crashes}, hangs: ${stats.hangs}, bad exits: ${stats.badExits}`,
        `engine complaints: ${stats.complaints.length}`,
        `longest move line sent: ${stats.longestLine.moves} moves (${stats.longestLine.characters} characters)`,
        `longest game: ${stats.longestGame} plies`,
        `lowest clock after a move: ${stats.lowestClock.toFixed(1)} ms, slowest move: ${stats.slowestMove.toFixed(1)} ms`,
    ];
    for (const p of stats.problems.slice(0, 50)) out.push(`problem: ${p}`);
    for (const c of stats.complaints.slice(0, 20)) out.push(`complaint: ${c}`);
    out.push(failed.length ? `FAILED: ${failed.join(', ')}` : 'PASSED');
    console.log(out.join('\n'));
}

function parseOptions(argv) {
    const { values, positionals } = parseArgs({
        args: argv,
        allowPositionals: true,
        options: {
            engine2: { type: 'string' },
            option1: { type: 'string', multiple: true, default: [] },
            option2: { type: 'string', multiple: true, default: [] },
            games: { type: 'string', default: '10' },
            tc: { type: 'string', default: '2000+50' },
            openings: { type: 'string', default: path.join(here, 'openings.txt') },
            pgn: { type: 'string' },
            json: { type: 'string' },
            'max-plies': { type: 'string', default: '400' },
            concurrency: { type: 'string', default: '1' },
            margin: { type: 'string', default: '5000' },
            'require-line': { type: 'string', default: '0' },
            strict: { type: 'boolean', default: false },
            verbose: { type: 'boolean', default: false },
            help: { type: 'boolean', default: false },
        },
    });
    if (values.help || positionals.length !== 1) throw new Error(usage);
    const tc = /^(\d+)\+(\d+)$/.exec(values.tc);
    if (!tc) throw new Error(`--tc wants BASE+INC in milliseconds, got ${values.tc}`);
    const number = (name) => {
        const n = Number(values[name]);
        if (!Number.isInteger(n) || n < 0) throw new Error(`--${name} wants a whole number, got ${values[name]}`);
        return n;
    };
    const engineOptions = (name) => values[name].map((text) => {
        const match = /^([^=]+)=(.*)$/.exec(text);
        if (!match) throw new Error(`--${name} wants NAME=VALUE, got ${text}`);
        return [match[1].trim(), match[2].trim()];
    });
    const options = {
        engine1: positionals[0],
        options1: engineOptions('option1'),
        options2: engineOptions('option2'),
        engine2: values.engine2 ?? positionals[0],
        games: number('games'),
        base: Number(tc[1]),
        inc: Number(tc[2]),
        openings: loadOpenings(values.openings),
        pgn: values.pgn,
        json: values.json,
        maxPlies: number('max-plies'),
        concurrency: Math.max(1, number('concurrency')),
        margin: number('margin'),
        requireLine: number('require-line'),
        strict: values.strict,
        verbose: values.verbose,
        // A fresh engine's first answer may take long on a cold machine, and start-up is not what
        // the referee judges; every later answer is due within handshakeMs.
        startMs: 60000,
        handshakeMs: 10000,
    };
    if (options.base === 0) throw new Error('--tc needs a base time above 0');
    return options;
}

async function main() {
    let options;
    try {
        options = parseOptions(process.argv.slice(2));
    } catch (error) {
        console.error(error.message);
        return 2;
    }
    const stats = await runMatch(options);
    const failed = failures(stats, options);
    printSummary(stats, options, failed);
    stats.records.sort((a, b) => a.round - b.round);
    if (options.json) writeFileSync(options.json, JSON.stringify({ ...stats, failed }, null, 2) + '\n');
    return failed.length ? 1 : 0;
}

if (!isMainThread) {
    const { options, lane, games } = workerData;
    runLane(options, lane, games, (record) => parentPort.postMessage({ record })).then((stats) =>
        parentPort.postMessage({ stats }),
    );
} else if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    main().then((code) => {
        process.exitCode = code;
    });
}
