// One engine child process spoken to over UCI, the way a chess interface does it.
import { spawn } from 'node:child_process';
import { performance } from 'node:perf_hooks';

export class EngineFailure extends Error {
    constructor(kind, message) {
        super(message);
        this.kind = kind; // 'crash' | 'hang' | 'protocol'
    }
}

// Splits a command such as "./engine --flag" into program and arguments (no quoting needed here).
export function splitCommand(command) {
    const words = command.trim().split(/\s+/);
    return { program: words[0], args: words.slice(1) };
}

export class UciEngine {
    constructor(command, label, cwd = undefined) {
        this.command = command;
        this.label = label;
        this.cwd = cwd;
        this.name = label;
        this.author = '';
        this.lines = [];        // lines not yet taken by a waiter
        this.waiter = null;
        this.exitInfo = null;
        this.stderr = '';
        this.partial = '';
        this.infoStrings = [];
    }

    start() {
        const { program, args } = splitCommand(this.command);
        this.child = spawn(program, args, { stdio: ['pipe', 'pipe', 'pipe'], cwd: this.cwd });
        // 'exit' is not emitted when the program cannot be started at all; 'error' is.
        this.exited = new Promise((resolve) => {
            const ended = (info) => {
                if (this.exitInfo) return;
                this.exitInfo = info;
                this.wake();
                resolve(info);
            };
            this.child.on('exit', (code, signal) => ended({ code, signal }));
            this.child.on('error', (error) => ended({ code: null, signal: null, error: error.message }));
        });
        // A write to an engine that has died must not bring the referee down; the exit is reported.
        this.child.stdin.on('error', () => {});
        this.child.stdout.setEncoding('latin1');
        this.child.stdout.on('data', (chunk) => {
            // The arrival time is taken before anything else, so that the referee's own work is
            // not billed to the engine's clock.
            const at = performance.now();
            const parts = (this.partial + chunk).split('\n');
            this.partial = parts.pop();
            for (const raw of parts) this.lines.push({ text: raw.replace(/\r$/, ''), at });
            this.wake();
        });
        this.child.stderr.setEncoding('latin1');
        this.child.stderr.on('data', (chunk) => {
            if (this.stderr.length < 65536) this.stderr += chunk;
        });
    }

    wake() {
        if (this.waiter) this.waiter();
    }

    send(line) {
        if (this.exitInfo) throw this.deathError();
        this.child.stdin.write(line + '\n');
    }

    deathError() {
        const e = this.exitInfo;
        const how = e.error ? `could not run: ${e.error}` : e.signal ? `killed by ${e.signal}` : `exited with status ${e.code}`;
        const tail = this.stderr.trim() ? `; stderr: ${this.stderr.trim().slice(-2000)}` : '';
        return new EngineFailure('crash', `${this.label} ${how}${tail}`);
    }

    // Resolves with the first line for which `accept` is true, passing every line to `seen` first.
    // Rejects at the deadline (performance.now() time) or when the process ends.
    waitFor(accept, deadline, seen = () => {}) {
        return new Promise((resolve, reject) => {
            let timer = null;
            const finish = (fn, value) => {
                clearTimeout(timer);
                this.waiter = null;
                fn(value);
            };
            const check = () => {
                while (this.lines.length > 0) {
                    const line = this.lines.shift();
                    if (line.text.startsWith('info string')) this.infoStrings.push(line.text);
                    seen(line);
                    if (accept(line)) return finish(resolve, line);
                }
                if (this.exitInfo) return finish(reject, this.deathError());
                if (performance.now() >= deadline)
                    return finish(reject, new EngineFailure('hang', `${this.label} gave no answer in time`));
                clearTimeout(timer);
                timer = setTimeout(check, Math.max(1, deadline - performance.now()));
            };
            this.waiter = check;
            check();
        });
    }

    // `options`: [name, value] pairs, set between uciok and the first isready.
    async handshake(timeoutMs, options = []) {
        this.send('uci');
        await this.waitFor((l) => l.text === 'uciok', performance.now() + timeoutMs, (l) => {
            if (l.text.startsWith('id name ')) this.name = l.text.slice(8).trim();
            if (l.text.startsWith('id author ')) this.author = l.text.slice(10).trim();
        });
        for (const [name, value] of options) this.send(`setoption name ${name} value ${value}`);
        await this.ready(timeoutMs);
    }

    async ready(timeoutMs) {
        this.send('isready');
        await this.waitFor((l) => l.text === 'readyok', performance.now() + timeoutMs);
    }

    async newGame(timeoutMs) {
        this.send('ucinewgame');
        await this.ready(timeoutMs);
    }

    // Sends one position and go command; resolves with the bestmove line, its words, the last
    // info line's pv and centipawn score, and the wall time in milliseconds from sending go to
    // receiving bestmove.
    async think(positionLine, goLine, deadlineMs) {
        let pv = null;
        let score = null;
        this.send(positionLine);
        const sentAt = performance.now();
        this.send(goLine);
        const line = await this.waitFor((l) => l.text.startsWith('bestmove'), sentAt + deadlineMs, (l) => {
            const at = l.text.indexOf(' pv ');
            if (l.text.startsWith('info ') && at >= 0) pv = l.text.slice(at + 4).trim().split(/ +/).filter(Boolean);
            else if (l.text.startsWith('info ') && / pv$/.test(l.text)) pv = [];
            const cp = / score cp (-?\d+)/.exec(l.text);
            if (l.text.startsWith('info ') && cp) score = Number(cp[1]);
        });
        const words = line.text.trim().split(/ +/);
        return {
            elapsed: line.at - sentAt,
            bestmove: words[1],
            ponder: words[2] === 'ponder' ? words[3] : undefined,
            text: line.text,
            pv,
            score,
        };
    }

    // Sends quit and waits for the process to end; a process still running is killed.
    async quit(timeoutMs) {
        if (!this.exitInfo) {
            try {
                this.send('quit');
                this.child.stdin.end();
            } catch {
                // already gone: reported below
            }
        }
        let timer;
        const timeout = new Promise((resolve) => (timer = setTimeout(() => resolve(null), timeoutMs)));
        const info = await Promise.race([this.exited, timeout]);
        clearTimeout(timer);
        if (info) return info;
        this.child.kill('SIGKILL');
        await this.exited;
        return { code: null, signal: 'SIGKILL', hung: true };
    }

    kill() {
        if (!this.exitInfo) this.child.kill('SIGKILL');
        return this.exited;
    }
}
