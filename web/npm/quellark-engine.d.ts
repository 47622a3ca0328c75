// Types of the embedding module: engine/quellark-engine.js in a page, node/quellark-engine.js
// under Node.js (the same class, the engine in a worker thread).

/** 'shared': commands through a SharedArrayBuffer ring (a cross-origin isolated page);
 * 'fallback': commands as worker messages (any page). */
export type QuellarkMode = 'shared' | 'fallback';

export interface QuellarkEngineOptions {
  /** Every line the engine writes, without its newline. */
  onLine?: (line: string) => void;
  /** The engine could not start, or it failed; the same error rejects `ready`. */
  onError?: (error: Error) => void;
  /** The engine exited (after "quit" or the end of its input) with this status. */
  onExit?: (status: number) => void;
  /** 'auto' (the default) takes 'shared' where the page allows it, and always under Node.js. */
  mode?: 'auto' | QuellarkMode;
  /** Where the engine's worker script is served, when it is not beside the module (under
   * Node.js: the engine thread's script). */
  workerUrl?: string | URL;
  /** true: `go depth N`, `go nodes N` and `go movetime N` end the search, as the plain worker's
   * do; off by default, when the engine ignores them and searches until `stop`. */
  limits?: boolean;
}

export class QuellarkEngine {
  constructor(options?: QuellarkEngineOptions);
  /** The mode the engine runs in; null when it could not start at all. */
  readonly mode: QuellarkMode | null;
  /** Why that mode was taken. */
  readonly modeReason: string | null;
  /** The build that runs: 'shared', or in the fallback mode 'jspi' (a browser with JavaScript
   * Promise Integration, about as fast) or 'asyncify' (any other browser, slower). */
  readonly build: 'shared' | 'jspi' | 'asyncify' | null;
  /** Resolves once the engine reads commands; rejects when it cannot start or is terminated first. */
  readonly ready: Promise<void>;
  /** True from construction until the engine has exited, failed or been terminated. */
  readonly running: boolean;
  /** Sends one command line; the newline is added. Throws once the engine has ended. */
  send(line: string): void;
  /** Sends text as it stands, for lines that arrive in pieces. */
  sendText(text: string): void;
  /** Ends the engine's input, as closing a pipe does: it finishes and exits. */
  closeInput(): void;
  /** Ends the worker at once, even in the middle of a search; its core is free right away. */
  terminate(): void;
}
