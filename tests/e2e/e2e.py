#!/usr/bin/env python3
"""End-to-end cases for quivel: the real binary in a temporary working
directory holding copies of data/, on the X server that with-xvfb.sh started,
driven with xdotool and watched through screenshots of the root window.

Usage: e2e.py CASE QUIVEL DATA_DIR

Every wait has a generous bound and polls for the behaviour it expects, so a
slow machine only makes a case slower, never wrong.
"""
import os
import re
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import drive
from drive import check, xdotool

WIDTH, HEIGHT = 800, 600
WAIT = 90.0  # seconds: the bound of every wait for the program to react


def wait_for(what, predicate, bound=WAIT, step=0.2):
    return drive.wait_for(what, predicate, bound, step)


class Shot:
    """One screenshot of the window's 800 x 600 pixels, as RGB bytes."""

    def __init__(self, path):
        self.path = path
        raw = subprocess.run(
            ["convert", path, "-crop", f"{WIDTH}x{HEIGHT}+0+0", "+repage", "-depth", "8", "rgb:-"],
            check=True, capture_output=True).stdout
        check(len(raw) == WIDTH * HEIGHT * 3, f"screenshot {path} is not {WIDTH}x{HEIGHT}")
        self.raw = raw

    def pixel(self, x, y):
        i = 3 * (y * WIDTH + x)
        return self.raw[i], self.raw[i + 1], self.raw[i + 2]

    def ball_pixels(self, step=2):
        """Pixels of the lit orange surface, sampled every step pixels: red
        over green over blue, with at least two sampled neighbours of the
        same kind, so that a lone yellowish star never counts."""
        def orange(x, y):
            r, g, b = self.pixel(x, y)
            return r > 60 and r > g + 20 and g > b + 10

        hits = {(x, y) for y in range(0, HEIGHT, step) for x in range(0, WIDTH, step)
                if orange(x, y)}
        return [(x, y) for (x, y) in hits
                if sum((x + dx, y + dy) in hits
                       for dx, dy in ((step, 0), (-step, 0), (0, step), (0, -step))) >= 2]

    def count(self, rgb, tolerance=12):
        n = 0
        for i in range(0, len(self.raw), 3):
            if all(abs(self.raw[i + k] - rgb[k]) <= tolerance for k in range(3)):
                n += 1
        return n


def difference(a, b):
    """Pixels that differ between two screenshots."""
    return drive.pixels_differing(a.path, b.path)


class Quivel(drive.Quivel):
    def __init__(self, binary, data_dir, args=(), config=None):
        files = {} if config is None else {"quivel.cfg": config}
        super().__init__(binary, data_dir, files, args=args, prefix="quivel-e2e-", wait=WAIT)

    def screenshot(self):
        return Shot(self.screenshot_path())

    def wait_ready(self):
        """Until the window shows the ball: init is done and frames run."""
        self.wait_started()
        return wait_for("the ball on screen",
                        lambda: (lambda s: s if len(s.ball_pixels()) > 500 else None)(
                            self.screenshot()))

    def settled(self, changed_from=None):
        """A screenshot taken once two in a row agree, so a key's effect has
        reached the screen; with changed_from, also waits until it differs
        from that one."""
        previous = self.screenshot()

        def stable():
            nonlocal previous
            time.sleep(0.3)
            current = self.screenshot()
            same = difference(previous, current) == 0
            moved = changed_from is None or difference(changed_from, current) > 0
            previous = current
            return current if same and moved else None

        return wait_for("the screen to settle", stable)

    def pulse_until(self, key, what, predicate, hold=0.15):
        """Taps key down for about `hold` seconds (a few ticks at most), again
        and again, until a screenshot taken after a release satisfies
        predicate; returns that screenshot. Looking only between presses
        keeps a slow screenshot from letting the motion run on."""
        def pulse():
            xdotool("keydown", key)
            time.sleep(hold)
            xdotool("keyup", key)
            time.sleep(0.1)
            shot = self.screenshot()
            return shot if predicate(shot) else None

        return wait_for(what, pulse, step=0)


def centroid_y(points):
    return sum(y for _, y in points) / len(points)


# --- cases -------------------------------------------------------------------


def case_startup_log(q):
    q.wait_ready()
    q.process.send_signal(signal.SIGTERM)
    check(q.wait_exit() == 0, "SIGTERM did not end quivel with status 0")
    log = q.log()
    expected = [
        r"quivel 0\.15[^\n]*\n[^\n]+\n[^\n]+\n\n",  # the banner: three lines, then an empty one
        r"seed = \d+\n",
        r"Reading quivel\.cfg\.\.\.\n",
        r"NZ = 10\nNXY = 10\nFORCEDAMP = 100\.000000\n",
        r"KS = 0\.150000\nKD = 0\.180000\n",
        r"MAXLENGTHFACTOR = 4\.000000\nstretchedToMaxMode = 2\n",
        r"DRAG = 0\.950000\n\n",
        r"Skybox init\.\.\.finished\n",
        r"light 16385 init\.\.\.finished\n",
        r"explosion\.obj init\.\.\.finished\n",
        r"light 16384 init\.\.\.finished\n",
        r"explosion\.obj init\.\.\.finished\n",
        r"Sphere init\.\.\.finished\n",
    ]
    pattern = "^0/0 [^\n]*quivel\n" + "".join(expected)
    check(re.match(pattern, log), "start-up log out of order:\n" + log)


