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

// The top line once the engine runs.
export function describeMode(mode, reason) {
  if (mode === 'shared') {
    return withDetail('Engine: fast mode. It thinks at full speed and stops at once when asked.',
      `mode shared: ${reason}.`);
  }
  return withDetail('Engine: slower mode. This web server does not send the headers that let the engine run at full ' +
    'speed, so it plays somewhat weaker at the same clock. For full speed, serve the page with node web/serve.mjs.',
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
