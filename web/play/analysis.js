// Analysis of the shown position: `go infinite` on the node the board shows, following it when it
// changes, paused while the page is hidden (an endless search would spend a laptop's battery on a
// tab nobody looks at), and not sent at all for a position whose game is over.
export class Analysis {
  on = false;
  hidden = false;
  state = 'off';  // 'off', 'running', 'paused', 'over' (no legal move), 'refused', 'failed'
  refusal = '';
  #node = null;
  #run = 0;

  // `onStart(fen)`: a search of `fen` begins (clear what is shown); `onInfo(line, fen)`: its
  // lines; `onChange()`: the state changed.
  constructor({ driver, line, onStart, onInfo, onChange }) {
    Object.assign(this, { driver, line, onStart, onInfo, onChange });
  }

  set(on, node) {
    this.on = on;
    this.#node = node;
    this.#restart();
  }

  follow(node) {
    this.#node = node;
    if (this.on) this.#restart();
  }

  setHidden(hidden) {
    if (hidden === this.hidden) return;
    this.hidden = hidden;
    if (this.on) this.#restart();
  }

  #restart() {
    const run = ++this.#run;
    const node = this.#node;
    const over = node && (node.end?.reason === 'checkmate' || node.end?.reason === 'stalemate');
    if (!this.on || this.hidden || over || !node) {
      this.state = !this.on ? 'off' : this.hidden ? 'paused' : 'over';
      this.driver.stop().then(() => this.onChange());
      this.onChange();
      return;
    }
    this.state = 'running';
    this.onStart(node.fen);
    this.onChange();
    this.driver.search({
      fen: this.line.startFen,
      moves: this.line.pathTo(node).map((each) => each.uci),
      go: 'go infinite',
      onInfo: (text) => this.onInfo(text, node.fen),
    }).then((answer) => {
      if (run !== this.#run) return;
      if (answer?.refused) {
        this.state = 'refused';
        this.refusal = answer.refused;
      } else if (!answer) {
        this.state = this.on ? 'failed' : 'off';
      }
      this.onChange();
    });
  }
}
