// The page's sounds, synthesised with the Web Audio API: nothing is downloaded.
//
//   const sounds = createSounds({ muted: stored.muted });
//   sounds.play('move');        // 'move' | 'capture' | 'check' | 'end' | 'lowTime'
//   sounds.setMuted(true);      // the caller stores the switch; `sounds.muted` reads it back
//
// play() returns whether a sound was scheduled. It plays nothing while muted, before the person
// has touched the page (browsers refuse audio until then, and say so in the console), or where
// the browser has no AudioContext. The context is made by the first play() that may sound, so a
// muted page never makes one. An unknown kind is a mistake of the caller and throws.
// `AudioContext` and `userActivation` can be given, for tests without speakers.

// Each sound is a few tones: [wave, start s, length s, peak gain, frequency Hz, frequency at the end].
const TONES = {
  // A short knock: a low triangle wave that falls in pitch.
  move: [['triangle', 0, 0.07, 0.5, 420, 170]],
  // A harder, longer knock with a bright edge.
  capture: [['triangle', 0, 0.12, 0.6, 300, 110], ['square', 0, 0.04, 0.12, 900, 400]],
  // Two rising notes.
  check: [['sine', 0, 0.12, 0.35, 880, 880], ['sine', 0.1, 0.2, 0.35, 1175, 1175]],
  // A rising major chord, its last note held.
  end: [['sine', 0, 0.15, 0.3, 523, 523], ['sine', 0.12, 0.15, 0.3, 659, 659], ['sine', 0.24, 0.5, 0.3, 784, 784]],
  // Two short high beeps.
  lowTime: [['square', 0, 0.07, 0.1, 1000, 1000], ['square', 0.15, 0.07, 0.1, 1000, 1000]],
};

export const SOUND_KINDS = Object.keys(TONES);

// Exponential ramps cannot reach zero; this is silence to the ear.
const SILENT = 0.0001;

export function createSounds({
  muted = false,
  AudioContext = globalThis.AudioContext ?? globalThis.webkitAudioContext,
  userActivation = globalThis.navigator?.userActivation,
} = {}) {
  let isMuted = Boolean(muted);
  let context = null;
  let unavailable = typeof AudioContext !== 'function';

  function audio() {
    if (!context && !unavailable) {
      try {
        context = new AudioContext();
      } catch {
        unavailable = true;
      }
    }
    // A context is suspended when made too early or after the system took the audio away.
    if (context?.state === 'suspended') context.resume?.().catch(() => {});
    return context;
  }

  function tone(ctx, [wave, start, length, peak, from, to]) {
    const at = ctx.currentTime + start;
    const oscillator = ctx.createOscillator();
    oscillator.type = wave;
    oscillator.frequency.setValueAtTime(from, at);
    if (to !== from) oscillator.frequency.exponentialRampToValueAtTime(to, at + length);
    const gain = ctx.createGain();
    gain.gain.setValueAtTime(SILENT, at);
    gain.gain.linearRampToValueAtTime(peak, at + 0.005);
    gain.gain.exponentialRampToValueAtTime(SILENT, at + length);
    oscillator.connect(gain);
    gain.connect(ctx.destination);
    oscillator.start(at);
    oscillator.stop(at + length + 0.02);
  }

  return {
    play(kind) {
      const tones = Object.hasOwn(TONES, kind) ? TONES[kind] : null;
      if (!tones) throw new Error(`unknown sound '${kind}' (use ${SOUND_KINDS.join(', ')})`);
      if (isMuted || userActivation?.hasBeenActive === false) return false;
      const ctx = audio();
      if (!ctx) return false;
      try {
        for (const spec of tones) tone(ctx, spec);
        return true;
      } catch {
        // A closed or broken context: the game goes on in silence.
        return false;
      }
    },
    setMuted(value) {
      isMuted = Boolean(value);
    },
    get muted() {
      return isMuted;
    },
  };
}
