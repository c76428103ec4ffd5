#!/usr/bin/env python3
"""quivel on bad input files, end to end: the real binary in a temporary
working directory holding copies of data/ with one file replaced, removed or
broken, on the X server that with-xvfb.sh started.

Usage: bad_input.py CASE QUIVEL DATA_DIR [--sanitized]
       bad_input.py --list [--sanitized]

Every case ends one of three ways, and anything else fails it:
  runs   start-up finishes; the program keeps drawing and answering its keys
         (a held keypad key, the five view keys, Tab, a mouse turn of the
         camera that must change the picture), and Escape ends it with
         status 0;
  starts start-up finishes and Escape ends it with status 0: for a file that
         is refused before anything of it is read (a FIFO, a device, ...), so
         that nothing of it can reach the running program;
  fails  the program ends with status 1, and the last line of its log is the
         one line "App init failed: <reason>".
In both, the log must hold no sanitizer report and the expected lines.
"""
import os
import re
import resource
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import drive
from drive import Failure, check, xdotool

WAIT = 180.0  # seconds: the bound of every wait; a slow machine only waits longer
REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:|"
                    r"SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer")
MISSING = drive.MISSING  # the file is removed from the working directory
ENOENT = "No such file or directory"


class Fifo:
    """A FIFO that nobody writes: a plain open for reading would wait for ever."""


class Symlink:
    def __init__(self, target):
        self.target = target


class Sparse:
    """A file of `size` zero bytes that takes no disk space."""
    def __init__(self, size):
        self.size = size


class Unreadable:
    """A file with these contents and mode 000 (the case runs quivel as nobody:
    root reads any file)."""
    def __init__(self, text):
        self.text = text


def place_special(path, content):
    """Makes the special kinds of file above; False for plain contents."""
    if isinstance(content, Fifo):
        os.mkfifo(path)
    elif isinstance(content, Symlink):
        os.symlink(content.target, path)
    elif isinstance(content, Sparse):
        with open(path, "wb") as f:
            f.truncate(content.size)
    elif isinstance(content, Unreadable):
        with open(path, "w") as f:
            f.write(content.text)
        os.chmod(path, 0)
    else:
        return False
    return True


def wait_for(what, predicate, bound=WAIT, step=0.2):
    return drive.wait_for(what, predicate, bound, step)


def garbage(size, seed):
    """Binary noise: control bytes (NUL and line ends among them) and bytes
    above 127, never a letter or a digit."""
    out = bytearray()
    while len(out) < size:
        seed = (seed * 1664525 + 1013904223) & 0xFFFFFFFF
        c = seed >> 24
        if c < 0x20 or c >= 0x80:
            out.append(c)
    return bytes(out)


MESH = ("v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
        "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 -1\n")
LIBRARY = "newmtl front\nKa 1 0.5 0\nKd 1 0.5 0\nKs 1 1 1\nnewmtl ember\nKd 0.8 0.1 0\n"


def faces(count):
    return "".join("f 1//1 2//2 3//3\n" for _ in range(count))


def refused(name, reason):
    return f"Can't open {name}: {reason}\nfinished\n"


def cfg_refused(reason):
    return ["quivel.cfg could not be opened (" + reason + "): using the defaults\n",
            "NZ = 10\nNXY = 10\n"]


FIFO = "a FIFO, not a regular file"
DEVICE = "a character device, not a regular file"
ELOOP = "Too many levels of symbolic links"
EACCES = "Permission denied"
NOT_TEXT = "not a text file"
SKIPPED = ("; the one face form read is three corners v//vn, as in "
           "\"f 1//1 2//2 3//3\"\n")

