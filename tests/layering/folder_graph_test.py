#!/usr/bin/env python3
"""folder_graph.py on small trees of its own: a subfolder is a folder of its
own, so its parent including it is an arrow up, and its files' includes are
its arrows, not its parent's."""
import contextlib
import io
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).parent))
import folder_graph  # noqa: E402


def run(files):
    """folder_graph on a tree of {path: text}; its status and what it printed."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            status = folder_graph.main(["folder_graph.py", root])
        return status, out.getvalue()


class FolderGraphTest(unittest.TestCase):
    def test_subfolders_above_their_parent_pass(self):
        status, out = run({
            "app/shell.cpp": '#include "app/shell.h"\n#include "core/input.h"\n',
            "app/web/web_loop.cpp": '#include "app/shell.h"\n#include "app/web/web_loop.h"\n',
            "studio/web/page.cpp": '#include "app/web/web_loop.h"\n#include "studio/studio.h"\n',
        })
        self.assertEqual(status, 0, out)
        self.assertIn("app -> core, app/web -> app, studio/web -> app/web, studio/web -> studio",
                      out)

    def test_parent_including_its_subfolder_is_an_arrow_up(self):
        status, out = run({
            "app/shell.cpp": '#include "app/web/web_loop.h"\n',
            "app/web/web_loop.h": '#include "app/shell.h"\n',
        })
        self.assertEqual(status, 1, out)
        self.assertIn("app/shell.cpp includes app/web/", out)
        self.assertIn("cycle: app -> app/web -> app", out)

    def test_sideways_between_siblings_is_refused(self):
        status, out = run({"studio/studio.cpp": '#include "app/web/web_loop.h"\n'})
        self.assertEqual(status, 1, out)
        self.assertIn("studio/studio.cpp includes app/web/", out)


if __name__ == "__main__":
    unittest.main()
