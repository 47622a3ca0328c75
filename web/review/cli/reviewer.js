// The command line's reviewer: Quellark (the Node.js engine, or the binary named) with the
// review's own search, or any other UCI engine named with --engine, searched at a fixed node
// budget from a cleared hash, its blunders at twice that. Each is named in the games' [Annotator].
import { findEngine, startEngine } from './process-engine.js';
import { QUELLARK_MARKS, uciSearch } from '../review.js';
import { isQuellark, otherReviewer, prepare, quellarkAnnotator } from '../reviewers.js';

// `options`: readArguments()'s (engine, nodes); `nodeEngine`: the Node.js engine's script;
// `timeouts`: startEngine()'s. Resolves with { search and confirm (reviewGame()'s; no confirm for
// Quellark), annotator, hung (the engine's, once it hung), shown (the kinds of marks its review
// gives), close() }.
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
  prepare(engine, hello);
  return Object.assign(reviewer, otherReviewer(engine, hello, name ?? options.engine, options.nodes ?? undefined));
}