# A cube as modelling programs export it: texture coordinates, smoothing
# groups, and quads whose corners are v/vt/vn. Not one face line is in the
# form the reader takes.
CUBE_V_VT_VN = ("# exported cube\nmtllib explosion.mtl\no Cube\n" +
                "".join(f"v {x} {y} {z}\n" for x in (1, -1) for y in (1, -1) for z in (1, -1)) +
                "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
                "vn 0 1 0\nvn 0 0 1\nvn -1 0 0\nvn 0 -1 0\nvn 1 0 0\nvn 0 0 -1\n"
                "usemtl front\ns off\n"
                "f 1/1/1 5/2/1 7/3/1 3/4/1\nf 4/1/2 3/2/2 7/3/2 8/4/2\nf 8/1/3 7/2/3 5/3/3 6/4/3\n"
                "f 6/1/4 2/2/4 4/3/4 8/4/4\nf 2/1/5 1/2/5 3/3/5 4/4/5\nf 6/1/6 5/2/6 1/3/6 2/4/6\n")
# The same cube triangulated, without texture numbers (v//vn) but as quads
# cut into two triangles each, then with positions only (v): 12 + 12 lines.
CUBE_TRIANGLES = ("mtllib explosion.mtl\n" +
                  "".join(f"v {x} {y} {z}\n" for x in (1, -1) for y in (1, -1) for z in (1, -1)) +
                  "vn 0 1 0\nvn 0 0 1\nvn -1 0 0\nvn 0 -1 0\nvn 1 0 0\nvn 0 0 -1\n"
                  "usemtl ember\n" +
                  "".join(f"f {a}/{a}/{a} {b}/{b}/{b} {c}/{c}/{c}\n"
                          for a, b, c in [(1, 5, 7), (1, 7, 3)] * 6) +
                  "".join(f"f {a} {b} {c}\n" for a, b, c in [(1, 5, 7), (1, 7, 3)] * 6))


def utf16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


def crlf(path):
    with open(path, "rb") as f:
        return f.read().replace(b"\n", b"\r\n")


MALFORMED_OBJ = ("mtllib explosion.mtl\n" + MESH +
                 "f 1//1 2//2 3//3\n"                   # before any usemtl
                 "usemtl nosuch\nf 1//1 2//2 3//3\n"    # no such material
                 "usemtl front\n"
                 "f 1//0 2//2 3//3\nf -1//-1 2//2 3//3\nf 1//1 2//2 3//9\n"  # 0, negative, too big
                 "f 1//1 2//2 3//99999999999\n"         # past the int range
                 "f 1/1/1 2/2/2 3/3/3\nf 1 2 3\nf 1//1 2//2 3//3 4//4\nf 1//1 2//2\n"
                 "v 5\nv 1 2\nvn\nvn 1 2\n"             # one, two or no numbers
                 "f 1//1 2//2 3//3\n")


def cfg(text):
    return {"quivel.cfg": text}


def runs(files, log=(), **extra):
    return dict(files=files, expect="runs", log=list(log), **extra)


def starts(files, log=(), **extra):
    """Start-up finishes with these lines in the log, and Escape ends quivel
    with status 0: for files refused before anything is read from them."""
    return dict(files=files, expect="starts", log=list(log), **extra)


def fails(files, reason, **extra):
    return dict(files=files, expect="fails", reason=reason, **extra)


