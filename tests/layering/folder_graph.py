#!/usr/bin/env python3
"""The folders' include graph, read from the sources: each folder includes
only itself and the folders below it, so the graph has no cycle. A subfolder
with a level of its own (app/web, studio/web) is a folder of its own: its
files are not its parent's, and an include of it is an arrow to it.

    base                      Outcome and Result<T>: how a step failed
    math                      vectors, matrices, frames
    sim, world                the ball; the readers and the surroundings
    core                      configuration, input, scene: the headless core
    recording                 the recording's text, key names, state hash
    lab                       the analysis, and quivel-lab on top
    app                       the shell and the window
    app/web, studio           the page's platform; quivel-studio
    studio/web                the studio in the page

Usage: folder_graph.py SOURCE_ROOT. Prints every include that reaches up or
sideways, and any cycle among the folders, and exits 1 if there is one.
"""
import pathlib
import re
import sys

LEVELS = {
    "base": 0, "math": 1, "sim": 2, "world": 2, "core": 3, "recording": 4, "lab": 5, "app": 6,
    "app/web": 7, "studio": 7, "studio/web": 8,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def folder_of(path):
    """The deepest folder of LEVELS that holds `path` (a path relative to the
    source root, as an include names it), or its first part when none does."""
    parts = pathlib.PurePosixPath(path).parts[:-1]
    for depth in range(len(parts), 0, -1):
        name = "/".join(parts[:depth])
        if name in LEVELS:
            return name
    return parts[0] if parts else ""


def edges_of(root):
    """(folder, included folder, file) for every include between folders."""
    found = []
    for folder in LEVELS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            source = path.relative_to(root).as_posix()
            if folder_of(source) != folder:
                continue  # a subfolder's file: its own folder reads it
            for include in INCLUDE.findall(path.read_text()):
                target = folder_of(include)
                if target and target != folder:
                    found.append((folder, target, source))
    return found


def cycle_in(edges):
    """One cycle of the graph as a list of folders, or None."""
    graph = {}
    for a, b in edges:
        graph.setdefault(a, set()).add(b)
    state = {}

    def visit(node, trail):
        state[node] = "open"
        for next_node in sorted(graph.get(node, ())):
            if state.get(next_node) == "open":
                return trail[trail.index(next_node):] + [next_node]
            if next_node not in state:
                found = visit(next_node, trail + [next_node])
                if found:
                    return found
        state[node] = "done"
        return None

    for node in sorted(graph):
        if node not in state:
            found = visit(node, [node])
            if found:
                return found
    return None


def main(argv):
    root = pathlib.Path(argv[1])
    found = edges_of(root)
    wrong = [f"{source} includes {target}/" for folder, target, source in found
             if target not in LEVELS or LEVELS[target] >= LEVELS[folder]]
    edges = sorted({(a, b) for a, b, _ in found})
    cycle = cycle_in(edges)
    for line in wrong:
        print(line)
    if cycle:
        print("cycle:", " -> ".join(cycle))
    print("folder graph:", ", ".join(f"{a} -> {b}" for a, b in edges))
    return 1 if wrong or cycle else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
