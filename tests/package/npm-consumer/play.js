// One game step through any engine interface: "uci", then `go` (a search command) from a
// position once "uciok" has come. The outcome goes to document.body.dataset for the check
// (tests/package/npm-consumer-check.mjs): `bestmove`, or `error`.
export function playOnce(send, go) {
  const log = document.getElementById('log');
  send('uci');
  // Takes each line the engine writes.
  return (line) => {
    log.textContent += `${line}\n`;
    if (typeof line !== 'string') document.body.dataset.error = 'a message that is not a string';
    else if (line === 'uciok') {
      send('position startpos moves e2e4');
      send(go);
    } else if (line.startsWith('bestmove')) document.body.dataset.bestmove = line;
  };
}

export function showError(message) {
  document.body.dataset.error = message || 'an error without a message';
}
