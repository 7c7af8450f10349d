// Serves the page's static folder on 127.0.0.1 only: the files under that
// folder and nothing else (no listing, no path outside it, no symbolic link
// out of it), with the page's Content-Security-Policy.
//
//   node web/serve.mjs SITE-DIR [--port N]   (N 0: any free port)
//
// Prints the address once it listens.
import { createServer } from 'node:http';
import { createReadStream, promises as fs } from 'node:fs';
import path from 'node:path';

const kTypes = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png', '.bmp': 'image/bmp',
  '.wav': 'audio/wav', '.elf': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
  '.json': 'application/json',
};
export const kContentSecurityPolicy =
  "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; img-src 'self' blob: data:; " +
  "connect-src 'self'; worker-src 'self'; media-src 'self' blob:; object-src 'none'; base-uri 'none'; " +
  "form-action 'none'; frame-ancestors 'none'";

// The real path of the file a request names, or null when it names nothing
// the folder holds.
async function resolve(root, urlPath) {
  let name;
  try {
    name = decodeURIComponent(urlPath.split('?')[0]);
  } catch {
    return null;
  }
  if (name.includes('\0')) return null;
  if (name.endsWith('/')) name += 'index.html';
  const wanted = path.join(root, path.normalize(name));
  try {
    const real = await fs.realpath(wanted);
    if (real !== root && !real.startsWith(root + path.sep)) return null;
    const stat = await fs.stat(real);
    return stat.isFile() ? { real, size: stat.size } : null;
  } catch {
    return null;
  }
}

export async function serve(siteDir, port) {
  const root = await fs.realpath(siteDir);
  const server = createServer(async (req, res) => {
    const headers = { 'Content-Security-Policy': kContentSecurityPolicy, 'X-Content-Type-Options': 'nosniff',
                      'Cache-Control': 'no-cache' };
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { ...headers, Allow: 'GET, HEAD' }).end();
      return;
    }
    const file = await resolve(root, req.url || '/');
    if (!file) {
      res.writeHead(404, { ...headers, 'Content-Type': 'text/plain; charset=utf-8' }).end('Not found\n');
      return;
    }
    const type = kTypes[path.extname(file.real).toLowerCase()] || 'application/octet-stream';
    res.writeHead(200, { ...headers, 'Content-Type': type, 'Content-Length': file.size });
    if (req.method === 'HEAD') res.end();
    else createReadStream(file.real).pipe(res);
  });
  await new Promise((ok, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', ok);
  });
  return server;
}

async function main() {
  const args = process.argv.slice(2);
  const site = args[0];
  let port = 8040;
  const at = args.indexOf('--port');
  if (at >= 0) port = Number(args[at + 1]);
  if (!site || !Number.isInteger(port) || port < 0 || port > 65535) {
    console.error('usage: node web/serve.mjs SITE-DIR [--port N]');
    process.exit(2);
  }
  try {
    const server = await serve(site, port);
    console.log(`The album's page: http://127.0.0.1:${server.address().port}/  (Ctrl-C stops the server)`);
  } catch (e) {
    console.error(`serve: ${e.message}`);
    process.exit(1);
  }
}

if (import.meta.url === `file://${process.argv[1]}`) main();
