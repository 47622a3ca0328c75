// The local server: isolation headers, MIME types, and nothing outside its root.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { connect } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { startServer } from '../../web/serve.mjs';

let scratch, root, isolated, plain;
before(async () => {
  scratch = mkdtempSync(path.join(tmpdir(), 'quellark-serve-'));
  root = path.join(scratch, 'site');
  mkdirSync(path.join(root, 'engine'), { recursive: true });
  writeFileSync(path.join(root, 'index.html'), '<!doctype html><title>site</title>');
  writeFileSync(path.join(root, 'engine', 'quellark.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  writeFileSync(path.join(root, 'engine', 'quellark.js'), 'export default 1;');
  writeFileSync(path.join(root, 'engine', 'index.html'), 'console');
  writeFileSync(path.join(root, 'engine', 'quellark.js.map'), '{"version":3}');
  writeFileSync(path.join(root, 'manifest.webmanifest'), '{"name":"site"}');
  writeFileSync(path.join(scratch, 'secret.txt'), 'outside the root');
  isolated = await startServer({ root, isolation: true });
  plain = await startServer({ root, isolation: false });
});
after(async () => {
  await isolated?.close();
  await plain?.close();
  rmSync(scratch, { recursive: true, force: true });
});

// A raw request, so that paths reach the server exactly as written.
function get(server, rawPath, method = 'GET') {
  const { port } = new URL(server.url);
  return new Promise((resolve, reject) => {
    const req = request({ host: '127.0.0.1', port, path: rawPath, method }, (res) => {
      let body = '';
      res.setEncoding('latin1');
      res.on('data', (chunk) => (body += chunk));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('listens on 127.0.0.1 only', () => {
  assert.match(isolated.url, /^http:\/\/127\.0\.0\.1:\d+\/$/);
});

test('files come with their MIME types, directories with their index.html', async () => {
  for (const [file, type, body] of [
    ['/', /^text\/html/, '<!doctype html><title>site</title>'],
    ['/engine/', /^text\/html/, 'console'],
    ['/engine/quellark.wasm', /^application\/wasm$/, '\0asm'],
    ['/engine/quellark.js', /^text\/javascript/, 'export default 1;'],
    ['/engine/quellark.js.map', /^application\/json$/, '{"version":3}'],
    ['/manifest.webmanifest', /^application\/manifest\+json$/, '{"name":"site"}'],
  ]) {
    const res = await get(isolated, file);
    assert.equal(res.status, 200, file);
    assert.match(res.headers['content-type'], type, file);
    assert.equal(res.body, body, file);
  }
});

test('isolation headers on every response with isolation, on none without', async () => {
  for (const file of ['/', '/engine/quellark.wasm', '/missing']) {
    const on = (await get(isolated, file)).headers;
    assert.equal(on['cross-origin-opener-policy'], 'same-origin', file);
    assert.equal(on['cross-origin-embedder-policy'], 'require-corp', file);
    const off = (await get(plain, file)).headers;
    assert.equal(off['cross-origin-opener-policy'], undefined, file);
    assert.equal(off['cross-origin-embedder-policy'], undefined, file);
  }
});

test('nothing outside the root is served, however the path is written', async () => {
  for (const rawPath of ['/../secret.txt', '/engine/../../secret.txt', '/%2e%2e/secret.txt', '/..%2fsecret.txt',
    '/engine/%2e%2e%2f%2e%2e%2fsecret.txt', '/%00', '/%', '/engine/..%5c..%5csecret.txt']) {
    const res = await get(isolated, rawPath);
    assert.notEqual(res.status, 200, rawPath);
    assert.doesNotMatch(res.body, /outside the root/, rawPath);
  }
});

test('only GET and HEAD', async () => {
  assert.equal((await get(isolated, '/', 'POST')).status, 405);
  const head = await get(isolated, '/engine/quellark.wasm', 'HEAD');
  assert.equal(head.status, 200);
  assert.equal(head.body, '');
});

test('a directory named without its slash is redirected to it, so that its page finds its files', async () => {
  for (const [rawPath, location] of [['/engine', '/engine/'], ['/engine?mode=x', '/engine/?mode=x'], ['/.//engine', '/engine/']]) {
    const res = await get(isolated, rawPath);
    assert.equal(res.status, 301, rawPath);
    assert.equal(res.headers.location, location, rawPath);
  }
});

// Bytes straight onto a socket: the request line as a broken client sends it.
function rawRequest(server, text) {
  return new Promise((resolve, reject) => {
    const socket = connect(new URL(server.url).port, '127.0.0.1', () => socket.end(text));
    let reply = '';
    socket.setEncoding('latin1');
    socket.on('data', (chunk) => (reply += chunk));
    socket.on('end', () => resolve(reply));
    socket.on('error', reject);
  });
}

test('a malformed request gets an error and the server goes on serving', async () => {
  for (const line of ['GET //[ HTTP/1.1', 'GET http://[ HTTP/1.1', 'GET /%zz HTTP/1.1']) {
    const reply = await rawRequest(isolated, `${line}\r\nHost: x\r\nConnection: close\r\n\r\n`);
    assert.match(reply, /^HTTP\/1\.1 4\d\d /, line);
  }
  assert.equal((await get(isolated, '/')).status, 200);
});
