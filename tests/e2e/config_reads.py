#!/usr/bin/env python3
"""How often each program opens its configuration file, as strace sees it:
quivel, quivel-lab and quivel-studio once at start-up, the studio once more
per reload (F5 or a changed file). And a CONFIG replaced while the studio
starts cannot leave its panel and its ball apart: the studio reads the file
once, builds the ball from that reading, and its watch, which took the
file's time before the reading, reloads the new file at its first look.

Each case runs the real program under strace (opens of the file alone, -P)
in a temporary copy of data/, on the X server that with-xvfb.sh started.

Usage: config_reads.py CASE QUIVEL QUIVEL_LAB QUIVEL_STUDIO DATA_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import drive
from drive import check, run_case, xdotool

WAIT = 90.0
CONFIG = "quivel.cfg"
STUDIO_CAPTION = "quivel-studio - quivel.cfg"


def wait_for(what, predicate):
    return drive.wait_for(what, predicate, WAIT)


def untraced_checks():
    """The environment for a traced program: LeakSanitizer cannot work under
    ptrace, so a sanitizer build checks its leaks in the other tests."""
    env = dict(os.environ)
    options = env.get("ASAN_OPTIONS", "")
    env["ASAN_OPTIONS"] = (options + ":" if options else "") + "detect_leaks=0"
    return env


def strace(trace, *inject):
    """strace's command line: every open of CONFIG, in every thread, into trace."""
    return ["strace", "-f", "-qq", "-o", trace, "-P", CONFIG, "-e", "trace=open,openat",
            *inject, "--"]


def opens(trace):
    """How often the traced program opened CONFIG so far."""
    with open(trace, errors="replace") as f:
        return len(re.findall(r'\bopen(at)?\([^\n]*"' + re.escape(CONFIG) + '"', f.read()))


class Traced(drive.Quivel):
    """A program under strace in its own working directory; `trace` is the
    file strace writes."""

    def __init__(self, binary, data_dir, inject=(), caption=drive.CAPTION):
        self.trace_name = "opens.trace"
        super().__init__("strace", data_dir, prefix="quivel-opens-", wait=WAIT, caption=caption,
                         args=[*strace(self.trace_name, *inject)[1:], binary],
                         env=untraced_checks())

    @property
    def trace(self):
        return os.path.join(self.dir, self.trace_name)

    def opens(self):
        return opens(self.trace)

    def wait_log(self, pattern, what):
        return wait_for(what, lambda: re.search(pattern, self.log(), re.MULTILINE))

    def quit(self):
        """Escape, as a person ends the program; strace ends with it."""
        xdotool("key", "Escape")
        check(self.wait_exit() == 0, "Escape did not end the program with status 0")


def case_quivel(q):
    q.wait_log(r"Sphere init\.\.\.finished\n", "the end of quivel's start-up")
    check(q.opens() == 1, f"quivel opened {CONFIG} {q.opens()} times at start-up")
    q.quit()


def case_studio(q):
    q.wait_log(r"^quivel\.cfg: (un)?stable", "the studio's verdict on CONFIG")
    check(q.opens() == 1, f"quivel-studio opened {CONFIG} {q.opens()} times at start-up")
    xdotool("key", "F5")
    q.wait_log(r"^reloaded, ", "the reload that F5 asks for")
    check(q.opens() == 2, f"one reload opened {CONFIG} {q.opens() - 1} times")
    path = os.path.join(q.dir, CONFIG)
    with open(path, "a") as f:
        f.write("NZ 8\n")
    future = time.time() + 5  # a modification time that surely differs
    os.utime(path, (future, future))
    q.wait_log(r"^reloaded, a new ball of NZ 8 x NXY 10", "the watch's reload of the edit")
    check(q.opens() == 3, f"the watch's reload made {q.opens() - 2} opens, not one")
    q.quit()


def tracee_pid(strace_pid):
    """The program strace started."""
    with open(f"/proc/{strace_pid}/task/{strace_pid}/children") as f:
        children = f.read().split()
    return int(children[0]) if children else None


def holds_open(pid, path):
    """Whether process pid has path open now."""
    try:
        fds = os.listdir(f"/proc/{pid}/fd")
    except OSError:
        return False
    for fd in fds:
        try:
            if os.readlink(f"/proc/{pid}/fd/{fd}") == path:
                return True
        except OSError:
            pass
    return False


def case_studio_replaced_at_start(q):
    """CONFIG is replaced (a new file renamed over it, as editors save) while
    the studio holds the old one open at start-up: strace holds the open's
    return for three seconds. The studio must end on the new file, ball and
    panel alike: its watch reloads the new lattice at its first look."""
    path = os.path.realpath(os.path.join(q.dir, CONFIG))
    wait_for("the studio to open CONFIG",
             lambda: (lambda pid: pid and holds_open(pid, path))(tracee_pid(q.process.pid)))
    with open(path + ".new", "w") as f:
        f.write("NZ 6\n")
    os.rename(path + ".new", path)
    q.wait_log(r"^quivel\.cfg: (un)?stable", "the studio's verdict on CONFIG")
    q.wait_log(r"^reloaded, a new ball of NZ 6 x NXY 10: ", "the reload of the replaced CONFIG")
    check(q.opens() == 2, f"quivel-studio opened {CONFIG} {q.opens()} times, not 2 (start, reload)")
    q.quit()


def case_lab(binary, data_dir):
    work = tempfile.mkdtemp(prefix="quivel-opens-")
    try:
        for name in os.listdir(data_dir):
            shutil.copy(os.path.join(data_dir, name), work)
        trace = os.path.join(work, "opens.trace")
        run = subprocess.run([*strace(trace), binary, CONFIG], cwd=work, capture_output=True,
                             text=True, timeout=WAIT, env=untraced_checks())
        check(run.returncode == 0, f"quivel-lab exited {run.returncode}: {run.stderr}")
        check(opens(trace) == 1, f"quivel-lab opened {CONFIG} {opens(trace)} times")
    except drive.Failure as failure:
        print(f"FAIL lab: {failure}", file=sys.stderr)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("ok lab")
    return 0


def main():
    cases = ("quivel", "lab", "studio", "studio_replaced_at_start")
    if len(sys.argv) != 6 or sys.argv[1] not in cases:
        print(f"usage: {sys.argv[0]} {{{'|'.join(cases)}}} QUIVEL QUIVEL_LAB QUIVEL_STUDIO "
              "DATA_DIR", file=sys.stderr)
        return 2
    case, quivel, lab, studio, data_dir = sys.argv[1:]
    if case == "lab":
        return case_lab(os.path.abspath(lab), data_dir)
    if case == "quivel":
        return run_case(case, case_quivel, Traced(os.path.abspath(quivel), data_dir), "quivel")
    if case == "studio":
        q = Traced(os.path.abspath(studio), data_dir, caption=STUDIO_CAPTION)
        return run_case(case, case_studio, q, "quivel-studio")
    q = Traced(os.path.abspath(studio), data_dir, caption=STUDIO_CAPTION,
               inject=["-e", "inject=openat:delay_exit=3000000:when=1"])
    return run_case(case, case_studio_replaced_at_start, q, "quivel-studio")


if __name__ == "__main__":
    sys.exit(main())
