// The command ring shared by the page (writer) and the engine's worker (reader): a
// SharedArrayBuffer with a header of 32-bit counters and the bytes of the command text.
// Counters run modulo 2^32; the capacity is a power of two, so positions wrap with them.
//   WRITTEN  bytes written so far (page)       READ  bytes read so far (worker)
//   CLOSED   1 once the input has ended, 2 once the page abandons the engine (page)
//   SEQ      bumped on every write and close, waited on
const WRITTEN = 0, READ = 1, CLOSED = 2, SEQ = 3;
const ENDED = 1, ABANDONED = 2;
const HEADER_BYTES = 16;
export const RING_CAPACITY = 1 << 20;

export function createRingBuffer() {
  return new SharedArrayBuffer(HEADER_BYTES + RING_CAPACITY);
}

// The page's end. Text that does not fit waits in `pending` until the engine has read enough.
export class RingWriter {
  constructor(buffer) {
    this.header = new Int32Array(buffer, 0, 4);
    this.bytes = new Uint8Array(buffer, HEADER_BYTES);
    this.pending = [];
    this.timer = null;
    this.closing = false;
  }

  write(data) {
    if (data.length) this.pending.push(data);
    this.flush();
  }

  close() {
    this.closing = true;
    this.flush();
  }

  flush() {
    const { header, bytes } = this;
    let written = Atomics.load(header, WRITTEN);
    while (this.pending.length) {
      const free = bytes.length - ((written - Atomics.load(header, READ)) >>> 0);
      if (free === 0) break;
      const chunk = this.pending[0];
      const count = Math.min(free, chunk.length);
      const at = (written >>> 0) % bytes.length;
      const first = Math.min(count, bytes.length - at);
      bytes.set(chunk.subarray(0, first), at);
      bytes.set(chunk.subarray(first, count), 0);
      written = (written + count) | 0;
      this.pending[0] = chunk.subarray(count);
      if (!this.pending[0].length) this.pending.shift();
      Atomics.store(header, WRITTEN, written);
      this.wake();
    }
    if (this.pending.length) {
      // The engine reads at its next poll; look again soon.
      this.timer ??= setTimeout(() => {
        this.timer = null;
        this.flush();
      }, 2);
    } else if (this.closing && !Atomics.load(header, CLOSED)) {
      Atomics.store(header, CLOSED, ENDED);
      this.wake();
    }
  }

  // Makes the reader throw at its next look, so that a searching engine unwinds to its worker's
  // event loop: a browser ends a worker that never returns there only after a grace period of
  // about 2 s, with a core busy all along.
  abandon() {
    this.dispose();
    this.pending = [];
    Atomics.store(this.header, CLOSED, ABANDONED);
    this.wake();
  }

  wake() {
    Atomics.add(this.header, SEQ, 1);
    Atomics.notify(this.header, SEQ);
  }

  dispose() {
    clearTimeout(this.timer);
  }
}

// The worker's end: `read` blocks in Atomics.wait, which only a worker may do.
export class RingReader {
  constructor(buffer) {
    this.header = new Int32Array(buffer, 0, 4);
    this.bytes = new Uint8Array(buffer, HEADER_BYTES);
  }

  waiting() {
    const { header } = this;
    this.#checkAbandoned();
    return Atomics.load(header, WRITTEN) !== Atomics.load(header, READ) || Atomics.load(header, CLOSED) === ENDED;
  }

  // Fills `view` with what has arrived, waiting for at least one byte; 0 at the end of input.
  read(view) {
    const { header, bytes } = this;
    while (true) {
      const seq = Atomics.load(header, SEQ);
      this.#checkAbandoned();
      const read = Atomics.load(header, READ);
      const available = (Atomics.load(header, WRITTEN) - read) >>> 0;
      if (available) {
        const count = Math.min(available, view.length);
        const at = (read >>> 0) % bytes.length;
        const first = Math.min(count, bytes.length - at);
        view.set(bytes.subarray(at, at + first), 0);
        view.set(bytes.subarray(0, count - first), first);
        Atomics.store(header, READ, (read + count) | 0);
        return count;
      }
      if (Atomics.load(header, CLOSED)) return 0;
      Atomics.wait(header, SEQ, seq);
    }
  }

  #checkAbandoned() {
    if (Atomics.load(this.header, CLOSED) === ABANDONED) throw new Error('the engine was abandoned by its page');
  }
}
