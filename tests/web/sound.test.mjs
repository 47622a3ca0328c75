// The page's sounds, heard without speakers: a recording stand-in for AudioContext in node, and
// Chromium's OfflineAudioContext, which renders into a buffer.
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { launchBrowser, test } from './browser.mjs';
import { SOUND_KINDS, createSounds } from '../../web/play/sound.js';

const SOURCE = new URL('../../web/play/sound.js', import.meta.url);

// Records what the sounds module asks of the Web Audio API.
function recordingAudio({ state = 'running' } = {}) {
  const made = [];
  class Param {
    constructor() { this.events = []; }
    setValueAtTime(value, time) { this.events.push(['set', value, time]); }
    linearRampToValueAtTime(value, time) { this.events.push(['linear', value, time]); }
    exponentialRampToValueAtTime(value, time) {
      assert.ok(value > 0, 'an exponential ramp to a positive value');
      this.events.push(['exponential', value, time]);
    }
  }
  class Node {
    constructor(context) { this.context = context; this.outputs = []; }
    connect(target) { this.outputs.push(target); return target; }
  }
  class FakeContext {
    constructor() {
      this.state = state;
      this.currentTime = 3;
      this.destination = new Node(this);
      this.oscillators = [];
      this.resumed = 0;
      made.push(this);
    }
    resume() { this.resumed++; this.state = 'running'; return Promise.resolve(); }
    createOscillator() {
      const node = new Node(this);
      node.frequency = new Param();
      node.start = (time) => { node.started = time; };
      node.stop = (time) => { node.stopped = time; };
      this.oscillators.push(node);
      return node;
    }
    createGain() {
      const node = new Node(this);
      node.gain = new Param();
      return node;
    }
  }
  return { AudioContext: FakeContext, made };
}

// The tones a context was asked for, each checked to be audible and to reach the speakers.
function tones(context) {
  return context.oscillators.map((oscillator) => {
    assert.ok(oscillator.started >= context.currentTime && oscillator.stopped > oscillator.started, 'started, then stopped');
    const [gain] = oscillator.outputs;
    assert.deepEqual(gain.outputs, [context.destination], 'through its gain to the speakers');
    assert.ok(Math.max(...gain.gain.events.map(([, value]) => value)) > 0.05, 'loud enough to hear');
    return { type: oscillator.type, frequencies: oscillator.frequency.events.map(([, value]) => value) };
  });
}

test('a muted page makes no audio context; unmuted, every kind is heard through one context', () => {
  const audio = recordingAudio();
  const sounds = createSounds({ muted: true, AudioContext: audio.AudioContext });
  assert.equal(sounds.play('move'), false);
  assert.equal(audio.made.length, 0, 'no context while muted');

  sounds.setMuted(false);
  assert.equal(sounds.muted, false);
  const heard = {};
  for (const kind of SOUND_KINDS) {
    const before = audio.made[0]?.oscillators.length ?? 0;
    assert.equal(sounds.play(kind), true, kind);
    const context = audio.made[0];
    heard[kind] = JSON.stringify(tones(context).slice(before));
  }
  assert.equal(audio.made.length, 1, 'one context for all sounds');
  assert.deepEqual(SOUND_KINDS, ['move', 'capture', 'check', 'end', 'lowTime']);
  assert.equal(new Set(Object.values(heard)).size, SOUND_KINDS.length, 'every kind sounds different');

  sounds.setMuted(true);
  const count = audio.made[0].oscillators.length;
  assert.equal(sounds.play('check'), false);
  assert.equal(audio.made[0].oscillators.length, count, 'muted again: silence');
});

test('nothing sounds before the person has touched the page, and a suspended context is resumed', () => {
  const audio = recordingAudio({ state: 'suspended' });
  const userActivation = { hasBeenActive: false };
  const sounds = createSounds({ AudioContext: audio.AudioContext, userActivation });
  assert.equal(sounds.play('move'), false);
  assert.equal(audio.made.length, 0, 'no context before a gesture');
  userActivation.hasBeenActive = true;
  assert.equal(sounds.play('move'), true);
  assert.equal(audio.made[0].resumed, 1);
  assert.equal(audio.made[0].oscillators.length, 1);
});

test('without working audio the sounds are silent and never throw; an unknown kind is named', () => {
  const cases = [
    ['no AudioContext', null],
    ['a constructor that throws', class { constructor() { throw new Error('no audio device'); } }],
    ['a closed context', class { constructor() { this.state = 'closed'; this.currentTime = 0; }
      createOscillator() { throw new Error('the context is closed'); } }],
  ];
  for (const [name, AudioContext] of cases) {
    const sounds = createSounds({ AudioContext });
    for (const kind of SOUND_KINDS) assert.equal(sounds.play(kind), false, `${name}: ${kind}`);
  }
  const sounds = createSounds({ muted: true, AudioContext: null });
  assert.throws(() => sounds.play('fanfare'), { message: "unknown sound 'fanfare' (use move, capture, check, end, lowTime)" });
  assert.throws(() => sounds.play('toString'), /unknown sound 'toString'/);
});

test('in Chromium every kind renders to audible samples', async () => {
  const source = await readFile(SOURCE, 'utf8');
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage();
    const peaks = await page.evaluate(async (source, kinds) => {
      const { createSounds } = await import(`data:text/javascript,${encodeURIComponent(source)}`);
      const peaks = {};
      for (const kind of kinds) {
        let offline;
        // One second of mono audio, rendered as fast as the machine allows.
        class Rendering extends OfflineAudioContext {
          constructor() { super(1, 44100, 44100); offline = this; }
        }
        const played = createSounds({ AudioContext: Rendering, userActivation: { hasBeenActive: true } }).play(kind);
        const samples = (await offline.startRendering()).getChannelData(0);
        peaks[kind] = played ? samples.reduce((peak, value) => Math.max(peak, Math.abs(value)), 0) : -1;
      }
      return peaks;
    }, source, SOUND_KINDS);
    for (const kind of SOUND_KINDS) assert.ok(peaks[kind] > 0.05 && peaks[kind] <= 1, `${kind}: peak ${peaks[kind]}`);
  } finally {
    await browser.close();
  }
});