CASES = {
    # quivel.cfg
    "cfg_missing": runs({"quivel.cfg": MISSING},
                        ["quivel.cfg could not be opened (" + ENOENT + "): using the defaults\n",
                         "NZ = 10\nNXY = 10\n"]),
    "cfg_directory": runs({"quivel.cfg": "<dir>"},
                          ["quivel.cfg could not be opened (Is a directory): using the defaults\n",
                           "NZ = 10\nNXY = 10\n"]),
    "cfg_empty": runs(cfg(""), ["NZ = 10\nNXY = 10\nFORCEDAMP = 100.000000\n"]),
    "cfg_binary": runs(cfg(garbage(20000, 5)), ["NZ = 10\nNXY = 10\n"]),
    "cfg_long_lines": runs(cfg("#" + "x" * 10000 + "\n" + "y " * 5000 + "\nNZ 6 " + "z" * 10000 +
                               "\nNXY " + "0" * 10000 + "9\nNXY 5\n"),
                           ["NZ = 6\nNXY = 5\n"]),
    "nz_zero": fails(cfg("NZ 0\n"), "NZ is 0"),
    "nz_negative": fails(cfg("NZ -3\n"), "NZ is -3"),
    # Past the int range: glibc's "%d" would wrap these to 10 and 10.
    "int_wraps": fails(cfg("NZ 4294967306\nNXY -4294967286\n"),
                       "NZ 4294967306 is outside the range of an int (-2147483648 to 2147483647)"),
    "int_eleven_digits": fails(cfg("KS 0.2\nNZ 99999999999\n"),
                               "NZ 99999999999 is outside the range of an int"),
    "int_10000_digits": fails(cfg("NXY " + "9" * 10000 + "\n"),
                              "NXY " + "9" * 24 + "... (10000 digits) is outside the range"),
    "nz_one": runs(cfg("NZ 1\n"), ["NZ = 1\n"]),
    "nz_int_max": fails(cfg("NZ 2147483647\n"), "too large"),
    "nxy_zero": fails(cfg("NXY 0\n"), "NXY is 0"),
    "nxy_one": runs(cfg("NXY 1\n"), ["NXY = 1\n"]),
    "nxy_two": runs(cfg("NXY 2\n"), ["NXY = 2\n"]),
    "count_overflow": fails(cfg("NZ 65536\nNXY 65536\n"), "the mass count would be 8589934592"),
    "lattice_huge": fails(cfg("NZ 100000\nNXY 100000\n"), "too large"),
    # Counts that fit every limit, with too little memory to hold them.
    "lattice_no_memory": fails(cfg("NZ 1800\nNXY 1800\n"), "not enough memory", memory=True),
    "mlf_zero": runs(cfg("MLF 0\n"), ["MAXLENGTHFACTOR = 0.000000\n"]),
    "mlf_negative": runs(cfg("MLF -2\n"), ["MAXLENGTHFACTOR = -2.000000\n"]),
    "fd_zero": runs(cfg("FD 0\n"), ["FORCEDAMP = 0.000000\n"]),
    "stmm_negative": runs(cfg("STMM -1\n"), ["stretchedToMaxMode = -1\n"]),
    "stmm_seven": runs(cfg("STMM 7\n"), ["stretchedToMaxMode = 7\n"]),
    "constants_missing": runs(cfg("NZ 10\nNXY 10\nFD 100\nMLF 4\nSTMM 2\n"),
                              ["KS = 0.150000\nKD = 0.180000\n", "DRAG = 0.950000\n"]),
    "ks_negative": runs(cfg("KS -1\n"), ["KS = -1.000000\n"]),
    "kd_negative": runs(cfg("KD -1\n"), ["KD = -1.000000\n"]),
    "drag_negative": runs(cfg("DRAG -1\n"), ["DRAG = -1.000000\n"]),
    "ks_huge": runs(cfg("KS 1e30\n"), ["KS = 1000000015047466219876688855040.000000\n"]),
    "kd_huge": runs(cfg("KD 1e39\n"), ["KD = inf\n"]),
    "drag_huge": runs(cfg("DRAG 1e30\n"), ["DRAG = 1000000015047466219876688855040.000000\n"]),
    "constants_nan": runs(cfg("KS nan\nKD inf\nDRAG nan\n"), ["KS = nan\nKD = inf\n"]),
    # explosion.obj and its library
    "obj_missing": runs({"explosion.obj": MISSING},
                        ["explosion.obj init...Can't open explosion.obj: " + ENOENT + "\nfinished\n"]),
    "mtl_missing": runs({"explosion.mtl": MISSING},
                        ["Can't open explosion.mtl: " + ENOENT + "\nfinished\n"]),
    "obj_empty": runs({"explosion.obj": ""}, ["light 16385 init...finished\nexplosion.obj init...finished\n"]),
    # OBJ text never holds a NUL byte: the file is refused before any reading.
    "obj_binary": runs({"explosion.obj": garbage(50000, 9)},
                       ["explosion.obj init...Can't open explosion.obj: not a text file\nfinished\n"]),
    "obj_malformed": runs({"explosion.obj": MALFORMED_OBJ},
                          ["explosion.obj init...Material nosuch not in storage"
                           "Material nosuch not in storagefinished\n"]),
    "faces_100k": runs({"explosion.obj": "mtllib explosion.mtl\n" + MESH + "usemtl front\n" +
                                         faces(100000)},
                       ["explosion.obj init...finished\n"]),
    "material_name_10k": runs({"explosion.obj": "mtllib explosion.mtl\n" + MESH + "usemtl " +
                                                "m" * 10000 + "\n" + faces(3),
                               "explosion.mtl": "newmtl " + "m" * 10000 + "\nKd 1 0 0\n"},
                              ["explosion.obj init...finished\n"]),
    "mtllib_directory": runs({"explosion.obj": "mtllib lib\n" + MESH + "usemtl front\n" + faces(2),
                              "lib": "<dir>"},
                             ["Can't open lib: Is a directory\nfinished\n"]),
    "mtllib_missing": runs({"explosion.obj": "mtllib nowhere.mtl\n" + MESH + "usemtl front\n" +
                                             faces(2)},
                           ["Can't open nowhere.mtl: " + ENOENT + "\nfinished\n"]),
    # A two-byte newmtl line makes a whole material: 12 MB of them ask for
    # more memory than the capped address space has. ASan ends the process
    # on a failed throwing allocation, so this case runs without it only.
    "mtl_no_memory": runs({"explosion.mtl": "n\n" * 6000000},
                          ["explosion.obj init...Can't load explosion.obj: not enough memory\n"
                           "finished\n"], memory=True, unsanitized_only=True),
    "mtllib_twice": runs({"explosion.obj": "mtllib explosion.mtl\n" + MESH + "usemtl front\n" +
                                           faces(2) + "mtllib other.mtl\nusemtl ember\n" + faces(2),
                          "other.mtl": LIBRARY},
                         ["explosion.obj init...finished\n"]),
    # Files that are no regular file, or no text: refused at once with one
    # line, never waited on or read to their end.
    "cfg_fifo": starts({"quivel.cfg": Fifo()}, cfg_refused(FIFO)),
    "cfg_dev_zero": starts({"quivel.cfg": Symlink("/dev/zero")}, cfg_refused(DEVICE)),
    "cfg_dev_urandom": starts({"quivel.cfg": Symlink("/dev/urandom")}, cfg_refused(DEVICE)),
    "cfg_symlink_to_fifo": starts({"pipe": Fifo(), "quivel.cfg": Symlink("pipe")},
                                  cfg_refused(FIFO)),
    "cfg_symlink_loop": starts({"quivel.cfg": Symlink("loop"), "loop": Symlink("quivel.cfg")},
                               cfg_refused(ELOOP)),
    "cfg_unreadable": starts({"quivel.cfg": Unreadable("NZ 5\n")}, cfg_refused(EACCES),
                             as_nobody=True),
    # Text in other encodings and other numbers.
    "cfg_utf16": starts(cfg(utf16("NZ 5\nNXY 6\n")), ["NZ = 10\nNXY = 10\n"]),
    "cfg_crlf": runs(cfg("NZ 5\r\nNXY 6\r\nKS 0.2\r\n"), ["NZ = 5\nNXY = 6\n", "KS = 0.200000\n"]),
    "cfg_hex_and_tiny": runs(cfg("KS 0x1p-3\nKD 1e-400\n"), ["KS = 0.125000\nKD = 0.000000\n"]),
    "cfg_hex_int": fails(cfg("NZ 0x10\n"), "NZ is 0"),
    "obj_fifo": starts({"explosion.obj": Fifo()}, ["explosion.obj init..." + refused("explosion.obj", FIFO)]),
    "mtl_fifo": starts({"explosion.mtl": Fifo()}, [refused("explosion.mtl", FIFO)]),
    "obj_dev_zero": starts({"explosion.obj": Symlink("/dev/zero")},
                           [refused("explosion.obj", DEVICE)]),
    "mtllib_dev_urandom": starts({"explosion.obj": "mtllib /dev/urandom\n" + MESH},
                                 [refused("/dev/urandom", DEVICE)]),
    "obj_symlink_loop": starts({"explosion.obj": Symlink("explosion.obj")},
                               [refused("explosion.obj", ELOOP)]),
    "obj_sparse_2gb": starts({"explosion.obj": Sparse(2 << 30)}, [refused("explosion.obj", NOT_TEXT)]),
    "obj_utf16": starts({"explosion.obj": utf16("mtllib explosion.mtl\n" + MESH)},
                        [refused("explosion.obj", NOT_TEXT)]),
    "mtl_unreadable": starts({"explosion.mtl": Unreadable(LIBRARY)},
                             [refused("explosion.mtl", EACCES)], as_nobody=True),
    # Real-style models: each face line in another form is counted.
    "obj_other_forms": runs({"explosion.obj": CUBE_V_VT_VN},
                            ["explosion.obj init...finished\nexplosion.obj: 6 face lines skipped" +
                             SKIPPED]),
    "obj_triangles_other_forms": runs({"explosion.obj": CUBE_TRIANGLES},
                                      ["explosion.obj init...finished\n"
                                       "explosion.obj: 24 face lines skipped" + SKIPPED]),
    "obj_crlf": runs({"explosion.obj": "<crlf explosion.obj>", "explosion.mtl": "<crlf explosion.mtl>"},
                     ["light 16385 init...finished\nexplosion.obj init...finished\nlight"]),
    # Only the first file an mtllib line names is read; a material of the
    # second is then not in storage.
    "mtllib_several": runs({"explosion.obj": "mtllib explosion.mtl other.mtl\n" + MESH +
                                             "usemtl front\n" + faces(2) + "usemtl other\n" +
                                             faces(2),
                            "other.mtl": "newmtl other\nKd 0 1 0\n"},
                           ["explosion.obj init...Material other not in storage"
                            "Material other not in storagefinished\n"]),
    # File names are compared as the file system compares them: exactly.
    "mtllib_other_case": runs({"explosion.obj": "mtllib Explosion.MTL\n" + MESH +
                                                "usemtl front\n" + faces(2)},
                              [refused("Explosion.MTL", ENOENT)]),
}


