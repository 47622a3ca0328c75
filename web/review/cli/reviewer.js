// The command line's reviewer: Quellark (the Node.js engine, or the binary named) with the
// review's own search, or any other UCI engine named with --engine, searched at a fixed node
// budget from a cleared hash. Each is named in the games' [Annotator].
import { findEngine, startEngine } from './process-engine.js';
import { KINDS, QUELLARK_MARKS, uciSearch } from '../review.js';
import { OTHER_NODES, annotator, isQuellark, nodesSearch, prepare, quellarkAnnotator } from '../reviewers.js';

// `options`: readArguments()'s (engine, nodes); `nodeEngine`: the Node.js engine's script;
// `timeouts`: startEngine()'s. Resolves with { search (reviewGame()'s), annotator, hung (the
// engine's, once it hung), shown (the kinds of marks its review gives), close() }.
export async function openReviewer(options, nodeEngine, timeouts) {
  const engine = options.engine ? await startEngine(await findEngine(options.engine), [], timeouts)
    : await startEngine(process.execPath, [nodeEngine], timeouts);
  const name = engine.name?.slice('id name '.length).trim() || null;
  const reviewer = { get hung() { return engine.hung; }, close: () => engine.close() };
  if (isQuellark(name)) {
    return Object.assign(reviewer, {
      search: uciSearch(engine, options.nodes ?? undefined), annotator: quellarkAnnotator(options.nodes ?? undefined), shown: QUELLARK_MARKS,
    });
  }
  const hello = { name, options: engine.options ?? [] };
  const nodes = options.nodes ?? OTHER_NODES;
  prepare(engine, hello);
  // Another engine's inaccuracies are kept: Quellark's are left out as mostly no fault (README).
  return Object.assign(reviewer, { search: nodesSearch(engine, hello, nodes), annotator: annotator(name ?? options.engine, nodes), shown: KINDS });
}
