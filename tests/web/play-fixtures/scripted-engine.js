// Stands in for the engine module: answers the handshake like the engine, and every search with
// the move the test put in `window.scriptedBestmove`, legal or not.
export class QuellarkEngine {
  constructor({ onLine }) {
    this.mode = 'fallback';
    this.modeReason = 'a scripted stand-in for the engine';
    this.ready = Promise.resolve();
    this.onLine = onLine;
  }

  send(line) {
    const reply = (text) => setTimeout(() => this.onLine(text), 0);
    if (line === 'uci') reply('uciok');
    else if (line === 'isready') reply('readyok');
    else if (line.startsWith('go')) reply(`bestmove ${window.scriptedBestmove}`);
  }

  terminate() {}
}
