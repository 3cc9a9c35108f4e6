#!/usr/bin/env python3
"""Serves the built web page (scripts/web.sh --serve runs it) the way a phone wants it: the
brotli (.br) or gzip (.gz) copy that web.sh made beside each file, when the browser takes that
encoding, with the content type of the file itself; an ETag on every answer, so that a reload
revalidates in one round trip; and cache headers that never let a browser keep an old build:
the page's files have fixed names, so each use asks whether they changed (a 304 when not),
while the icons may be kept for a day.

Usage: web-serve.py DIR [--host ADDR] [--port N] [--log] [--throttle BYTES_PER_SECOND]
(port 0 takes a free one; the first line printed says which; --log prints a line per answer:
method, path, status, bytes of body sent and encoding, like "GET /game.wasm 200 366615 br";
--throttle sends every body through one shared link of that speed, as a phone on a slow line
gets them, for measuring: scripts/web-bench.sh)
"""
import argparse
import http.server
import os
import sys
import threading
import time
import urllib.parse

TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.wasm': 'application/wasm',
    '.data': 'application/octet-stream',
    '.webmanifest': 'application/manifest+json',
    '.png': 'image/png',
    '.json': 'application/json',
}
ENCODINGS = [('br', '.br'), ('gzip', '.gz')]  # in order of preference


def accepted(header):
    """The encodings an Accept-Encoding header allows (those not given q=0)."""
    out = set()
    for part in (header or '').split(','):
        name, _, params = part.strip().partition(';')
        q = params.strip()
        if q.startswith('q='):
            try:
                if float(q[2:]) <= 0:
                    continue
            except ValueError:
                continue
        if name:
            out.add(name.strip().lower())
    return out


class Handler(http.server.BaseHTTPRequestHandler):
    root = '.'
    log_answers = False
    log_lock = threading.Lock()
    rate = 0               # bytes a second of the shared link; 0: as fast as it goes
    link_lock = threading.Lock()
    link_free = 0.0        # when the link has sent what it was given so far
    protocol_version = 'HTTP/1.1'

    def log_message(self, fmt, *args):  # quiet: the standard line per request is noise here
        pass

    def pace(self, size):
        """Waits for the shared link to have sent `size` more bytes: the answers in flight share it."""
        if not self.rate:
            return
        with self.link_lock:
            now = time.monotonic()
            done = max(now, Handler.link_free) + size / self.rate
            Handler.link_free = done
        time.sleep(max(0.0, done - time.monotonic()))

    def log_answer(self, status, size, encoding):
        if self.log_answers:
            with self.log_lock:
                sys.stdout.write('%s %s %d %d %s\n' % (self.command, urllib.parse.urlsplit(self.path).path, status,
                                                       size, encoding or '-'))
                sys.stdout.flush()

    def do_HEAD(self):
        self.answer(body=False)

    def do_GET(self):
        self.answer(body=True)

    def answer(self, body):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        if path.endswith('/'):
            path += 'index.html'
        root = os.path.realpath(self.root)
        file = os.path.realpath(os.path.join(root, path.lstrip('/')))
        # Nothing outside the folder, and never a precompressed copy by its own name.
        if not file.startswith(root + os.sep) or not os.path.isfile(file) or file.endswith(('.br', '.gz')):
            self.send_error(404)
            self.log_answer(404, 0, None)
            return
        served, encoding = file, None
        allowed = accepted(self.headers.get('Accept-Encoding'))
        for name, suffix in ENCODINGS:
            if name in allowed and os.path.isfile(file + suffix) and \
                    os.path.getmtime(file + suffix) >= os.path.getmtime(file):
                served, encoding = file + suffix, name
                break
        stat = os.stat(served)
        etag = '"%x-%x%s"' % (int(stat.st_mtime_ns // 1000), stat.st_size, '-' + encoding if encoding else '')
        cache = 'public, max-age=86400' if file.endswith('.png') else 'no-cache'
        headers = {'Content-Type': TYPES.get(os.path.splitext(file)[1], 'application/octet-stream'),
                   'Cache-Control': cache, 'ETag': etag, 'Vary': 'Accept-Encoding'}
        if encoding:
            headers['Content-Encoding'] = encoding
        if etag in [t.strip() for t in self.headers.get('If-None-Match', '').split(',')]:
            self.send_response(304)
            for k, v in headers.items():
                if k != 'Content-Type':
                    self.send_header(k, v)
            self.send_header('Content-Length', '0')
            self.end_headers()
            self.log_answer(304, 0, encoding)
            return
        self.send_response(200)
        for k, v in headers.items():
            self.send_header(k, v)
        self.send_header('Content-Length', str(stat.st_size))
        self.end_headers()
        if body:
            with open(served, 'rb') as f:
                while True:
                    chunk = f.read(1 << 14 if self.rate else 1 << 16)
                    if not chunk:
                        break
                    self.pace(len(chunk))
                    self.wfile.write(chunk)
        self.log_answer(200, stat.st_size if body else 0, encoding)


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A browser that drops a download it no longer wants is no error of ours.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description='Serves the built web page with its precompressed files.')
    parser.add_argument('dir')
    parser.add_argument('--host', default='127.0.0.1')
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--log', action='store_true', help='print a line for every answer')
    parser.add_argument('--throttle', type=int, default=0, metavar='BYTES_PER_SECOND',
                        help='send the bodies through one shared link of this speed')
    args = parser.parse_args()
    if args.throttle < 0:
        sys.exit('web-serve.py: --throttle takes bytes a second (0 or more), not %d' % args.throttle)
    if not os.path.isfile(os.path.join(args.dir, 'index.html')):
        sys.exit('web-serve.py: %s has no index.html; build the page first (scripts/web.sh)' % args.dir)
    Handler.root = args.dir
    Handler.log_answers = args.log
    Handler.rate = args.throttle
    server = Server((args.host, args.port), Handler)
    server.daemon_threads = True
    print('web-serve.py: serving %s on http://%s:%d/ (Ctrl-C stops)' % (args.dir, args.host, server.server_port),
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == '__main__':
    main()