class Quivel(drive.Quivel):
    def __init__(self, binary, data_dir, files, env=None, limit=None, as_nobody=False):
        self.data_dir = data_dir  # read by _place while the base class sets up
        # Root reads a file of mode 000: only another user sees it refused.
        super().__init__(binary, data_dir, files, env=env, limit=limit, prefix="quivel-bad-",
                         wait=WAIT, run_as="nobody" if as_nobody else None)

    def _place(self, name, content):
        if isinstance(content, str) and content.startswith("<crlf "):
            content = crlf(os.path.join(self.data_dir, content[6:-1]))
        super()._place(name, content)

    def _place_special(self, path, content):
        return place_special(path, content)

    def wait_ready(self):
        self.wait_started()

    def screenshot(self):
        return self.screenshot_path()


def difference(a, b):
    return drive.pixels_differing(a, b)


def peak_address_space(binary, data_dir):
    """VmPeak of a normal start-up: what the software renderer and the scene
    take on this machine, before the sphere asks for more."""
    q = Quivel(binary, data_dir, {})
    try:
        q.wait_ready()
        time.sleep(1.0)
        with open(f"/proc/{q.process.pid}/status") as f:
            peak = next(int(line.split()[1]) for line in f if line.startswith("VmPeak:"))
        xdotool("key", "Escape")
        check(q.wait_exit() == 0, "the normal run did not end with status 0")
        return peak * 1024
    finally:
        q.close()


