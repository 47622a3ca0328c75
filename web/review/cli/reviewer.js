// The command line's reviewer: Quellark (the Node.js engine, or the binary named) with the
// review's own search, or any other UCI engine named with --engine, searched at a fixed node
// budget from a cleared hash. Each is named in the games' [Annotator].
import { startEngine } from './process-engine.js';
import { uciSearch } from '../review.js';
import { OTHER_NODES, annotator, isQuellark, nodesSearch, prepare, quellarkAnnotator } from '../reviewers.js';

// `options`: readArguments()'s (engine, nodes); `nodeEngine`: the Node.js engine's script.
// Resolves with { search (reviewGame()'s), annotator, close() }.
export async function openReviewer(options, nodeEngine) {
  const engine = options.engine ? await startEngine(options.engine) : await startEngine(process.execPath, [nodeEngine]);
  const name = engine.name?.slice('id name '.length).trim() || null;
  if (isQuellark(name)) {
    return { search: uciSearch(engine, options.nodes ?? undefined), annotator: quellarkAnnotator(options.nodes ?? undefined), close: () => engine.close() };
  }
  const hello = { name, options: engine.options ?? [] };
  const nodes = options.nodes ?? OTHER_NODES;
  prepare(engine, hello);
  return { search: nodesSearch(engine, hello, nodes), annotator: annotator(name ?? options.engine, nodes), close: () => engine.close() };
}