def case_version(q):
    q.wait_ready()  # --version does not stop the start-up
    xdotool("key", "Escape")
    check(q.wait_exit() == 0, "Escape did not end quivel with status 0")
    log = q.log()
    head = ("1/2 a\n2/2 --version\nBrannocs SDL OpenGL Spring System Test Version 0.150000"
            "quivel 0.15")  # no newline: the banner goes on on the same line
    check(re.match(r"0/2 [^\n]*quivel\n", log), "argument 0 is not echoed first:\n" + log)
    check(log.split("\n", 1)[1].startswith(head), "version line wrong:\n" + log)


def root_shot(q):
    """The whole screen: full screen is not bound to the window's place."""
    q.shots += 1
    path = os.path.join(q.dir, f"root{q.shots}.png")
    subprocess.run(["import", "-window", "root", path], check=True)
    return path


# F1 changes what the screen shows, is never refused, and leaves quivel
# answering its keys.
def case_full_screen(q):
    q.wait_ready()
    before = root_shot(q)
    xdotool("key", "F1")
    wait_for("full screen to reach the screen",
             lambda: drive.pixels_differing(before, root_shot(q)) > 10000, step=0.3)
    check("Unable to toggle fullscreen" not in q.log(), "F1 was refused:\n" + q.log())
    xdotool("key", "Escape")
    check(q.wait_exit() == 0, "Escape in full screen did not end quivel with status 0")


def case_escape(q):
    q.wait_ready()
    xdotool("key", "Escape")
    check(q.wait_exit() == 0, "Escape did not end quivel with status 0")


def case_sigterm(q):
    q.wait_ready()
    q.process.send_signal(signal.SIGTERM)
    check(q.wait_exit() == 0, "SIGTERM did not end quivel with status 0")


# SIGTERM or SIGINT while start-up runs ends quivel within a second, killed by
# that signal; once the loop runs the same signal is a quit with status 0.
# A lattice of 800 x 800 keeps start-up busy for a while after the star field,
# so a signal sent when a log line appears lands before the loop.
BIG_LATTICE = "NZ 800\nNXY 800\n"
STARTUP_MARKS = [
    (None, "at once, before SDL starts"),
    ("Reading quivel.cfg...", "while the configuration is read"),
    ("Skybox init...", "during the star-field render"),
    ("Sphere init...", "while the lattice is built"),
]


def signal_at(q, sig, mark):
    """Sends sig as soon as the log shows mark (at once for None); returns
    (status, seconds until the process ended, whether start-up had ended)."""
    if mark is not None:
        wait_for(repr(mark), lambda: mark in q.log(), step=0.005)
    q.process.send_signal(sig)
    sent = time.monotonic()
    status = q.wait_exit()
    return status, time.monotonic() - sent, "Sphere init...finished" in q.log()


def signals_during_startup(q, sig, marks):
    name = signal.Signals(sig).name
    landed_in_startup = 0
    for i, (mark, moment) in enumerate(marks):
        run = q if i == 0 else Quivel(q.binary, q.data_dir, config=BIG_LATTICE)
        try:
            status, took, started = signal_at(run, sig, mark)
            check(took < 1.0, f"{name} {moment} took {took:.2f} s to end quivel")
            if started:
                check(status == 0, f"{name} after start-up gave status {status}")
            else:
                landed_in_startup += 1
                check(status == -sig, f"{name} {moment} gave status {status}, "
                                      f"not death by {name}:\n" + run.log())
        finally:
            if run is not q:
                run.close()
    check(landed_in_startup >= len(marks) - 1, f"only {landed_in_startup} signals hit start-up")


def case_sigterm_startup(q):
    signals_during_startup(q, signal.SIGTERM, STARTUP_MARKS)


def case_sigint_startup(q):
    signals_during_startup(q, signal.SIGINT, [STARTUP_MARKS[3], STARTUP_MARKS[0]])


def case_sigint(q):
    q.wait_ready()
    q.process.send_signal(signal.SIGINT)
    check(q.wait_exit() == 0, "SIGINT did not end quivel with status 0")


def case_bad_lattice(q):
    status = q.wait_exit()
    log = q.log()
    check(status == 1, f"NZ 0 gave status {status}")
    lines = log.rstrip("\n").split("\n")
    check(lines[-1].startswith("App init failed: ") and len(lines[-1]) > len("App init failed: "),
          "no reason after 'App init failed: ':\n" + log)
    check("NZ" in lines[-1], "the reason does not name NZ:\n" + log)


