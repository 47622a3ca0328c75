// Serves a static site on 127.0.0.1 with the headers that make a page cross-origin isolated,
// which the engine's fast mode needs for SharedArrayBuffer. Node's standard library only.
//
//   node web/serve.mjs [--no-isolation] [--port N] [ROOT]     (ROOT defaults to build/web)
import { createServer } from 'node:http';
import { createReadStream } from 'node:fs';
import { stat } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const MIME_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.map': 'application/json',
  '.wasm': 'application/wasm',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.txt': 'text/plain; charset=utf-8',
  '.pgn': 'application/x-chess-pgn',
};

const ISOLATION_HEADERS = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
  'Cross-Origin-Resource-Policy': 'same-origin',
};

// The file under `root` that a request path names, or null for a path that leaves the root.
function resolveFile(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath);
  } catch {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  return file === root || file.startsWith(root + path.sep) ? file : null;
}

export async function startServer({ root = 'build/web', port = 0, host = '127.0.0.1', isolation = true } = {}) {
  const base = path.resolve(root);
  const server = createServer(async (request, response) => {
    const headers = { 'Cache-Control': 'no-cache', 'X-Content-Type-Options': 'nosniff' };
    if (isolation) Object.assign(headers, ISOLATION_HEADERS);
    const fail = (status, text) => {
      response.writeHead(status, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' });
      response.end(text + '\n');
    };
    if (request.method !== 'GET' && request.method !== 'HEAD') return fail(405, 'method not allowed');
    let url;
    try {
      url = new URL(request.url, 'http://localhost');
    } catch {
      return fail(400, 'bad request');
    }
    let file = resolveFile(base, url.pathname);
    if (!file) return fail(404, 'not found');
    try {
      let info = await stat(file);
      if (info.isDirectory()) {
        // Relative links in the directory's page resolve against its address, which must end in a
        // slash. One leading slash only, so that the address cannot name another host.
        if (!url.pathname.endsWith('/')) {
          const location = `/${url.pathname.replace(/^\/+/, '')}/${url.search}`;
          response.writeHead(301, { ...headers, Location: location });
          return response.end();
        }
        file = path.join(file, 'index.html');
        info = await stat(file);
      }
      if (!info.isFile()) return fail(404, 'not found');
      const type = MIME_TYPES[path.extname(file).toLowerCase()] ?? 'application/octet-stream';
      response.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Length': info.size });
      if (request.method === 'HEAD') return response.end();
      createReadStream(file).on('error', () => response.destroy()).pipe(response);
    } catch {
      fail(404, 'not found');
    }
  });
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, resolve);
  });
  const address = server.address();
  return {
    url: `http://${host}:${address.port}/`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}

function usage(message) {
  if (message) console.error(`serve.mjs: ${message}`);
  console.error('usage: node web/serve.mjs [--no-isolation] [--port N] [ROOT]');
  process.exit(2);
}

async function main(args) {
  let root = 'build/web', port = 8080, isolation = true;
  for (let i = 0; i < args.length; i++) {
    const arg = args[i];
    if (arg === '--no-isolation') isolation = false;
    else if (arg === '--port') {
      port = Number(args[++i]);
      if (!Number.isInteger(port) || port < 0 || port > 65535) usage('--port needs a number from 0 to 65535');
    } else if (arg === '--help' || arg === '-h') usage();
    else if (arg.startsWith('-')) usage(`unknown option ${arg}`);
    else root = arg;
  }
  try {
    if (!(await stat(root)).isDirectory()) usage(`${root} is not a directory`);
  } catch {
    usage(`${root} does not exist (build it with scripts/build-web)`);
  }
  const server = await startServer({ root, port, isolation }).catch((error) => {
    console.error(`serve.mjs: cannot listen on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
  console.log(`Serving ${path.resolve(root)} at ${server.url}` +
    (isolation ? ' (cross-origin isolated)' : ' (without isolation: the engine runs in its fallback mode)'));
  console.log('Press Ctrl+C to stop.');
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main(process.argv.slice(2));
