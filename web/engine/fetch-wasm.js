// Fetches an engine's .wasm file and makes sure that WebAssembly came back, so that a missing or
// misplaced file is reported with its address and the server's answer instead of as a compile
// error about magic bytes. Many hosts and development servers answer a missing file with their
// HTML page and status 200, which only the bytes give away.
const WASM_MAGIC = [0x00, 0x61, 0x73, 0x6d]; // "\0asm"

// A page says so in its type, or starts with a tag even when sent as application/wasm.
function looksLikeHtml(bytes, contentType) {
  return /^text\/html\b/i.test(contentType) || new TextDecoder().decode(bytes.subarray(0, 64)).trimStart().startsWith('<');
}

const hex = (bytes) => [...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join(' ');

// Throws unless `bytes` (what `source` gave) begin as a WebAssembly module; `answer` describes
// how they came, e.g. "HTTP 200, text/html".
export function checkWasm(bytes, source, answer = '', contentType = '') {
  if (WASM_MAGIC.every((byte, i) => bytes[i] === byte)) return;
  const how = answer ? ` (${answer})` : '';
  if (looksLikeHtml(bytes, contentType)) {
    throw new Error(`the engine's wasm file ${source} is an HTML page${how}, not WebAssembly: the server sent a page in its place, as many do for a missing file`);
  }
  const start = bytes.length ? `it starts with ${hex(bytes.subarray(0, 4))}` : 'it is empty';
  throw new Error(`the engine's wasm file ${source} is not WebAssembly${how}: ${start}`);
}

// Resolves to the bytes of the .wasm file at `url`, or rejects with what went wrong.
export async function fetchWasm(url) {
  let response;
  try {
    response = await fetch(url);
  } catch (error) {
    throw new Error(`the engine's wasm file ${url} could not be fetched: ${error.message}`);
  }
  const contentType = response.headers.get('content-type') ?? '';
  const answer = `HTTP ${response.status}${response.statusText ? ` ${response.statusText}` : ''}${contentType ? `, ${contentType}` : ''}`;
  if (!response.ok) {
    const page = /^text\/html\b/i.test(contentType) ? ': the server sent an HTML page in its place' : '';
    throw new Error(`the engine's wasm file ${url} could not be loaded (${answer})${page}`);
  }
  const bytes = new Uint8Array(await response.arrayBuffer());
  checkWasm(bytes, url, answer, contentType);
  return bytes;
}
