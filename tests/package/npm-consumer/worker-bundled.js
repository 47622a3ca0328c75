// The plain worker bundled with the page, as a bundler finds it from the package's exports.
import { playOnce, showError } from './play.js';

const engine = new Worker(new URL('quellark/worker', import.meta.url), { type: 'module' });
engine.onerror = (event) => showError(event.message);
const take = playOnce((command) => engine.postMessage(command));
engine.onmessage = ({ data }) => take(data);
