// The module as a bundled page uses it: the engine answers "uci" and a "go".
import { QuellarkEngine } from 'quellark';

import { playOnce, showError } from './play.js';

let take = () => {};
const engine = new QuellarkEngine({
  onLine: (line) => take(line),
  onError: (error) => showError(error.message),
});
document.body.dataset.mode = engine.mode;
// No top-level await, which Vite's default build target does not allow.
engine.ready.then(() => { take = playOnce((command) => engine.send(command), 'go wtime 2000 btime 2000'); });
