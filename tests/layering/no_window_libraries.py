#!/usr/bin/env python3
"""The headless binaries load no window library: ldd lists no SDL, OpenGL
or GLU among what each of them needs.

Usage: no_window_libraries.py BINARY...
Prints each binary's offending libraries and exits 1 if there is one.
"""
import os
import re
import subprocess
import sys

WINDOW = re.compile(r"^\s*(lib(SDL|GL|GLU|GLX|EGL|OpenGL)[-.0-9a-z_]*\.so[.0-9]*)", re.IGNORECASE)


def main():
    # What the binary itself needs: a library preloaded into every process
    # (the sanitizer build preloads Mesa's driver) is no part of it.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    wrong = False
    for binary in sys.argv[1:]:
        listed = subprocess.run(["ldd", binary], capture_output=True, text=True, check=True,
                                env=env).stdout
        found = [m.group(1) for m in map(WINDOW.match, listed.splitlines()) if m]
        if found:
            wrong = True
            print(f"{binary} loads {', '.join(found)}")
        else:
            print(f"{binary}: no window library")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
