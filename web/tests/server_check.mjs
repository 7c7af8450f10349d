// The local server (web/serve.mjs) serves the built folder's files and
// nothing else: no path out of it (dot segments, encoded or not, a
// symbolic link), no listing, no other method; the page's types and its
// Content-Security-Policy.  Run by ctest as web_server, without a browser:
//
//   node --test web/tests/server_check.mjs
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { serve } from '../serve.mjs';

let server, port, dir;

before(async () => {
  dir = mkdtempSync(path.join(tmpdir(), 'album-serve-'));
  const site = path.join(dir, 'site');
  mkdirSync(path.join(site, 'album'), { recursive: true });
  writeFileSync(path.join(site, 'index.html'), '<!doctype html>');
  writeFileSync(path.join(site, 'album-page.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  writeFileSync(path.join(dir, 'secret.txt'), 'outside');
  symlinkSync(path.join(dir, 'secret.txt'), path.join(site, 'link.txt'));
  server = await serve(site, 0);
  port = server.address().port;
});

after(() => server.close());

// The raw path goes out as written: no client-side normalisation.
function get(rawPath, method = 'GET') {
  return new Promise((ok, fail) => {
    const req = request({ host: '127.0.0.1', port, path: rawPath, method }, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', fail);
    req.end();
  });
}

test('the folder\'s files, with their types and the page\'s policy', async () => {
  const page = await get('/');
  assert.equal(page.status, 200);
  assert.match(page.headers['content-type'], /^text\/html/);
  assert.match(page.headers['content-security-policy'], /default-src 'self'/);
  assert.equal((await get('/album-page.wasm')).headers['content-type'], 'application/wasm');
});

test('nothing outside the folder, no listing, no other method', async () => {
  for (const p of ['/../secret.txt', '/%2e%2e/secret.txt', '/album/..%2f..%2fsecret.txt', '/link.txt', '/album/',
                   '/missing.js', '/%00', '/%zz']) {
    assert.equal((await get(p)).status, 404, p);
  }
  assert.equal((await get('/index.html', 'POST')).status, 405);
});

test('it listens on 127.0.0.1 only', () => {
  assert.equal(server.address().address, '127.0.0.1');
});
