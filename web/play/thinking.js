// The engine's thinking during a game, on the Engine panel only while it may be shown: the last
// line is kept either way, so that ticking "Show its thinking" shows it at once. No DOM of its
// own: `panel` is { clear(), info(line, fen) }.
export class ThinkingShown {
  #onPanel = null;  // whether the panel shows the game's thinking
  #last = null;     // the last line of the engine's thinking, { text, fen }, shown or not

  constructor(panel) {
    this.panel = panel;
  }

  show(text, fen, shown) {
    this.#last = { text, fen };
    this.#onPanel = shown;
    if (shown) this.panel.info(text, fen);
  }

  // Cleared when it may no longer be shown, the last line when it may again.
  refresh(shown) {
    if (shown === this.#onPanel) return;
    this.#onPanel = shown;
    this.panel.clear();
    if (shown && this.#last) this.panel.info(this.#last.text, this.#last.fen);
  }
}
