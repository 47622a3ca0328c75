// The shared behaviour cases (tests/engine/behaviour.cases) for the engine in a browser worker.
// `loadCases` reads the table in node; `runCaseInPage` is handed to the page and runs one case
// there against a fresh QuellarkEngine, so every wait is measured next to the worker.
import { readFileSync } from 'node:fs';

export const CASES_FILE = new URL('../engine/behaviour.cases', import.meta.url);

function expand(text, escapes) {
  text = text.replace(/\{spaces (\d+)\}/g, (_, count) => ' '.repeat(Number(count)));
  return escapes ? text.replace(/\\(.)/g, (_, c) => (c === 'n' ? '\n' : c === 'r' ? '\r' : c)) : text;
}

export function loadCases(file = CASES_FILE) {
  const cases = [];
  for (const line of readFileSync(file, 'utf8').split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const space = line.indexOf(' ');
    const op = space < 0 ? line : line.slice(0, space);
    let text = space < 0 ? '' : line.slice(space + 1);
    if (op === 'case') {
      cases.push({ name: text, steps: [] });
      continue;
    }
    if (!cases.length) throw new Error(`a step before the first case: ${line}`);
    if (op === '>' || op === '>>') text = expand(text, op === '>>');
    cases.at(-1).steps.push({ op, text });
  }
  return cases;
}

// Runs in the page: self-contained, it is sent there as source text. Resolves to null when the
// case passed, or to a message saying which step failed and how.
export async function runCaseInPage(steps, mode, moduleUrl) {
  const FIRST_REPLY_MS = 60000;
  const { QuellarkEngine } = await import(moduleUrl);
  const output = [];
  let exitStatus = null, engineError = null, notify = () => {};
  const engine = new QuellarkEngine({
    mode,
    onLine: (line) => { output.push(line); notify(); },
    onExit: (status) => { exitStatus = status; notify(); },
    onError: (error) => { engineError = error; notify(); },
  });
  const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  // The next line within `ms`, or null (timeout, exit or error).
  const nextLine = async (ms) => {
    const deadline = performance.now() + ms;
    while (!output.length) {
      const left = deadline - performance.now();
      if (left <= 0 || engineError || exitStatus !== null) return null;
      await new Promise((resolve) => {
        notify = resolve;
        setTimeout(resolve, left);
      });
    }
    return output.shift();
  };
  const INFO = /^info depth (\d+) time (\d+) nodes (\d+) score cp (-?\d+) pv ((?:[a-h][1-8][a-h][1-8][nbrq]? )*)$/;
  const BEST = /^bestmove ([a-h][1-8][a-h][1-8][nbrq]?)(?: ponder ([a-h][1-8][a-h][1-8][nbrq]?))?$/;
  const readSearch = async (lines, ms) => {
    const deadline = performance.now() + ms;
    while (true) {
      const line = await nextLine(Math.max(0, deadline - performance.now()));
      if (line === null) throw new Error(`no bestmove line within ${ms} ms after ${JSON.stringify(lines.slice(-2))}`);
      if (line.startsWith('bestmove')) return { lines, bestmove: line };
      lines.push(line);
    }
  };
  const checkSearch = ({ lines, bestmove }) => {
    if (!lines.length) throw new Error(`no info line before ${bestmove}`);
    let last = null;
    lines.forEach((line, i) => {
      const m = INFO.exec(line);
      if (!m) throw new Error(`not an info line: '${line}'`);
      const info = { depth: +m[1], time: +m[2], nodes: +m[3], pv: m[5].split(' ').filter(Boolean) };
      if (info.depth !== i + 1) throw new Error(`depth ${info.depth} where ${i + 1} was due: ${line}`);
      if (last && (info.nodes < last.nodes || info.time < last.time)) throw new Error(`nodes or time went back: ${line}`);
      last = info;
    });
    const best = BEST.exec(bestmove);
    if (!best) throw new Error(`malformed: '${bestmove}'`);
    const expected = last.pv.length === 0 ? 'bestmove a1a1'
      : `bestmove ${last.pv[0]}` + (last.pv.length > 1 ? ` ponder ${last.pv[1]}` : '');
    if (bestmove !== expected) throw new Error(`'${bestmove}' after '${lines.at(-1)}'`);
  };
  const withoutTime = (line) => line.replace(/ time \d+ nodes /, ' nodes ');

  let pending = [], lastBestmove = null, index = -1;
  const fingerprints = new Map();
  try {
    try {
      await engine.ready;
    } catch (error) {
      throw new Error(`the engine did not start: ${error.message}`);
    }
    engine.send('isready');
    const first = await nextLine(FIRST_REPLY_MS);
    if (first !== 'readyok') throw new Error(`first reply to isready: ${first}`);
    for (const step of steps) {
      index++;
      const number = (fallback) => (step.text ? Number(step.text) : fallback);
      const takeLine = async () => (pending.length ? pending.shift() : await nextLine(10000));
      switch (step.op) {
        case '>': engine.send(step.text); break;
        case '>>': engine.sendText(step.text); break;
        case '<': {
          const line = await takeLine();
          if (line !== step.text) throw new Error(`got ${JSON.stringify(line)}`);
          break;
        }
        case 'search': {
          const search = await readSearch(pending, number(20000));
          pending = [];
          checkSearch(search);
          lastBestmove = search.bestmove;
          break;
        }
        case 'bestmove':
          if (lastBestmove !== step.text) throw new Error(`got ${JSON.stringify(lastBestmove)}`);
          break;
        case 'running': {
          const until = performance.now() + number(0);
          for (let left; (left = until - performance.now()) > 0;) {
            const line = await nextLine(left);
            if (line === null) {
              if (engineError || exitStatus !== null) throw new Error('the engine ended');
              continue;
            }
            if (line.startsWith('bestmove')) throw new Error(`the search ended early: ${line}`);
            pending.push(line);
          }
          break;
        }
        case 'wait': await sleep(number(0)); break;
        case 'fingerprint': {
          engine.send('go wtime 1 btime 1');
          const search = await readSearch([], 20000);
          checkSearch(search);
          const print = [...search.lines.map(withoutTime), search.bestmove].join('\n');
          if (!fingerprints.has(step.text)) fingerprints.set(step.text, print);
          else if (fingerprints.get(step.text) !== print) throw new Error(`a different search:\n${print}\nwhere it was:\n${fingerprints.get(step.text)}`);
          break;
        }
        case 'close': engine.closeInput(); break;
        case 'exit': {
          const deadline = performance.now() + 10000;
          while (exitStatus === null && !engineError && performance.now() < deadline) await sleep(5);
          if (exitStatus !== Number(step.text)) throw new Error(`exit status ${exitStatus}`);
          break;
        }
        default: throw new Error(`unknown step '${step.op}'`);
      }
      if (engineError) throw new Error(`engine error: ${engineError.message}`);
    }
    return null;
  } catch (error) {
    const step = steps[index];
    return `step ${index + 1} (${step ? `${step.op} ${step.text.slice(0, 80)}` : 'start-up'}): ${error.message}`;
  } finally {
    engine.terminate();
  }
}