def case_sphere_shows(q):
    shot = q.wait_ready()
    r, g, b = shot.pixel(WIDTH // 2, HEIGHT // 2 - 60)  # on the ball, above its open pole
    check(r > 60 and r > g > b, f"middle of the window is not the lit ball: {(r, g, b)}")
    sky = shot.pixel(10, 10)
    check(sum(sky) < 200, f"corner is not the dark sky: {sky}")
    check(abs(r - sky[0]) + abs(g - sky[1]) + abs(b - sky[2]) > 60, "ball looks like the sky")


def case_push_up(q):
    before = q.wait_ready()
    start = centroid_y(before.ball_pixels())
    # The push acts through the springs, so the ball drifts up while the key
    # is held: the rise is watched, not timed.
    after = q.pulse_until("KP_8", "the ball to rise on screen",
                          lambda s: start - centroid_y(s.ball_pixels()) > 4, hold=0.5)
    top_before = min(y for _, y in before.ball_pixels())
    top_after = min(y for _, y in after.ball_pixels())
    check(top_after < top_before, f"the ball's top did not rise: {top_before} -> {top_after}")


def case_springs_view(q):
    q.wait_ready()
    before = q.settled()
    xdotool("key", "3")
    after = q.settled(changed_from=before)
    check(difference(before, after) > 200, "key 3 changed too little of the picture")


def case_box_view(q):
    q.wait_ready()
    before = q.settled()
    xdotool("key", "4")
    after = q.settled(changed_from=before)
    check(len(after.ball_pixels()) < 20, "key 4 left the surface on screen")
    box = after.count((51, 76, 51), tolerance=10)  # the box's unlit colour (0.2, 0.3, 0.2)
    check(box > 200, f"key 4 shows no box lines ({box} box-coloured pixels)")
    xdotool("key", "4")
    back = q.settled(changed_from=after)
    check(len(back.ball_pixels()) > 500, "a second press of 4 did not bring the surface back")


def case_camera_flies(q):
    q.wait_ready()
    before = q.settled()
    area = len(before.ball_pixels(step=4))
    xdotool("key", "Tab")  # control passes to the camera on the release
    # Forward, towards the ball, a few ticks at a time until it looks bigger:
    # the camera stops long before it could reach the ball.
    held = q.pulse_until("KP_5", "the ball to grow",
                         lambda s: len(s.ball_pixels(step=4)) > 1.1 * area)
    after = q.settled(changed_from=before)
    check(len(after.ball_pixels(step=4)) > 1.05 * area,
          f"the ball did not stay closer: area {area}, {len(held.ball_pixels(step=4))} while "
          f"held, {len(after.ball_pixels(step=4))} after")
    check(difference(before, after) > 1000, "flying changed too little of the picture")


def case_mouse_turns(q):
    before = q.wait_ready()
    start = sum(x for x, _ in before.ball_pixels()) / len(before.ball_pixels())
    xdotool("key", "Tab")
    # Moving the mouse right turns the camera right, so the ball slides left.
    # SDL sums the motion between ticks; 12 pixels make one degree.
    def turned():
        xdotool("mousemove_relative", "--", "24", "0")
        shot = q.screenshot()
        ball = shot.ball_pixels()
        return shot if ball and start - sum(x for x, _ in ball) / len(ball) > 40 else None

    after = wait_for("the ball to slide left", turned)
    check(difference(before, after) > 1000, "turning changed too little of the picture")


CASES = {
    "startup_log": (case_startup_log, (), None),
    "version": (case_version, ("a", "--version"), None),
    "escape": (case_escape, (), None),
    "full_screen": (case_full_screen, (), None),
    "sigterm": (case_sigterm, (), None),
    "sigint": (case_sigint, (), None),
    "sigterm_startup": (case_sigterm_startup, (), BIG_LATTICE),
    "sigint_startup": (case_sigint_startup, (), BIG_LATTICE),
    "bad_lattice": (case_bad_lattice, (), "NZ 0\nNXY 10\n"),
    "sphere_shows": (case_sphere_shows, (), None),
    "push_up": (case_push_up, (), None),
    "springs_view": (case_springs_view, (), None),
    "box_view": (case_box_view, (), None),
    "camera_flies": (case_camera_flies, (), None),
    "mouse_turns": (case_mouse_turns, (), None),
}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print(f"usage: {sys.argv[0]} {{{'|'.join(CASES)}}} QUIVEL DATA_DIR", file=sys.stderr)
        return 2
    run, args, config = CASES[sys.argv[1]]
    q = Quivel(os.path.abspath(sys.argv[2]), sys.argv[3], args, config)
    return drive.run_case(sys.argv[1], run, q, "quivel")


if __name__ == "__main__":
    sys.exit(main())
