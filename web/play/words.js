// What the page tells a player about the engine and the clock form, in a player's words, with
// the technical reason kept for a click on "Details".

function withDetail(text, detail) {
  const span = document.createElement('span');
  span.append(text + ' ');
  const more = document.createElement('details');
  more.className = 'detail';
  const summary = document.createElement('summary');
  summary.textContent = 'Details';
  const code = document.createElement('code');
  code.textContent = detail;
  more.append(summary, code);
  span.append(more);
  return span;
}

// The top line once the engine runs. `reload`: in the fallback mode, whether a reload would give
// the fast mode through the page's service worker: 'soon' while it saves the site, 'now' once it
// has, null where it cannot. `build`: the engine's build (QuellarkEngine's `build`).
export function describeMode(mode, reason, reload = null, build = null) {
  if (mode === 'shared') {
    return withDetail('Engine: fast mode. It thinks at full speed and stops at once when asked.',
      `mode shared: ${reason}.`);
  }
  // The fallback mode in a browser that suspends the engine itself (JSPI) loses only stop time.
  if (build === 'jspi') {
    const stop = {
      soon: ' The page is saving itself in this browser; once it has, a reload lets it stop at once.',
      now: ' Reload the page to let it stop at once (your game is kept).',
    }[reload] ?? '';
    return withDetail('Engine: full speed. The site that serves this page does not let the browser share memory with ' +
      `the engine, so it takes up to a hundredth of a second to stop when asked.${stop}`, `mode fallback: ${reason}.`);
  }
  const speed = {
    soon: ' The page is saving itself in this browser; once it has, a reload gives full speed.',
    now: ' Reload the page for full speed (your game is kept).',
  }[reload] ?? '';
  return withDetail('Engine: slower mode. The site that serves this page does not let the browser run the engine at its ' +
    `full speed, so it thinks more slowly and plays somewhat weaker at the same clock.${speed}`,
  `mode fallback: ${reason}.`);
}

// An engine that could not start or stopped: the top line, the message and its detail.
export function describeFailure(error) {
  const detail = error.message.replace(/^Quellark: /, '');
  const text = 'The engine could not start or stopped working, so it cannot play or analyse; you can still move ' +
    'the pieces, set up positions and read games. Reload the page to try again; if it happens again, the site ' +
    'may be missing the engine\'s files.';
  return { text, detail, modeLine: withDetail('Engine: not running.', detail) };
}

// The clock picked in the form as { baseMs, incrementMs }, or { problem }.
export function readTimeControl(choice, minutesText, incrementText) {
  let minutes, increment;
  if (choice === 'custom') {
    minutes = minutesText === '' ? NaN : Number(minutesText);
    increment = incrementText === '' ? NaN : Number(incrementText);
    if (!(minutes > 0 && minutes <= 180) || !(increment >= 0 && increment <= 180)) {
      return { problem: 'a custom clock needs more than 0 and at most 180 minutes, and an increment from 0 to 180 seconds' };
    }
  } else {
    [minutes, increment] = choice.split('+').map(Number);
  }
  return { baseMs: Math.round(minutes * 60_000), incrementMs: Math.round(increment * 1000) };
}
