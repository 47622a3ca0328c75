// The plain worker started by its address, which the page gives in <body data-worker>, as pages
// written for other engines' workers do: a copy of node_modules/quellark/engine/, or a bundle of
// the worker made on its own. `go depth` is the worker's own addition.
import { playOnce, showError } from './play.js';

const engine = new Worker(document.body.dataset.worker, { type: 'module' });
engine.onerror = (event) => showError(event.message);
const take = playOnce((command) => engine.postMessage(command), 'go depth 3');
engine.onmessage = ({ data }) => take(data);
