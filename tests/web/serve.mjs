// A static file server on 127.0.0.1 at a free port, for the pages under test.
// It answers as Python's http.server does (scripts/run web): no Cache-Control,
// a Last-Modified from the file's time, and 304 to an If-Modified-Since not
// older than it, so a browser caches the files as it would there.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import http from 'node:http';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, before } from 'node:test';

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
  '.txt': 'text/plain; charset=utf-8',
};

// Returns { url, requests, close(), reopen() }: url ends with '/'; requests
// is the path of every request received, in order; close() stops answering
// (the network gone) and reopen() answers again on the same port.
// cacheControl, if given, is every answer's Cache-Control (a server that
// says 'no-cache', say).
export async function ServeFolder(folder, { cacheControl } = {}) {
  const root = path.resolve(folder);
  const requests = [];
  const server = http.createServer(async (request, response) => {
    try {
      let pathname = decodeURIComponent(new URL(request.url, 'http://x').pathname);
      requests.push(pathname);
      if (pathname.endsWith('/')) pathname += 'index.html';
      const file = path.resolve(root, '.' + pathname);
      if (file !== root && !file.startsWith(root + path.sep)) throw Object.assign(new Error(), { code: 'ENOENT' });
      const body = await fs.readFile(file);
      // HTTP dates have whole seconds.
      const modified = Math.floor((await fs.stat(file)).mtimeMs / 1000) * 1000;
      const since = Date.parse(request.headers['if-modified-since'] ?? '');
      if (!request.headers['if-none-match'] && modified <= since) {
        response.writeHead(304);
        response.end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': types[path.extname(file)] ?? 'application/octet-stream',
        'Content-Length': body.length,
        'Last-Modified': new Date(modified).toUTCString(),
        ...(cacheControl ? { 'Cache-Control': cacheControl } : {}),
      });
      response.end(body);
    } catch (error) {
      response.writeHead(error.code === 'ENOENT' || error.code === 'EISDIR' ? 404 : 500);
      response.end();
    }
  });
  // No keep-alive sockets may hold close() open after a test.
  server.keepAliveTimeout = 1;
  const listen = (port) => new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', reject);
      resolve();
    });
  });
  await listen(0);
  const { port } = server.address();
  return {
    url: `http://127.0.0.1:${port}/`,
    requests,
    close: () => new Promise((resolve) => {
      if (!server.listening) return resolve();
      server.closeAllConnections();
      server.close(() => resolve());
    }),
    reopen: () => listen(port),
  };
}

// The built site in folder served for the tests of the file that calls this at
// its top level: from before its first test until after its last. The object
// returned takes ServeFolder's url, requests, close and reopen once served.
export function ServeSiteForTests(folder) {
  const served = {};
  before(async () => {
    assert.ok(existsSync(path.join(folder, 'index.html')), `no site in ${folder}: build it first`);
    Object.assign(served, await ServeFolder(folder));
  });
  after(async () => {
    await served.close?.();
  });
  return served;
}