def exercise(q):
    """Input a user might give, then evidence that frames still follow it."""
    time.sleep(0.5)
    xdotool("keydown", "KP_8")
    time.sleep(0.6)
    xdotool("keyup", "KP_8", "key", "KP_6", "KP_0")
    for key in ["1", "2", "3", "5", "1", "2", "3", "5", "4", "4"]:
        xdotool("key", key)
        time.sleep(0.1)
    xdotool("key", "Tab")  # the camera takes the mouse on the release
    time.sleep(0.3)
    before = q.screenshot()
    # The turn moves the stars of the sky box, which follows the camera, so
    # the picture changes whatever became of the ball.
    xdotool("mousemove_relative", "--", "240", "0")
    wait_for("a camera turn to reach the screen",
             lambda: difference(before, q.screenshot()) > 500, step=0.3)
    xdotool("key", "Escape")


def run_case(name, binary, data_dir, sanitized):
    case = CASES[name]
    env = dict(os.environ)
    limit = None
    if case.get("memory"):
        if sanitized:
            env["ASAN_OPTIONS"] = (env.get("ASAN_OPTIONS", "") +
                                   ":allocator_may_return_null=1:max_allocation_size_mb=1024")
        else:
            limit = peak_address_space(binary, data_dir) + (1 << 30)
    q = Quivel(binary, data_dir, case["files"], env=env, limit=limit,
               as_nobody=case.get("as_nobody", False))
    try:
        if case["expect"] in ("runs", "starts"):
            q.wait_ready()
            if case["expect"] == "runs":
                exercise(q)
            else:
                time.sleep(0.3)
                xdotool("key", "Escape")
            status = q.wait_exit()
            log = q.log()
            check(status == 0, f"status {status} after Escape, not 0")
            check("App init failed" not in log, "start-up failed")
        else:
            status = q.wait_exit()
            log = q.log()
            check(status == 1, f"status {status}, not 1")
            lines = log.rstrip("\n").split("\n")
            check(lines[-1].startswith("App init failed: "),
                  "the last line is not the failure line: " + lines[-1][:200])
            check(case["reason"] in lines[-1], f"the reason lacks {case['reason']!r}")
            check(log.count("App init failed") == 1, "more than one failure line")
            check(log.endswith("\n"), "the failure line is not ended")
        report = REPORT.search(log)
        check(report is None, "sanitizer report: " + (report.group(0) if report else ""))
        for expected in case["log"] if case["expect"] != "fails" else []:
            check(expected in log, f"the log lacks {expected!r}")
    except Failure:
        sys.stderr.write("--- quivel's log ---\n" + q.log()[-6000:] + "\n")
        raise
    finally:
        q.close()


def main():
    if sys.argv[1:2] == ["--list"]:
        sanitized = "--sanitized" in sys.argv[2:]
        print(" ".join(n for n, c in CASES.items()
                       if not (sanitized and c.get("unsanitized_only"))))
        return 0
    args = [a for a in sys.argv[1:] if a != "--sanitized"]
    if len(args) != 3 or args[0] not in CASES:
        print(f"usage: {sys.argv[0]} CASE QUIVEL DATA_DIR [--sanitized] | --list", file=sys.stderr)
        return 2
    name, binary, data_dir = args[0], os.path.abspath(args[1]), args[2]
    try:
        run_case(name, binary, data_dir, "--sanitized" in sys.argv[1:])
    except Failure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        return 1
    print(f"ok {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
