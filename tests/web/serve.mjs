// A static file server for the browser build, on 127.0.0.1 only, at a port the system
// picks. Prints the port on its first line of output; stops on SIGTERM or SIGINT.
// usage: node serve.mjs DIR
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const root = normalize(process.argv[2] || '.');
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
};

const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  if (path === '/favicon.ico') {  // the page names its icon, favicon.png
    response.writeHead(204).end();
    return;
  }
  const file = normalize(join(root, path));
  if (request.method !== 'GET' || !file.startsWith(root + sep) || !types[extname(file)]) {
    response.writeHead(404).end();
    return;
  }
  try {
    const body = await readFile(file);
    response.writeHead(200, { 'Content-Type': types[extname(file)], 'Content-Length': body.length, 'Cache-Control': 'no-store' })
      .end(body);
  } catch {
    response.writeHead(404).end();
  }
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(0));
