// Uses the package's declarations as a TypeScript project would; tsc --noEmit must accept it.
import { QuellarkEngine, type QuellarkMode } from 'quellark';

const engine = new QuellarkEngine({
  mode: 'auto',
  limits: true,
  onLine: (line: string) => console.log(line.toUpperCase()),
  onExit: (status: number) => console.log(status.toFixed(0)),
  onError: (error: Error) => console.error(error.message),
});
const mode: QuellarkMode | null = engine.mode;
engine.ready.then(() => {
  engine.send('uci');
  engine.sendText('isready\n');
  engine.closeInput();
});
console.log(mode, engine.modeReason, engine.running);
engine.terminate();

// Misuse that the declarations must catch; an unused directive would be an error itself.
// @ts-expect-error: no such mode
new QuellarkEngine({ mode: 'fast' });
// @ts-expect-error: limits is on or off
new QuellarkEngine({ limits: 'depth' });
// @ts-expect-error: a command is a string
engine.send(42);
// @ts-expect-error: the mode is read-only
engine.mode = 'shared';
