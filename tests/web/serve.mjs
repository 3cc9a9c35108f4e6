// A plain static server for the built page on a free loopback port, like any host a player might
// put it on: no compression, and (with `maxAge`) a Cache-Control that lets browsers keep every
// file that long, as many hosts do. The page's own server is scripts/web-serve.py.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';

const types = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
               '.webmanifest': 'application/manifest+json', '.png': 'image/png', '.data': 'application/octet-stream'};

export function serve(dir, {maxAge = 0} = {}) {
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    const file = path.join(dir, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const headers = {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
                     'Content-Length': fs.statSync(file).size};
    if (maxAge > 0) headers['Cache-Control'] = `max-age=${maxAge}`;
    res.writeHead(200, headers);
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}
