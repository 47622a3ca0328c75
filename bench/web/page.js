// The page's side of bench/web/run.mjs. Results go back through functions that run.mjs exposes
// (benchLine, benchDone, benchFailed), so that no call from node waits on a long search.
const done = (result) => window.benchDone(result);
const failed = (error) => window.benchFailed(String(error?.message ?? error));

// The bench in a fresh worker: every line, then the exit status.
window.startBench = (depth) => {
  const worker = new Worker(new URL('./bench-worker.js', import.meta.url), { type: 'module' });
  worker.onerror = (event) => failed(`the bench worker could not start: ${event.message ?? 'missing or broken script'}`);
  worker.onmessage = ({ data }) => {
    if (data.type === 'line') window.benchLine(data.line);
    else {
      worker.terminate();
      if (data.type === 'exit') done({ status: data.status });
      else failed(data.message);
    }
  };
  worker.postMessage({ depth });
};

// Searches each position through UCI in one engine of the given mode: go infinite, stop once the
// info line of `depth` has arrived. Gives that line, its nodes and its time per position. Without
// `jspi` the page is as a browser without JSPI, so that the fallback mode runs the Asyncify build.
window.startSearches = async (mode, fens, depth, jspi) => {
  try {
    if (!jspi) delete WebAssembly.Suspending;
    const { QuellarkEngine } = await import('./engine/quellark-engine.js');
    let waitFor = null;
    const next = (test) => new Promise((resolve) => (waitFor = { test, resolve }));
    const engine = new QuellarkEngine({
      mode,
      onLine: (line) => {
        if (waitFor?.test(line)) {
          const { resolve } = waitFor;
          waitFor = null;
          resolve(line);
        }
      },
      onError: failed,
    });
    await engine.ready;
    engine.send('uci');
    await next((line) => line === 'uciok');
    const results = [];
    for (const fen of fens) {
      engine.send('ucinewgame');
      engine.send(`position fen ${fen}`);
      engine.send('isready');
      await next((line) => line === 'readyok');
      engine.send('go infinite');
      const info = await next((line) => new RegExp(`^info depth ${depth} `).test(line));
      engine.send('stop');
      await next((line) => line.startsWith('bestmove'));
      results.push({ nodes: Number(/ nodes (\d+)/.exec(info)[1]), time: Number(/ time (\d+)/.exec(info)[1]), line: info });
    }
    engine.terminate();
    done({ results });
  } catch (error) {
    failed(error);
  }
};
