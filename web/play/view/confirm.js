// One question at a time, asked right after the button that needs it: Yes does what was asked,
// No (or Escape) leaves everything as it was.
export function createConfirm({ box, text, yes, no }) {
  let onYes = null;
  let anchor = null;

  function close() {
    box.hidden = true;
    onYes = null;
  }

  // `anchor`: the button asked from; `text`: what would be lost; `yes`: the Yes button's words.
  function ask(question) {
    anchor = question.anchor;
    onYes = question.onYes;
    text.textContent = question.text;
    yes.textContent = question.yes;
    anchor.after(box);
    box.hidden = false;
    no.focus();
  }

  yes.addEventListener('click', () => {
    const action = onYes;
    close();
    action?.();
    anchor?.focus();
  });
  no.addEventListener('click', () => {
    close();
    anchor?.focus();
  });
  box.addEventListener('keydown', (event) => {
    if (event.key !== 'Escape') return;
    close();
    anchor?.focus();
  });

  return { ask, close, get open() { return !box.hidden; } };
}
