// Stands in for the engine module around the real engine, with faults a test asks for in
// `window.engineKnobs`: a slow or silent start-up, a stop it ignores, positions it refuses, and
// searches it never starts from the `holdGoFrom`th on (an engine busy for as long as a test needs).
import { QuellarkEngine as Engine } from './quellark-engine-real.js';

const knobs = () => window.engineKnobs ?? {};
const wait = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

export class QuellarkEngine {
  constructor(options) {
    this.inner = new Engine(options);
    this.mode = this.inner.mode;
    this.modeReason = this.inner.modeReason;
    this.ready = this.inner.ready.then(() => wait(knobs().startDelayMs ?? 0));
  }

  goes = 0;

  send(line) {
    const { silentStart, ignoreStop, refusePositions, holdGoFrom = Infinity } = knobs();
    if (silentStart && (line === 'uci' || line === 'isready')) return;
    if (line.startsWith('go') && ++this.goes >= holdGoFrom) return;
    if (ignoreStop && line === 'stop') return;
    // A position the engine refuses with info string, as it refuses what its rules do not accept.
    if (refusePositions && line.startsWith('position')) return this.inner.send('position fen 8/8/8/8/8/8/8/8 w - - 0 1');
    this.inner.send(line);
  }

  terminate() {
    this.inner.terminate();
  }
}
