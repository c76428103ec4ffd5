#!/usr/bin/env python3
"""scripts/serve-web.py against what a user, a browser and a hostile folder
give it: bad QUIVEL_WEB_PORT values, listed names that are links out of the
folder or no regular file, gzip for a browser that takes it, clients that
drop their connection mid-file, and a crowd of connections at once.

Usage: serve_web_test.py ROOT (the checkout). Exits 1 on any failure.
"""
import gzip
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

ROOT = sys.argv.pop(1) if len(sys.argv) > 1 else os.getcwd()
SERVER = os.path.join(ROOT, 'scripts', 'serve-web.py')


def run_server(folder, *args):
    """serve-web.py on a free port; (process, port) once it says so."""
    process = subprocess.Popen([sys.executable, '-u', SERVER, folder, '--port', '0', *args],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    if not line.startswith('serving on '):
        process.kill()
        raise AssertionError('the server said: ' + line + process.stderr.read())
    return process, int(line.split()[-1])


def stop(process):
    process.send_signal(signal.SIGCONT)
    process.terminate()
    _, err = process.communicate(timeout=10)
    return err


class Folder:
    """A build folder: index.html, a 1 MB quivel.wasm, and names on the list
    that are a link out of the folder, a link inside it, a folder and a FIFO."""

    def __init__(self, base):
        self.path = os.path.join(base, 'build')
        os.mkdir(self.path)
        outside = os.path.join(base, 'secret.txt')
        with open(outside, 'w') as f:
            f.write('not the page\n')
        with open(os.path.join(self.path, 'index.html'), 'w') as f:
            f.write('<!doctype html><title>quivel</title>\n' * 50)
        # Compressible, but not a run of one byte: the wasm is most of a load.
        self.wasm = b''.join(struct.pack('<I', (i * 2654435761) % 1000) for i in range(256 * 1024))
        with open(os.path.join(self.path, 'quivel.wasm'), 'wb') as f:
            f.write(self.wasm)
        os.symlink(outside, os.path.join(self.path, 'escape.js'))
        os.symlink('index.html', os.path.join(self.path, 'inside.html'))
        os.mkdir(os.path.join(self.path, 'folder.js'))
        os.mkfifo(os.path.join(self.path, 'fifo.js'))
        with open(os.path.join(self.path, 'page-files.txt'), 'w') as f:
            f.write('index.html\nquivel.wasm\nescape.js\ninside.html\nfolder.js\nfifo.js\n')


def fetch(port, name, encoding=None):
    request = urllib.request.Request(f'http://127.0.0.1:{port}/{name}')
    if encoding:
        request.add_header('Accept-Encoding', encoding)
    try:
        with urllib.request.urlopen(request, timeout=10) as response:
            return response.status, response.headers, response.read()
    except urllib.error.HTTPError as error:
        return error.code, error.headers, b''


class PortTest(unittest.TestCase):
    def test_bad_ports_are_refused_in_one_line_naming_the_variable(self):
        with tempfile.TemporaryDirectory() as base:
            folder = Folder(base)
            for value in ['99999', '-5', 'abc', '65536', '80x', ' 8000', '']:
                with self.subTest(port=value):
                    run = subprocess.run([sys.executable, SERVER, folder.path, '--run-sh', '--port=' + value],
                                         capture_output=True, text=True, timeout=20)
                    lines = run.stderr.strip().split('\n')
                    self.assertEqual(run.returncode, 1, run.stderr)
                    self.assertEqual(len(lines), 1, run.stderr)
                    self.assertIn('QUIVEL_WEB_PORT=' + value + ' ', lines[0])
                    self.assertEqual(run.stdout, '')


class ServedTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = tempfile.TemporaryDirectory()
        cls.folder = Folder(cls.base.name)
        cls.server, cls.port = run_server(cls.folder.path)

    @classmethod
    def tearDownClass(cls):
        stop(cls.server)
        cls.base.cleanup()

    def test_only_regular_files_inside_the_folder(self):
        codes = {name: fetch(self.port, name)[0]
                 for name in ['index.html', 'inside.html', 'escape.js', 'folder.js', 'fifo.js', 'page-files.txt']}
        self.assertEqual(codes, {'index.html': 200, 'inside.html': 200, 'escape.js': 404, 'folder.js': 404,
                                 'fifo.js': 404, 'page-files.txt': 404})

    def test_gzip_only_for_a_browser_that_takes_it(self):
        for encoding, gzipped in [('gzip, deflate, br', True), ('br;q=1.0, gzip;q=0.5', True), ('gzip;q=0', False),
                                  ('identity', False), (None, False)]:
            with self.subTest(accept=encoding):
                status, headers, body = fetch(self.port, 'quivel.wasm', encoding)
                self.assertEqual(status, 200)
                self.assertEqual(headers.get('Content-Encoding'), 'gzip' if gzipped else None)
                self.assertEqual(int(headers['Content-Length']), len(body))
                self.assertEqual(gzip.decompress(body) if gzipped else body, self.folder.wasm)
                if gzipped:
                    self.assertLess(len(body), len(self.folder.wasm) // 2)

    def test_a_crowd_of_connections_waits_for_a_stopped_server(self):
        # Stopped, the server takes no connection: those past the listen
        # backlog are not even queued, and their connect times out.
        self.server.send_signal(signal.SIGSTOP)
        try:
            sockets, queued = [], 0
            for _ in range(40):
                s = socket.socket()
                s.settimeout(1.0)
                try:
                    s.connect(('127.0.0.1', self.port))
                    queued += 1
                except OSError:
                    pass
                sockets.append(s)
            for s in sockets:
                s.close()
        finally:
            self.server.send_signal(signal.SIGCONT)
        self.assertEqual(queued, 40)
        self.assertEqual(fetch(self.port, 'index.html')[0], 200)


class DroppedClientTest(unittest.TestCase):
    def test_each_dropped_client_costs_at_most_one_line(self):
        with tempfile.TemporaryDirectory() as base:
            folder = Folder(base)
            server, port = run_server(folder.path)
            clients = 60
            for _ in range(clients):
                s = socket.socket()
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                s.connect(('127.0.0.1', port))
                s.sendall(b'GET /quivel.wasm HTTP/1.1\r\nHost: x\r\n\r\n')
                s.recv(1024)
                # A reset, not a polite close: the server is mid-file.
                s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack('ii', 1, 0))
                s.close()
            time.sleep(1.0)
            self.assertEqual(fetch(port, 'index.html')[0], 200, 'the server stopped serving')
            err = stop(server)
        lines = [line for line in err.split('\n') if line]
        self.assertNotIn('Traceback', err)
        self.assertGreater(len(lines), 0, 'no client was seen to drop')
        self.assertLessEqual(len(lines), clients, err)
        for line in lines:
            self.assertRegex(line, r'^serve-web\.py: 127\.0\.0\.1:\d+ dropped the connection \(')


if __name__ == '__main__':
    unittest.main()
