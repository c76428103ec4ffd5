#!/usr/bin/env python3
"""Serves quivel's page on 127.0.0.1, and nothing else of the build folder.

Usage: serve-web.py DIR [--port N] [--next-free] [--mount PREFIX=DIR]...

Only the files that DIR/page-files.txt names (the build writes it) are
served, from DIR at /, and from each mounted DIR at /PREFIX/; anything else,
the build's CMakeCache.txt and compile_commands.json among it, is 404.
/ is index.html.

--port 0 takes a free port from the system. A port that is taken ends the
server with one line and status 1, unless --next-free asks for the next
free port above it; so does a port that is no whole number from 0 to 65535
(with --run-sh the line names QUIVEL_WEB_PORT, where run.sh took it from).
The line "serving on PORT" (or the run.sh line with the address) is printed
once the port is bound.

A name on the list is served only while it is a regular file inside its
folder: a symlink out of the folder, a folder or a device is 404. A browser
that accepts gzip gets the file gzipped. A client that drops its connection
costs the log one line, and any other fault in a request one line too.
"""
import argparse
import email.utils
import errno
import gzip
import io
import http.server
import os
import re
import socket
import socketserver
import stat
import sys
import threading


def page_files(folder):
    with open(os.path.join(folder, 'page-files.txt')) as f:
        return {line.strip() for line in f if line.strip()}


def accepts_gzip(header):
    """Whether an Accept-Encoding header takes gzip (not with q=0)."""
    for part in (header or '').split(','):
        fields = [field.strip() for field in part.split(';')]
        if fields[0].lower() not in ('gzip', '*'):
            continue
        quality = next((f[2:] for f in fields[1:] if f.replace(' ', '').startswith('q=')), '1')
        try:
            return float(quality) > 0
        except ValueError:
            return False
    return False


class GzipCache:
    """Each file gzipped once for as long as it stays the same file: the
    page's wasm takes a second to compress, and every load asks for it."""

    def __init__(self):
        self.lock = threading.Lock()
        self.made = {}  # path -> ((device, inode, size, mtime), bytes)

    def get(self, path, identity, data):
        with self.lock:
            kept = self.made.get(path)
            if kept and kept[0] == identity:
                return kept[1]
        packed = gzip.compress(data, compresslevel=6, mtime=0)
        with self.lock:
            self.made[path] = (identity, packed)
        return packed


class PageHandler(http.server.SimpleHTTPRequestHandler):
    roots = {}  # URL prefix ('' or 'name/') -> (folder, allowed file names)
    gzipped = GzipCache()

    def translate_path(self, path):
        path = path.split('?', 1)[0].split('#', 1)[0].lstrip('/')
        for prefix, (folder, names) in sorted(self.roots.items(), key=lambda item: -len(item[0])):
            if not path.startswith(prefix):
                continue
            name = path[len(prefix):] or 'index.html'
            return os.path.join(folder, name) if name in names else ''
        return ''

    def open_page_file(self):
        """The named file, opened, with its status; None unless it is a
        regular file whose real path lies inside its folder."""
        path = self.translate_path(self.path)
        if not path:
            return None
        folder = os.path.realpath(os.path.dirname(path))
        real = os.path.realpath(path)
        if os.path.commonpath([folder, real]) != folder:
            return None  # a link that leads out of the folder
        try:
            fd = os.open(real, os.O_RDONLY | getattr(os, 'O_NOFOLLOW', 0) | getattr(os, 'O_NONBLOCK', 0))
        except OSError:
            return None
        info = os.fstat(fd)
        if not stat.S_ISREG(info.st_mode):
            os.close(fd)
            return None
        return real, os.fdopen(fd, 'rb'), info

    def send_head(self):
        opened = self.open_page_file()
        if opened is None:
            self.send_error(404, 'Not one of the page\'s files')
            return None
        path, f, info = opened
        with f:
            data = f.read()
        encoding = None
        if accepts_gzip(self.headers.get('Accept-Encoding')):
            identity = (info.st_dev, info.st_ino, info.st_size, info.st_mtime_ns)
            data = self.gzipped.get(path, identity, data)
            encoding = 'gzip'
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Last-Modified', email.utils.formatdate(info.st_mtime, usegmt=True))
        self.send_header('Vary', 'Accept-Encoding')
        if encoding:
            self.send_header('Content-Encoding', encoding)
        self.end_headers()
        return io.BytesIO(data)

    def log_message(self, format, *args):
        pass  # one line per request would bury the address that run.sh printed


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    # The system's longest queue of connections waiting to be taken: a page
    # opened in many tabs at once asks for its files all together.
    request_queue_size = socket.SOMAXCONN

    def handle_error(self, request, client_address):
        """One line for a request that failed, never a traceback: a browser
        that closes a tab mid-download is no fault of the server's."""
        error = sys.exc_info()[1]
        where = f'{client_address[0]}:{client_address[1]}' if client_address else 'a client'
        if isinstance(error, (ConnectionError, TimeoutError, socket.timeout)):
            said = f'serve-web.py: {where} dropped the connection ({error.strerror or error})'
        else:
            said = f'serve-web.py: a request from {where} failed: {type(error).__name__}: {error}'
        print(said, file=sys.stderr, flush=True)


def bind(port, next_free, tries=100):
    for candidate in range(port, port + (tries if next_free and port else 1)):
        try:
            return Server(('127.0.0.1', candidate), PageHandler)
        except OSError as error:
            if error.errno != errno.EADDRINUSE:
                raise
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('folder')
    parser.add_argument('--port', default='8000')
    parser.add_argument('--next-free', action='store_true')
    parser.add_argument('--mount', action='append', default=[])
    parser.add_argument('--run-sh', action='store_true', help='print the line ./run.sh --web prints')
    options = parser.parse_args()
    if not re.fullmatch(r'[0-9]{1,5}', options.port) or int(options.port) > 65535:
        named = 'QUIVEL_WEB_PORT=' if options.run_sh else '--port '
        print(f'{"run.sh --web" if options.run_sh else "serve-web.py"}: {named}{options.port} is no port: '
              f'give a whole number from 0 (any free port) to 65535', file=sys.stderr)
        return 1
    options.port = int(options.port)
    PageHandler.roots[''] = (options.folder, page_files(options.folder))
    for mount in options.mount:
        prefix, folder = mount.split('=', 1)
        PageHandler.roots[prefix.strip('/') + '/'] = (folder, page_files(folder))
    try:
        server = bind(options.port, options.next_free)
    except OSError as error:
        print(f'{"run.sh --web" if options.run_sh else "serve-web.py"}: cannot serve on port {options.port} of '
              f'127.0.0.1: {error.strerror or error}', file=sys.stderr)
        return 1
    if server is None:
        print(f'run.sh --web: port {options.port} on 127.0.0.1 is taken; choose another with '
              f'QUIVEL_WEB_PORT=PORT ./run.sh --web', file=sys.stderr)
        return 1
    port = server.server_address[1]
    if options.run_sh:
        moved = f' (port {options.port} is taken)' if port != options.port else ''
        print(f'quivel in the browser: open http://127.0.0.1:{port}/{moved} (Ctrl-C stops the server)', flush=True)
    else:
        print(f'serving on {port}', flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == '__main__':
    sys.exit(main())
