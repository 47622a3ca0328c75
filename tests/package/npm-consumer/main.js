// The module as a bundled page uses it: the engine answers "uci" and a "go". The outcome goes
// to document.body.dataset for the check (tests/package/npm-consumer-check.mjs).
import { QuellarkEngine } from 'quellark';

const log = document.getElementById('log');
const lines = [];
let notify = () => {};
const engine = new QuellarkEngine({
  onLine: (line) => {
    lines.push(line);
    log.textContent += `${line}\n`;
    notify();
  },
  onError: (error) => { document.body.dataset.error = error.message; },
});
document.body.dataset.mode = engine.mode;

const waitFor = (prefix) => new Promise((resolve) => {
  const look = () => {
    const line = lines.find((text) => text.startsWith(prefix));
    if (line) resolve(line);
    else notify = look;
  };
  look();
});

// No top-level await, which Vite's default build target does not allow.
engine.ready.then(async () => {
  engine.send('uci');
  await waitFor('uciok');
  engine.send('position startpos moves e2e4');
  engine.send('go wtime 2000 btime 2000');
  document.body.dataset.bestmove = await waitFor('bestmove');
});
