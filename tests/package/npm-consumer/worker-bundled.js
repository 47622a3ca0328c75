// The plain worker bundled with the page, as a bundler finds it from the package's exports: the
// bundler copies its .wasm and the worker finds it there. `go depth` is the worker's own addition.
import { playOnce, showError } from './play.js';

const engine = new Worker(new URL('quellark/worker', import.meta.url), { type: 'module' });
engine.onerror = (event) => showError(event.message);
const take = playOnce((command) => engine.postMessage(command), 'go depth 3');
engine.onmessage = ({ data }) => take(data);
