#!/usr/bin/env python3
"""The folders' include graph, read from the sources: each folder includes
only itself and the folders below it, so the graph has no cycle.

    math                      vectors, matrices, frames
    sim, world                the ball; the readers and the surroundings
    core                      configuration, input, scene: the headless core
    app                       the shell and the window
    recording                 the recording's text, key names, state hash
    lab                       the analysis, and quivel-lab on top
    studio                    quivel-studio

Usage: folder_graph.py SOURCE_ROOT. Prints every include that reaches up or
sideways and exits 1 if there is one.
"""
import pathlib
import re
import sys

LEVELS = {"math": 0, "sim": 1, "world": 1, "core": 2, "recording": 3, "lab": 4, "app": 5, "studio": 6}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/[^"]+"', re.MULTILINE)


def main():
    root = pathlib.Path(sys.argv[1])
    wrong = []
    edges = set()
    for folder, level in LEVELS.items():
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for target in INCLUDE.findall(path.read_text()):
                if target == folder:
                    continue
                edges.add((folder, target))
                if target not in LEVELS or LEVELS[target] >= level:
                    wrong.append(f"{path.relative_to(root)} includes {target}/")
    for line in wrong:
        print(line)
    print("folder graph:", ", ".join(f"{a} -> {b}" for a, b in sorted(edges)))
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
