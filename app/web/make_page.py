#!/usr/bin/env python3
"""Writes the page into the build folder, once the programs and their data are built.

Usage: make_page.py SOURCE_DIR UPLOT_DIR BUILD_DIR

- index.html, quivel-page.js and studio-page.js from SOURCE_DIR, and uPlot
  (uPlot.iife.min.js, uPlot.min.css) from UPLOT_DIR, npm's dist folder;
  quivel-page.js learns the size of each file it fetches (@QUIVEL_FETCHED@),
  for the page with the studio and for ?bare, so that the loading indicator
  counts bytes against a known total whatever the server sends; both
  scripts are served without their indentation and whole-line comments,
  each such line left empty so that a browser's line numbers are the
  source's;
- page-files.txt: the files a browser may ask for, one a line, which the
  page's server (scripts/serve-web.py) serves and nothing else;
- sizes.md: the table of the page's files, in bytes and gzipped as
  `gzip -9 -n` compresses them, with what each of the two pages loads,
  which scripts/test-web.sh copies into the web documentation.
"""
import json
import os
import shutil
import subprocess
import sys

DATA = ['quivel-data.js', 'quivel.data']
# What quivel-page.js fetches: the studio's page, and quivel alone (?bare).
FETCHED = {
    'studio': ['uPlot.iife.min.js', 'uPlot.min.css', 'studio-page.js', 'quivel-studio.js',
               'quivel-studio.wasm'] + DATA,
    'bare': ['quivel.js', 'quivel.wasm'] + DATA,
}
PAGE = ['index.html', 'quivel-page.js']  # by the browser itself
UPLOT = ['uPlot.iife.min.js', 'uPlot.min.css']


def served(script):
    """The script as the page serves it: each line without its indentation,
    and a line that is only a comment left empty. The page's scripts hold no
    template literals and no string that goes on past its line, so a line
    that starts with // is a comment."""
    return '\n'.join('' if line.strip().startswith('//') else line.strip()
                     for line in script.split('\n'))


def gzipped(path):
    with open(path, 'rb') as f:
        return len(subprocess.run(['gzip', '-9', '-n', '-c'], stdin=f, stdout=subprocess.PIPE, check=True).stdout)


def grouped(n):
    return f'{n:,}'.replace(',', ' ')


def size_table(build):
    files = PAGE + [name for name in FETCHED['studio'] if name not in DATA] + FETCHED['bare']
    sizes = {name: (os.path.getsize(os.path.join(build, name)), gzipped(os.path.join(build, name)))
             for name in files}
    lines = ['| file | bytes | gzipped |', '|---|---|---|']
    lines += [f'| `{name}` | {grouped(raw)} | {grouped(packed)} |' for name, (raw, packed) in sizes.items()]
    for title, kind in (('the page, with the studio', 'studio'), ('`index.html?bare`', 'bare')):
        loaded = PAGE + FETCHED[kind]
        raw = sum(sizes[name][0] for name in loaded)
        packed = sum(sizes[name][1] for name in loaded)
        lines.append(f'| {title}: total | {grouped(raw)} | {grouped(packed)} |')
    return '\n'.join(lines) + '\n'


def main():
    source, uplot, build = sys.argv[1:]
    for name in UPLOT:
        if not os.path.exists(os.path.join(uplot, name)):
            sys.exit(f'make_page.py: no {name} in {uplot}: scripts/build-web.sh installs uPlot from npm')
        shutil.copyfile(os.path.join(uplot, name), os.path.join(build, name))
    shutil.copyfile(os.path.join(source, 'index.html'), os.path.join(build, 'index.html'))
    with open(os.path.join(source, 'studio_page.js')) as f:
        studio = f.read()
    with open(os.path.join(build, 'studio-page.js'), 'w') as f:
        f.write(served(studio))
    fetched = {kind: {name: os.path.getsize(os.path.join(build, name)) for name in names}
               for kind, names in FETCHED.items()}
    with open(os.path.join(source, 'quivel_page.js')) as f:
        script = f.read()
    if '@QUIVEL_FETCHED@' not in script:
        sys.exit('make_page.py: quivel_page.js has no @QUIVEL_FETCHED@')
    with open(os.path.join(build, 'quivel-page.js'), 'w') as f:
        f.write(served(script).replace('@QUIVEL_FETCHED@', json.dumps(fetched)))
    files = PAGE + sorted(set(FETCHED['studio'] + FETCHED['bare']))
    with open(os.path.join(build, 'page-files.txt'), 'w') as f:
        f.write(''.join(name + '\n' for name in files))
    with open(os.path.join(build, 'sizes.md'), 'w') as f:
        f.write(size_table(build))


if __name__ == '__main__':
    main()
