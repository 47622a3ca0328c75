// Runs quellark-bench-web once in this module worker and posts every output line as it is printed.
//   page -> worker: {depth}
//   worker -> page: {type: 'line', line}, then {type: 'exit', status} or {type: 'error', message}
import createQuellarkBench from './quellark-bench-web.js';

self.onmessage = async ({ data: { depth } }) => {
  const post = (message) => self.postMessage(message);
  try {
    const bench = await createQuellarkBench({
      noInitialRun: true,
      print: (line) => post({ type: 'line', line }),
      printErr: (line) => post({ type: 'line', line }),
      onAbort: (what) => post({ type: 'error', message: `the bench aborted: ${what}` }),
    });
    post({ type: 'exit', status: bench.callMain([String(depth)]) });
  } catch (error) {
    post({ type: 'error', message: `the bench failed: ${error?.message ?? error}` });
  }
};
