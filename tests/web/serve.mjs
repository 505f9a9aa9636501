// A static file server for the browser build, on 127.0.0.1 only, at a port the system
// picks. Prints the port on its first line of output; stops on SIGTERM or SIGINT. With
// --gzip it sends each file gzip -9 compressed to a browser that accepts it, as a site
// should serve the files. GET and HEAD, with Last-Modified and an ETag of the file's
// time and size (as a site's server sends them, for the page's watch of an issue file).
// usage: node serve.mjs DIR [--gzip]
import { createServer } from 'node:http';
import { gzipSync, constants as zlib } from 'node:zlib';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const root = normalize(process.argv[2] || '.');
const compress = process.argv.includes('--gzip');
const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.corvanta': 'application/octet-stream',
  '.log': 'text/plain; charset=utf-8',
};

const server = createServer(async (request, response) => {
  const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
  if (path === '/favicon.ico') {  // the page names its icon, favicon.png
    response.writeHead(204).end();
    return;
  }
  const file = normalize(join(root, path));
  const head = request.method === 'HEAD';
  if ((request.method !== 'GET' && !head) || !file.startsWith(root + sep) || !types[extname(file)]) {
    response.writeHead(404).end();
    return;
  }
  try {
    const { mtime, mtimeMs, size } = await stat(file);
    let body = await readFile(file);
    const headers = { 'Content-Type': types[extname(file)], 'Cache-Control': 'no-store',
      'Last-Modified': mtime.toUTCString(), ETag: `"${Math.round(mtimeMs * 1000).toString(36)}-${size.toString(36)}"` };
    if (compress && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = gzipSync(body, { level: zlib.Z_BEST_COMPRESSION });
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers).end(head ? undefined : body);
  } catch {
    response.writeHead(404).end();
  }
});
server.listen(0, '127.0.0.1', () => console.log(server.address().port));
for (const signal of ['SIGTERM', 'SIGINT']) process.on(signal, () => process.exit(0));
