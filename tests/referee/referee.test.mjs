// The referee's own tests: it must end games by the rules and catch every fault of an engine,
// shown with a stand-in engine that commits one fault at a time.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { Chess } from 'chess.js';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const fake = (...args) => ['node', path.join(here, 'fake_engine.mjs'), ...args].join(' ');
const scratch = mkdtempSync(path.join(tmpdir(), 'referee-test-'));
after(() => rmSync(scratch, { recursive: true, force: true }));

function referee(args) {
    const json = path.join(scratch, `summary-${Math.random().toString(36).slice(2)}.json`);
    const run = spawnSync('node', [path.join(here, 'referee.mjs'), '--json', json, ...args], { encoding: 'utf8', timeout: 180000 });
    assert.equal(run.error, undefined);
    const summary = run.status === 2 ? null : JSON.parse(readFileSync(json, 'utf8'));
    return { status: run.status, output: run.stdout + run.stderr, summary };
}

test('games end by the rules, scored for the right side, and are written as readable PGN', () => {
    const pgn = path.join(scratch, 'endings.pgn');
    const { status, summary, output } = referee([
        '--games', '12', '--tc', '1000+10', '--openings', path.join(here, 'fixtures', 'endings.txt'), '--pgn', pgn, fake(),
    ]);
    assert.equal(status, 0, output);
    const expected = [
        ['1-0', 'checkmate'],
        ['0-1', 'checkmate'],
        ['1/2-1/2', 'stalemate'],
        ['1/2-1/2', 'insufficient material'],
        ['1/2-1/2', 'fifty-move rule'],
        ['1/2-1/2', 'threefold repetition'],
    ];
    const seen = summary.records.map((r) => [r.result, r.reason]);
    assert.deepEqual(seen, expected.flatMap((e) => [e, e]));
    // Engine 1 has white in odd rounds: of the four mates it gives two and takes two.
    assert.deepEqual(summary.engine1, { wins: 2, draws: 8, losses: 2 });

    const games = readFileSync(pgn, 'utf8').trim().split(/\n\n(?=\[Event )/);
    assert.equal(games.length, 12);
    games.forEach((text, i) => {
        const board = new Chess();
        board.loadPgn(text);
        assert.equal(board.getHeaders().Result, summary.records[i].result);
        assert.equal(board.history().length, summary.records[i].plies);
    });
});

test('a game that reaches the ply cap is adjudicated a draw', () => {
    const { status, summary, output } = referee([
        '--games', '2', '--max-plies', '4', '--openings', path.join(here, 'fixtures', 'open_game.txt'), fake(),
    ]);
    assert.equal(status, 0, output);
    assert.deepEqual(summary.records.map((r) => [r.result, r.plies]), [['1/2-1/2', 4], ['1/2-1/2', 4]]);
    assert.equal(summary.longestLine.moves, 5);
});

const faults = [
    // fault, summary counter, fails without --strict
    ['illegal', 'illegalMoves', true],
    ['suffix', 'illegalMoves', true],
    ['ponder', 'illegalPonders', true],
    ['slow', 'timeLosses', true],
    ['crash', 'crashes', true],
    ['hang', 'hangs', true],
    ['badexit', 'badExits', true],
    ['badpv', 'illegalPv', false],
];

for (const [fault, counter, failsAlways] of faults) {
    test(`the fault "${fault}" is counted and fails the run`, () => {
        const args = ['--games', '2', '--tc', '500+10', '--margin', '300', '--max-plies', '10',
            '--openings', path.join(here, 'fixtures', 'open_game.txt'), '--engine2', fake(fault, '2'), fake()];
        const strict = referee(['--strict', ...args]);
        assert.equal(strict.status, 1, strict.output);
        assert.ok(strict.summary[counter] >= 1, `${counter} is ${strict.summary[counter]}\n${strict.output}`);
        assert.equal(strict.summary.games, 2, strict.output);
        if (!failsAlways) assert.equal(referee(args).status, 0);
    });
}

test('an info string fails a strict run only', () => {
    const args = ['--games', '2', '--max-plies', '6', '--openings', path.join(here, 'fixtures', 'open_game.txt'),
        '--engine2', fake('complain', '1'), fake()];
    const strict = referee(['--strict', ...args]);
    assert.equal(strict.status, 1, strict.output);
    assert.ok(strict.summary.complaints.length >= 1);
    assert.equal(referee(args).status, 0);
});

test('engine options reach their own engine only', () => {
    const args = ['--games', '2', '--max-plies', '6', '--openings', path.join(here, 'fixtures', 'open_game.txt')];
    const second = referee([...args, '--option2', 'Fault=illegal', fake()]);
    assert.equal(second.status, 1, second.output);
    assert.equal(second.summary.illegalMoves, 2);
    assert.deepEqual(second.summary.engine1, { wins: 2, draws: 0, losses: 0 }, 'engine2 loses as black and as white');
    const first = referee([...args, '--option1', 'Fault = none', '--option2', 'Fault=none', fake('illegal')]);
    assert.equal(first.status, 0, first.output);
    assert.equal(referee([...args, '--option1', 'Fault', fake()]).status, 2);
});

test('an engine that cannot be started counts as a crash', () => {
    const { status, summary } = referee(['--games', '2', path.join(scratch, 'no-such-engine')]);
    assert.equal(status, 1);
    assert.ok(summary.crashes >= 1);
    assert.equal(summary.games, 0);
});

test('parallel lanes give the same results as one lane', () => {
    const args = ['--games', '12', '--tc', '1000+10', '--openings', path.join(here, 'fixtures', 'endings.txt'), fake()];
    const one = referee(args);
    const three = referee(['--concurrency', '3', ...args]);
    assert.equal(three.status, 0, three.output);
    const strip = (s) => s.records.map(({ round, result, reason, plies }) => [round, result, reason, plies]);
    assert.deepEqual(strip(three.summary), strip(one.summary));
});
