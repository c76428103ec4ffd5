"""Pieces shared by the scripts that drive the real quivel under Xvfb: a
failure type, bounded polling, xdotool, a pixel count between two
screenshots, and the quivel process in its own working directory."""
import os
import resource
import shutil
import subprocess
import sys
import tempfile
import time


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, predicate, bound, step=0.2):
    """Polls predicate until it gives a true value, which it returns; fails
    after bound seconds, so a slow machine only waits longer."""
    deadline = time.monotonic() + bound
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(step)


def run_case(name, run, q, program):
    """Runs one case on q and closes q; prints "ok NAME", or the failure and
    the program's log, and gives the exit status."""
    try:
        run(q)
    except Failure as failure:
        print(f"FAIL {name}: {failure}", file=sys.stderr)
        print(f"--- {program}'s log ---\n" + q.log(), file=sys.stderr)
        return 1
    finally:
        q.close()
    print(f"ok {name}")
    return 0


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


CAPTION = "Spring Mass Damper System - Brannoc 2002"


def window_geometry(caption=CAPTION):
    """(x, y, width, height) on the root of the window with this caption:
    where a window lands is the window system's choice (classic SDL 1.2 puts
    it at the top left, sdl12-compat in the middle of the screen)."""
    found = subprocess.run(["xdotool", "search", "--name", f"^{caption}$"],
                           capture_output=True, text=True).stdout.split()
    check(found, f"no window named {caption!r}")
    shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", found[-1]],
                           capture_output=True, text=True, check=True).stdout
    values = dict(line.split("=", 1) for line in shell.split())
    return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))


def pixels_differing(path_a, path_b):
    """Pixels that differ between two images (compare -metric AE)."""
    result = subprocess.run(["compare", "-metric", "AE", path_a, path_b, "null:"],
                            capture_output=True, text=True)
    return int(float(result.stderr.split()[0]))


MISSING = object()  # in a files table: the file is removed from the working directory
DIRECTORY = "<dir>"  # in a files table: a directory stands where the file was


class Quivel:
    """The real quivel binary running in a fresh temporary working directory
    that holds copies of data_dir, with `files` (name: text, bytes, MISSING or
    DIRECTORY) written over them. Its standard error goes to a log file;
    `limit`, if given, caps its address space in bytes; `run_as`, if given,
    names the user it runs as, and `nproc` then caps that user's processes
    and threads; `tmpfs`, if given (a size such as "1m"), makes the working
    directory a tmpfs of that size (root only), so that its disk can fill. close() ends it and removes the directory.
    A subclass may place kinds of file of its own in _place_special."""

    def __init__(self, binary, data_dir, files=None, args=(), env=None, limit=None,
                 prefix="quivel-", wait=90.0, run_as=None, caption=CAPTION, nproc=None,
                 tmpfs=None):
        self.wait = wait  # seconds: the default bound of every wait
        self.caption = caption
        self.binary, self.data_dir, self.args = binary, data_dir, tuple(args)
        self.dir = tempfile.mkdtemp(prefix=prefix)
        self.mounted = False
        if tmpfs is not None:
            subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={tmpfs}", "tmpfs", self.dir],
                           check=True)
            self.mounted = True
        for name in os.listdir(data_dir):
            shutil.copy(os.path.join(data_dir, name), self.dir)
        for name, content in (files or {}).items():
            self._place(name, content)
        self.log_path = os.path.join(self.dir, "stderr.log")
        self.log_file = open(self.log_path, "wb")

        def limit_memory():
            if limit is not None:
                resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

        command = [binary, *args]
        if nproc is not None:
            command = ["prlimit", f"--nproc={nproc}", "--", *command]
        if run_as is not None:
            os.chmod(self.dir, 0o755)  # the other user must reach the files
            command = ["setpriv", f"--reuid={run_as}", "--regid=nogroup", "--clear-groups",
                       *command]
        self.process = subprocess.Popen(command, cwd=self.dir, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=self.log_file,
                                        env=env, preexec_fn=limit_memory)
        self.shots = 0

    def _place(self, name, content):
        path = os.path.join(self.dir, name)
        if os.path.lexists(path):
            os.remove(path)
        if content is MISSING or self._place_special(path, content):
            return
        if content == DIRECTORY:
            os.mkdir(path)
            return
        with open(path, "wb") as f:
            f.write(content if isinstance(content, bytes) else content.encode())

    def _place_special(self, path, content):
        """Places a kind of file that the subclass knows; False for others."""
        return False

    def log(self):
        with open(self.log_path, "r", errors="replace") as f:
            return f.read()

    def wait_exit(self, bound=None):
        try:
            return self.process.wait(timeout=self.wait if bound is None else bound)
        except subprocess.TimeoutExpired:
            raise Failure("quivel did not exit")

    def wait_started(self):
        """Until the log shows the end of start-up; fails at once if quivel
        ends before that."""
        def started():
            check(self.process.poll() is None,
                  f"quivel ended during start-up with status {self.process.returncode}")
            return "Sphere init...finished" in self.log()
        wait_for("the end of start-up", started, self.wait)

    def screenshot_path(self):
        """A PNG of the window's pixels, read from the root where it stands."""
        self.shots += 1
        path = os.path.join(self.dir, f"shot{self.shots}.png")
        x, y, width, height = window_geometry(self.caption)
        subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                        "+repage", path], check=True)
        return path

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.log_file.close()
        if self.mounted:
            subprocess.run(["umount", self.dir], check=False)
        shutil.rmtree(self.dir, ignore_errors=True)
