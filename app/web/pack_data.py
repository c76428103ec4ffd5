#!/usr/bin/env python3
"""Packs the page's data files with emscripten's file packager.

Usage: pack_data.py PACKAGER OUT.data OUT.js SRC@DST...

The packager, run on its own, always reminds that the program must be linked
with -sFORCE_FILESYSTEM. quivel is, so that line is dropped; everything else
the packager says is passed on, and its exit status is kept.
"""
import subprocess
import sys

REMINDER = 'Remember to build the main file with `-sFORCE_FILESYSTEM`'


def main():
    packager, data, script, *files = sys.argv[1:]
    run = subprocess.run([sys.executable, packager, data, '--preload', *files, '--js-output=' + script],
                         stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    sys.stdout.write(run.stdout)
    sys.stderr.write(''.join(line for line in run.stderr.splitlines(True) if not line.startswith(REMINDER)))
    return run.returncode


if __name__ == '__main__':
    sys.exit(main())
