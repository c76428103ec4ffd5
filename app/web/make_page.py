#!/usr/bin/env python3
"""Writes the page into the build folder, once the program and its data are built.

Usage: make_page.py SOURCE_DIR BUILD_DIR

- index.html and quivel-page.js from SOURCE_DIR; quivel-page.js learns the
  size of each file it fetches (@QUIVEL_FETCHED@), so that the loading
  indicator counts bytes against a known total whatever the server sends;
- page-files.txt: the files a browser may ask for, one a line, which the
  page's server (scripts/serve-web.py) serves and nothing else;
- sizes.md: the table of the page's files, in bytes and gzipped as
  `gzip -9 -n` compresses them, which scripts/test-web.sh copies into the
  web documentation.
"""
import json
import os
import shutil
import subprocess
import sys

FETCHED = ['quivel.js', 'quivel.wasm', 'quivel-data.js', 'quivel.data']  # by quivel-page.js
PAGE = ['index.html', 'quivel-page.js']                                    # by the browser itself


def gzipped(path):
    with open(path, 'rb') as f:
        return len(subprocess.run(['gzip', '-9', '-n', '-c'], stdin=f, stdout=subprocess.PIPE, check=True).stdout)


def grouped(n):
    return f'{n:,}'.replace(',', ' ')


def main():
    source, build = sys.argv[1:]
    fetched = {name: os.path.getsize(os.path.join(build, name)) for name in FETCHED}
    shutil.copyfile(os.path.join(source, 'index.html'), os.path.join(build, 'index.html'))
    with open(os.path.join(source, 'quivel_page.js')) as f:
        script = f.read()
    if '@QUIVEL_FETCHED@' not in script:
        sys.exit('make_page.py: quivel_page.js has no @QUIVEL_FETCHED@')
    with open(os.path.join(build, 'quivel-page.js'), 'w') as f:
        f.write(script.replace('@QUIVEL_FETCHED@', json.dumps(fetched)))
    files = PAGE + FETCHED
    with open(os.path.join(build, 'page-files.txt'), 'w') as f:
        f.write(''.join(name + '\n' for name in files))
    rows = [(name, os.path.getsize(os.path.join(build, name)), gzipped(os.path.join(build, name))) for name in files]
    lines = ['| file | bytes | gzipped |', '|---|---|---|']
    lines += [f'| `{name}` | {grouped(raw)} | {grouped(packed)} |' for name, raw, packed in rows]
    lines.append(f'| total | {grouped(sum(r[1] for r in rows))} | {grouped(sum(r[2] for r in rows))} |')
    with open(os.path.join(build, 'sizes.md'), 'w') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main()
