#!/usr/bin/env python3
"""Serves quivel's page on 127.0.0.1, and nothing else of the build folder.

Usage: serve-web.py DIR [--port N] [--next-free] [--mount PREFIX=DIR]...

Only the files that DIR/page-files.txt names (the build writes it) are
served, from DIR at /, and from each mounted DIR at /PREFIX/; anything else,
the build's CMakeCache.txt and compile_commands.json among it, is 404.
/ is index.html.

--port 0 takes a free port from the system. A port that is taken ends the
server with one line and status 1, unless --next-free asks for the next
free port above it. The line "serving on PORT" (or the run.sh line with the
address) is printed once the port is bound.
"""
import argparse
import errno
import http.server
import os
import socketserver
import sys


def page_files(folder):
    with open(os.path.join(folder, 'page-files.txt')) as f:
        return {line.strip() for line in f if line.strip()}


class PageHandler(http.server.SimpleHTTPRequestHandler):
    roots = {}  # URL prefix ('' or 'name/') -> (folder, allowed file names)

    def translate_path(self, path):
        path = path.split('?', 1)[0].split('#', 1)[0].lstrip('/')
        for prefix, (folder, names) in sorted(self.roots.items(), key=lambda item: -len(item[0])):
            if not path.startswith(prefix):
                continue
            name = path[len(prefix):] or 'index.html'
            return os.path.join(folder, name) if name in names else ''
        return ''

    def send_head(self):
        if not self.translate_path(self.path):
            self.send_error(404, 'Not one of the page\'s files')
            return None
        return super().send_head()

    def log_message(self, format, *args):
        pass  # one line per request would bury the address that run.sh printed


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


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
    parser.add_argument('--port', type=int, default=8000)
    parser.add_argument('--next-free', action='store_true')
    parser.add_argument('--mount', action='append', default=[])
    parser.add_argument('--run-sh', action='store_true', help='print the line ./run.sh --web prints')
    options = parser.parse_args()
    PageHandler.roots[''] = (options.folder, page_files(options.folder))
    for mount in options.mount:
        prefix, folder = mount.split('=', 1)
        PageHandler.roots[prefix.strip('/') + '/'] = (folder, page_files(folder))
    server = bind(options.port, options.next_free)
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
