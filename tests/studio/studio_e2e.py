#!/usr/bin/env python3
"""End-to-end cases for quivel-studio: the real binary in a temporary working
directory holding copies of the files of data/ that it reads, on the X server
that with-xvfb.sh started, driven with xdotool and watched through
screenshots. The runner, screenshots and waits are quivel's own
(tests/e2e/e2e.py, tests/support/drive.py).

Usage: studio_e2e.py CASE QUIVEL_STUDIO DATA_DIR
"""
import os
import re
import signal
import subprocess
import sys
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "..", "support"))
sys.path.insert(0, os.path.join(here, "..", "e2e"))
import drive
import e2e
from drive import check, run_case, window_geometry, xdotool
from e2e import Shot, wait_for

WIDTH, HEIGHT = e2e.WIDTH, e2e.HEIGHT
CAPTION = "quivel-studio - quivel.cfg"
# The panel's figures and chart stand down the left edge, its controls in
# the top-right corner; the ball is judged on the rest of the window.
PANEL_RIGHT, PANEL_BOTTOM = 210, HEIGHT
CONTROLS_LEFT, CONTROLS_BOTTOM = 590, 350
# Window pixels of the KS slider, the first of the controls, and of Save.
KS_SLIDER = (670, 23)
SAVE_BUTTON = (660, 219)
SAVE_AS_BUTTON = (748, 219)


def text_pixels(shot):
    """Light grey text pixels inside the panel's corner of an unmasked shot."""
    n = 0
    for y in range(0, PANEL_BOTTOM, 2):
        for x in range(0, PANEL_RIGHT, 2):
            r, g, b = shot.pixel(x, y)
            if r > 170 and g > 170 and b > 170:
                n += 1
    return n


def masked(path):
    """The picture at path with the panel's windows painted black, beside it."""
    out = path[:-4] + "-scene.png"
    subprocess.run(["convert", path, "-fill", "black",
                    "-draw", f"rectangle 0,0,{PANEL_RIGHT - 1},{PANEL_BOTTOM - 1}",
                    "-draw", f"rectangle {CONTROLS_LEFT},0,{WIDTH - 1},{CONTROLS_BOTTOM - 1}",
                    out], check=True)
    return Shot(out)


def text_pixels_in(shot, left, top, right, bottom):
    """Light grey text pixels in a block of an unmasked shot."""
    return sum(1 for y in range(top, bottom, 2) for x in range(left, right, 2)
               if min(shot.pixel(x, y)) > 170)


class Studio(e2e.Quivel):
    """quivel's runner for the studio's window. Its screenshots leave out the
    panel's windows, whose figures change every tick, so that quivel's waits
    for a settled or changed picture judge the scene alone. `launch` takes
    drive.Quivel's own settings (run_as, nproc, env, ...)."""

    def __init__(self, binary, data_dir, **launch):
        drive.Quivel.__init__(self, binary, data_dir, launch.pop("files", None),
                              prefix="quivel-studio-e2e-", wait=e2e.WAIT, **launch)

    def wait_started(self):
        """Until the log shows the studio's verdict on CONFIG, which the
        first tick after its check writes (its ball is built before the
        window opens, without quivel's build line; the verdict is formed
        meanwhile, off the frame's thread)."""
        def started():
            check(self.process.poll() is None,
                  f"quivel-studio ended during start-up with status {self.process.returncode}")
            return re.search(r"^quivel\.cfg: (un)?stable", self.log(), re.MULTILINE)
        wait_for("the end of start-up", started, self.wait)

    def screenshot(self):
        return masked(self.screenshot_path())

    def panel_screenshot(self):
        return Shot(self.screenshot_path())


def scene_difference(a, b):
    """Pixels that differ outside the panel's corner."""
    return e2e.difference(a, b)


def scene_settled(q, changed_from=None):
    return q.settled(changed_from)


def wait_log(q, pattern, what):
    return wait_for(what, lambda: re.search(pattern, q.log()))


def push_until_moving(q, key="KP_6"):
    """Pushes until the ball's picture has changed, and returns the last shot."""
    start = q.screenshot()
    return q.pulse_until(key, "the ball to move", lambda s: scene_difference(start, s) > 300,
                         hold=1.0)


# --- cases -------------------------------------------------------------------


def case_panel_toggles(q):
    q.wait_ready()
    shown = q.panel_screenshot()
    check(text_pixels(shown) > 300, f"no panel text at start ({text_pixels(shown)} pixels)")
    controls = text_pixels_in(shown, CONTROLS_LEFT, 0, WIDTH, CONTROLS_BOTTOM)
    check(controls > 300, f"no controls at start ({controls} pixels)")
    log = q.log()
    check(re.search(r"quivel\.cfg: stable \(stiffness ratio [0-9.]+, damping ratio [0-9.]+\)",
                    log), "the start-up verdict is not in the log:\n" + log)
    xdotool("key", "h")
    wait_log(q, r"panel hidden\n", "the panel to hide")
    hidden = wait_for("the panel to leave the screen",
                      lambda: (lambda s: s if text_pixels(s) < 20 else None)(q.panel_screenshot()))
    check(len(hidden.ball_pixels()) > 500, "the ball went with the panel")
    controls = text_pixels_in(hidden, CONTROLS_LEFT, 0, WIDTH, CONTROLS_BOTTOM)
    check(controls < 20, f"the controls stayed with the panel hidden ({controls} pixels)")
    xdotool("key", "h")
    wait_log(q, r"panel shown\n", "the panel to show again")
    wait_for("the panel back on screen",
             lambda: (lambda s: s if text_pixels(s) > 300 else None)(q.panel_screenshot()))


def case_pause_freezes(q):
    q.wait_ready()
    push_until_moving(q)
    xdotool("key", "p")
    wait_log(q, r"paused at tick \d+\n", "the pause line")
    frozen = scene_settled(q)
    # Paused, a held push changes nothing ...
    xdotool("keydown", "KP_8")
    time.sleep(1.0)
    xdotool("keyup", "KP_8")
    still = q.screenshot()
    check(scene_difference(frozen, still) == 0,
          f"the paused ball moved: {scene_difference(frozen, still)} pixels")
    # ... while the camera still flies.
    xdotool("key", "Tab")
    flown = q.pulse_until("KP_5", "the camera to fly while paused",
                          lambda s: scene_difference(still, s) > 1000)
    check(len(flown.ball_pixels()) > 500, "the ball left the picture")
    xdotool("key", "p")
    wait_log(q, r"resumed at tick \d+\n", "the resume line")


def case_step_one(q):
    """O while paused steps one tick, and every press counts, however fast."""
    q.wait_ready()
    push_until_moving(q)
    xdotool("key", "p")
    paused = int(wait_log(q, r"paused at tick (\d+)\n", "the pause line").group(1))
    before = scene_settled(q)
    xdotool("key", "o")
    stepped = int(wait_log(q, r"stepped tick (\d+)\n", "the step line").group(1))
    check(stepped == paused + 1, f"O stepped tick {stepped} after a pause at {paused}")
    after = scene_settled(q, changed_from=before)
    check(scene_difference(before, after) > 0, "one tick changed nothing on a moving ball")
    time.sleep(1.0)
    check(scene_difference(after, q.screenshot()) == 0, "the ball went on after one tick")
    check(len(re.findall(r"stepped tick", q.log())) == 1, "one O stepped more than once")
    # Ten presses 20 ms apart, faster than the loop ticks: ten ticks.
    xdotool("key", "--delay", "20", *["o"] * 10)
    wait_log(q, rf"stepped tick {stepped + 10}\n", "ten more ticks")
    time.sleep(1.0)
    steps = [int(t) for t in re.findall(r"stepped tick (\d+)\n", q.log())]
    check(steps == list(range(stepped, stepped + 11)), f"ten fast presses stepped {steps}")


def case_slow_motion(q):
    """9 slows the wobbling ball to 1/8 of the tick rate; F9 then records it
    as it stands: the file holds the moving ball's state and only the ticks
    that stepped it, and replays."""
    q.wait_ready()
    push_until_moving(q)
    xdotool("key", "9")
    wait_log(q, r"slow motion 1/8 at tick \d+\n", "the pace line")
    xdotool("key", "F9")
    name = wait_log(q, r"recording started: (quivel-studio-\d{4}\.rec), "
                    r"from the ball as it stands\n", "the recording to start").group(1)
    started = time.monotonic()
    push_until_moving(q, "KP_8")
    time.sleep(2.0)
    xdotool("key", "F9")
    ticks = int(wait_log(q, r"recording stopped: " + re.escape(name) + r", (\d+) ticks?\n",
                         "the recording to stop").group(1))
    # The loop ticks at most every 51 ms, the ball at most every eighth of those.
    bound = (time.monotonic() - started) * 1000 / 51 / 8 + 2
    check(0 < ticks <= bound, f"{ticks} ticks recorded in slow motion, at most {bound:.0f}")
    with open(os.path.join(q.dir, name)) as f:
        text = f.read()
    check("\nball state 200 760\n" in text, "no state block for NZ 10 x NXY 10: " + text[:400])
    # Mass 0's velocity (its fourth to sixth floats): the ball was moving.
    mass0 = re.search(r"^mass 0((?: \S+){12})$", text, re.M)
    check(mass0 and any(float.fromhex(v) != 0.0 for v in mass0.group(1).split()[3:6]),
          "the recorded ball stands still: " + (mass0.group(0) if mass0 else "no mass 0"))
    run = subprocess.run([q.binary, "--replay", os.path.join(q.dir, name)], capture_output=True,
                         text=True, cwd=q.dir, timeout=120)
    check(run.returncode == 0 and f"over {ticks} tick{'s' if ticks != 1 else ''}" in run.stdout,
          f"the slow-motion replay: {run.returncode} {run.stdout}")


def case_reset_restores(q):
    q.wait_ready()
    start = scene_settled(q)
    pushed = push_until_moving(q)
    check(scene_difference(start, pushed) > 300, "the push did not show")
    xdotool("key", "r")
    wait_log(q, r"reset: a fresh ball of NZ 10 x NXY 10\n", "the reset line")
    back = scene_settled(q)
    check(scene_difference(start, back) == 0,
          f"after R the picture differs from the start in {scene_difference(start, back)} "
          "pixels")


def case_reload(q):
    q.wait_ready()
    config = os.path.join(q.dir, "quivel.cfg")
    with open(config, "a") as f:
        f.write("KS 0.3\n")
    future = time.time() + 5  # a modification time that surely differs
    os.utime(config, (future, future))
    wait_log(q, r"reloaded, the ball keeps its motion: (un)?stable[^\n]*ratio[^\n]*\n",
             "the edited CONFIG to be picked up with its verdict")
    with open(config, "a") as f:
        f.write("NZ 12\n")
    os.utime(config, (future + 5, future + 5))
    wait_log(q, r"reloaded, a new ball of NZ 12 x NXY 10: [^\n]+\n", "the new lattice")
    with open(config, "a") as f:
        f.write("NZ 0\n")
    xdotool("key", "F5")
    wait_log(q, r"reload refused: [^\n]*NZ is 0[^\n]*\n", "the refusal with its reason")
    check(len(q.screenshot().ball_pixels()) > 500, "a refused reload lost the ball")


def case_paused_idle(q):
    """Paused and left alone, the studio draws no frames and the window keeps
    its picture; a key pressed while paused (3, the springs) redraws at once.
    The count of frames drawn comes in the log at quit."""
    q.wait_ready()
    time.sleep(1.0)
    xdotool("key", "p")
    paused_at = int(wait_log(q, r"paused at tick (\d+)\n", "the pause line").group(1))
    still = scene_settled(q)
    time.sleep(4.0)
    check(scene_difference(still, q.screenshot()) == 0, "the paused picture changed by itself")
    xdotool("key", "3")
    wait_for("the springs to show while paused",
             lambda: scene_difference(still, q.screenshot()) > 300)
    xdotool("key", "Escape")
    status = q.wait_exit()
    check(status == 0, f"Escape ended the studio with status {status}")
    found = re.search(r"frames drawn: (\d+) of (\d+) ticks of the loop\n", q.log())
    check(found, "no count of the frames at quit:\n" + q.log())
    drawn, ticks = int(found.group(1)), int(found.group(2))
    # Every tick that stepped the ball drew; of the loop's ticks after the
    # pause (more than 5 s of them), only the keys' few and the panel's
    # refreshes did.
    paused_ticks = ticks - paused_at
    check(paused_ticks > 60, f"only {paused_ticks} ticks of the loop after the pause")
    check(paused_at <= drawn <= paused_at + paused_ticks // 4,
          f"{drawn} frames drawn in {ticks} ticks, {paused_at} of them running")


def case_picture(q):
    q.wait_ready()
    xdotool("key", "p")  # a still ball, so the picture and the screenshot show one frame
    wait_log(q, r"paused at tick \d+\n", "the pause line")
    scene_settled(q)
    xdotool("key", "F12")
    name = wait_log(q, r"screenshot written: (quivel-studio-\d{4}\.png)\n",
                    "the screenshot line").group(1)
    check(name == "quivel-studio-0000.png", f"the first picture is named {name}")
    shot = q.panel_screenshot()
    png = os.path.join(q.dir, name)
    info = subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, text=True)
    check(info.stdout.strip() == f"{WIDTH} {HEIGHT}", f"the PNG is {info.stdout}")
    picture = Shot(png)
    # The panel's figures may move on by a frame; the scene may not.
    check(scene_difference(masked(png), masked(shot.path)) == 0,
          "the PNG's scene differs from the window's")
    panel = sum(1 for y in range(PANEL_BOTTOM) for x in range(PANEL_RIGHT)
                if picture.pixel(x, y) != shot.pixel(x, y))
    check(panel < 3000, f"the PNG's panel differs from the window's in {panel} pixels")
    xdotool("key", "F12")
    wait_log(q, r"screenshot written: quivel-studio-0001\.png\n", "the second picture")


def case_out_folder(q):
    """With --out DIR (made when missing) F12's pictures and F9's recordings
    land in DIR, and nothing new lands in the working directory."""
    q.wait_ready()
    before = set(os.listdir(q.dir))
    xdotool("key", "F12")
    name = wait_log(q, r"screenshot written: (studio-out/quivel-studio-0000\.png)\n",
                    "the picture in studio-out/").group(1)
    info = subprocess.run(["identify", "-format", "%w %h", os.path.join(q.dir, name)],
                          capture_output=True, text=True)
    check(info.stdout.strip() == f"{WIDTH} {HEIGHT}",
          f"the PNG in studio-out/ is {info.stdout!r}")
    xdotool("key", "F9")
    wait_log(q, r"recording started: studio-out/quivel-studio-0000\.rec, ",
             "the recording in studio-out/")
    xdotool("key", "F9")
    wait_log(q, r"recording stopped: studio-out/quivel-studio-0000\.rec, \d+ ticks?\n",
             "the recording to stop")
    check(sorted(os.listdir(os.path.join(q.dir, "studio-out"))) ==
          ["quivel-studio-0000.png", "quivel-studio-0000.rec"],
          "studio-out/ holds " + str(os.listdir(os.path.join(q.dir, "studio-out"))))
    new = {n for n in set(os.listdir(q.dir)) - before
           if not re.match(r"shot\d+(-scene)?\.png$", n)}
    check(not new, f"files in the working directory: {new}")


def case_record_replay(q):
    q.wait_ready()
    xdotool("key", "F9")
    name = wait_log(q, r"recording started: (quivel-studio-\d{4}\.rec), ",
                    "the recording to start").group(1)
    push_until_moving(q, "KP_8")
    xdotool("key", "Tab")
    q.pulse_until("KP_5", "the camera to fly", lambda s: True)
    xdotool("key", "Tab")
    xdotool("key", "3")
    push_until_moving(q, "KP_4")
    # Long enough for two of the recorder's writes, a hundred ticks each.
    wait_for("200 recorded ticks",
             lambda: sum(1 for line in open(os.path.join(q.dir, name)) if line.startswith("tick"))
             >= 200)
    xdotool("key", "F9")
    wait_log(q, r"recording stopped: " + re.escape(name) + r", \d+ ticks?\n",
             "the recording to stop")
    path = os.path.join(q.dir, name)
    run = subprocess.run([q.binary, "--replay", path], capture_output=True, text=True,
                         cwd=q.dir, timeout=120)
    check(run.returncode == 0, f"the replay did not match ({run.returncode}):\n{run.stdout}"
          f"{run.stderr}")
    check(re.match(r"replay of .*: all \d+ hashes matched over \d+ ticks?\n$", run.stdout),
          "replay report: " + run.stdout)
    # Stiffer springs than the session had: the wobble parts ways with the
    # first push, and the replay must say where.
    lines = open(path).read().split("\n")
    words = lines[1].split()
    check(words[0] == "config", "the second line is not the configuration: " + lines[1])
    words[4] = "0.3"  # KS
    lines[1] = " ".join(words)
    changed = os.path.join(q.dir, "changed.rec")
    with open(changed, "w") as f:
        f.write("\n".join(lines))
    run = subprocess.run([q.binary, "--replay", changed], capture_output=True, text=True,
                         cwd=q.dir, timeout=120)
    check(run.returncode == 4, f"a changed recording replayed with status {run.returncode}")
    check(re.match(r"replay of .*: the state first differs at tick \d+\n$", run.stdout),
          "changed replay report: " + run.stdout)
    # Keypad 8's release deleted: the key stays held, so the steering of that
    # very tick moves the ball's pose, and the replay names that tick.
    text = open(path).read()
    up = re.search(r"^key (\d+) up KP8\n", text, re.M)
    check(up is not None, "the recording holds no release of keypad 8")
    with open(changed, "w") as f:
        f.write(text[:up.start()] + text[up.end():])
    run = subprocess.run([q.binary, "--replay", changed], capture_output=True, text=True,
                         cwd=q.dir, timeout=120)
    check(run.returncode == 4 and run.stdout.endswith(
        f": the state first differs at tick {up.group(1)}\n"),
          f"a deleted key-up ({run.returncode}): {run.stdout}")


def case_growing_config(q):
    """A writer appends to CONFIG at 40 MiB/s, faster than the studio could
    ever read it: the watch's reload is refused as too large, the studio
    keeps ticking and answers keys throughout, and SIGTERM in the middle of
    it all ends the studio at once: within three seconds, where a studio
    stuck on the file would wait out the writer's twenty (a sanitized build
    on a busy machine takes more than one)."""
    q.wait_ready()
    path = os.path.join(q.dir, "quivel.cfg")
    stop = threading.Event()
    written = [0]

    def writer():
        block = (b"#" + b"x" * 1022 + b"\n") * 1024  # 1 MiB of comment lines
        deadline = time.time() + 20
        with open(path, "ab") as f:
            while not stop.is_set() and time.time() < deadline and written[0] < 400 << 20:
                started = time.time()
                f.write(block)
                f.flush()
                written[0] += len(block)
                time.sleep(max(0.0, 1 / 40 - (time.time() - started)))

    thread = threading.Thread(target=writer)
    thread.start()
    try:
        wait_log(q, r"reload refused: quivel\.cfg is too large: more than 1048576 bytes",
                 "the growing file to be refused")
        for key, line in (("p", r"paused at tick (\d+)\n"), ("F5", None),
                          ("p", r"resumed at tick (\d+)\n")):
            before = q.log()
            xdotool("key", key)
            if line:
                e2e.wait_for(f"{key} answered while the file grows",
                             lambda: re.search(line, q.log()[len(before):]), bound=3.0)
        ticks = [int(t) for t in re.findall(r"(?:paused|resumed) at tick (\d+)\n", q.log())]
        check(len(ticks) == 2, f"pause and resume lines: {ticks}")
        sent = time.time()
        q.process.send_signal(signal.SIGTERM)
        status = q.wait_exit(bound=10)
        took = time.time() - sent
    finally:
        stop.set()
        thread.join()
    check(status == 0 and took < 3.0, f"SIGTERM: status {status} after {took:.2f} s")
    check(written[0] >= 2 << 20, f"the writer wrote only {written[0]} bytes")


def case_thread_limit(q):
    """As an unprivileged user allowed six processes and threads in all, a
    reload to NZ = NXY = 400 (whose analysis would take a second thread) is
    taken, and the recording open meanwhile ends whole."""
    q.wait_ready()
    os.chmod(q.dir, 0o777)  # where the unprivileged user writes the recording
    xdotool("key", "F9")
    name = wait_log(q, r"recording started: (quivel-studio-\d{4}\.rec), ",
                    "the recording to start").group(1)
    with open(os.path.join(q.dir, "quivel.cfg"), "w") as f:
        f.write("NZ 400\nNXY 400\nKS 0.5\n")
    # Too stiff for the lattice's stiffest mode, so the verdict needs the
    # analysis (and its second thread) but no scripted push, which would take
    # minutes on a lattice this size.
    # The lattice's analysis takes seconds here and minutes in a sanitized
    # build on a busy machine; what is checked is that it ends, not how fast.
    wait_for("the large reload",
             lambda: re.search(r"reloaded, a new ball of NZ 400 x NXY 400: unstable: the stiffness "
                               r"bound breaks", q.log()), bound=420)
    check(q.process.poll() is None, "the studio ended")
    xdotool("key", "Escape")
    check(q.wait_exit() == 0, "Escape did not end the studio with status 0")
    last = open(os.path.join(q.dir, name)).read().rstrip("\n").split("\n")[-1]
    check(re.match(r"end \d+ \d+$", last), "the recording's last line: " + last)


def case_full_disk(q):
    """The working directory is a 1 MiB tmpfs, filled but for 12 KiB before
    F9: the recording stops at its first failed write with one line giving
    the reason, while the studio runs on, and the file left is a recording
    of the ticks it holds that replays, cut short. Shift+F9 starts from a
    fresh ball, whose start fits in what is left; F9's start from the ball as
    it stands, its state block 44 KiB here, would be refused whole."""
    q.wait_ready()
    for name in os.listdir(q.dir):
        if name.startswith("shot"):
            os.remove(os.path.join(q.dir, name))
    stats = os.statvfs(q.dir)
    free = stats.f_bavail * stats.f_frsize
    with open(os.path.join(q.dir, "filler"), "wb") as f:
        f.write(b"x" * max(0, free - (12 << 10)))
    xdotool("key", "shift+F9")  # from a fresh ball: its start fits, the ticks do not
    name = wait_log(q, r"recording started: (quivel-studio-\d{4}\.rec), from a fresh ball\n",
                    "the recording to start").group(1)
    failed = wait_log(q, r"recording failed: " + re.escape(name) +
                      r": No space left on device; it keeps ticks 1 to (\d+), cut short\n",
                      "the full disk to stop the recording")
    check(q.process.poll() is None, "the studio ended with the disk")
    check(q.log().count("recording failed") == 1, "more than one failure line:\n" + q.log())
    os.remove(os.path.join(q.dir, "filler"))
    run = subprocess.run([q.binary, "--replay", os.path.join(q.dir, name)], capture_output=True,
                         text=True, cwd=q.dir, timeout=120)
    check(run.returncode == 0 and run.stdout.endswith(
        f"matched over {failed.group(1)} ticks (the recording was cut short)\n"),
          f"the replay of what was left ({run.returncode}): {run.stdout}{run.stderr}")
    xdotool("key", "Escape")
    check(q.wait_exit() == 0, "Escape did not end the studio with status 0")


def case_command_line(q):
    """Statuses and the one-line answers of the command line, no window."""
    def run(*args):
        return subprocess.run([q.binary, *args], capture_output=True, text=True, cwd=q.dir,
                              timeout=60)

    for args in (["--help"], ["--version"]):
        r = run(*args)
        check(r.returncode == 0, f"{args} exited {r.returncode}")
    check(run("--help").stdout.startswith(
        "usage: quivel-studio [--replay FILE] [--out DIR] [--no-alarm-pause] [CONFIG]\n"),
          "--help does not print the usage")
    # The keys a user can press, the pace and the map among them.
    for key in ("  P ", "  6 7 8 9 ", "  Shift+F9 ", "  K ", "  C ", "  G "):
        check(key in run("--help").stdout, f"--help does not name the key{key.rstrip()}")
    check(run("--version").stdout == "quivel-studio 0.15\n", "--version: " + run("--version").stdout)
    for args in (["--frobnicate"], ["--replay"], ["a.cfg", "b.cfg"], ["--out"]):
        r = run(*args)
        check(r.returncode == 2, f"{args} exited {r.returncode}, not 2")
        check("usage: quivel-studio" in r.stderr, f"{args} printed no usage")
    bad = os.path.join(q.dir, "bad.rec")
    with open(bad, "w") as f:
        f.write("quivel-studio recording 3\nconfig 10 10\n")
    for path in (bad, os.path.join(q.dir, "missing.rec"), q.dir):
        r = run("--replay", path)
        check(r.returncode == 1, f"--replay {path} exited {r.returncode}, not 1")
        check(r.stderr.count("\n") == 1 and r.stdout == "",
              f"--replay {path} did not give one line: {r.stderr!r}")
    # A recording whose start cannot build a ball, whatever its hashes say,
    # and one whose hash count says lines are missing.
    start = ("quivel-studio recording 3\nconfig {} 10 100 0.15 0.18 4 2 0.95\nseed 7\n"
             "paused 0\nsteered 0\nvelocity 0 0 0\nroll 0\n"
             "camera 1 0 0 0 0 1 0 0 0 0 -1 0 20 35 75 1\nhash 0 0\n")
    for nz, text, reason in (
            ("0", "end 0 1\n", "line 2: its configuration cannot build a ball: NZ is 0"),
            ("-5", "end 0 1\n", "line 2: its configuration cannot build a ball: NZ is -5"),
            ("10", "end 0 2\n", "line 10: incomplete: the end line counts 2 hashes")):
        path = os.path.join(q.dir, "edited.rec")
        with open(path, "w") as f:
            f.write(start.format(nz) + text)
        r = run("--replay", path)
        check(r.returncode == 1 and r.stdout == "" and r.stderr.count("\n") == 1
              and reason in r.stderr, f"NZ {nz}: status {r.returncode}, {r.stderr!r}")
    # A 3 GB sparse file of zeros is refused at its first byte.
    zeros = os.path.join(q.dir, "zeros.rec")
    with open(zeros, "wb") as f:
        f.truncate(3 << 30)
    r = run("--replay", zeros)
    check(r.returncode == 1 and r.stderr.endswith(": line 1: a NUL byte: this is no text, so no "
                                                  "quivel-studio recording\n"),
          f"3 GB of zeros: status {r.returncode}, {r.stderr!r}")
    os.remove(zeros)
    r = run(os.path.join(q.dir, "missing.cfg"))
    check(r.returncode == 1 and "missing.cfg" in r.stderr,
          f"a missing CONFIG: status {r.returncode}, {r.stderr!r}")
    r = run("--out", "quivel.cfg")  # a file, not a folder
    check(r.returncode == 1 and r.stderr.count("\n") == 1 and "quivel.cfg" in r.stderr,
          f"--out naming a file: status {r.returncode}, {r.stderr!r}")


def drag(q, start, dx):
    """Presses the left button at window pixel start and drags it dx pixels
    right in small steps, as a hand does, then lets go."""
    x, y, _, _ = window_geometry(q.caption)
    xdotool("mousemove", str(x + start[0]), str(y + start[1]))
    time.sleep(0.3)  # the pointer rests on the control for a frame or more
    xdotool("mousedown", "1")
    time.sleep(0.2)
    for step in range(1, 6):
        xdotool("mousemove", str(x + start[0] + dx * step // 5), str(y + start[1]))
        time.sleep(0.1)
    xdotool("mouseup", "1")


def case_tune_slider(q):
    """M frees the mouse, which then turns nothing; a drag on the KS slider
    retunes the running ball at the next tick with one log line, recorded as
    a reload, so the recording replays; M takes the mouse back."""
    q.wait_ready()
    xdotool("key", "Tab")  # the mouse turns the camera: any steering shows at once
    xdotool("key", "m")
    wait_log(q, r"mouse free for the panel\n", "the mouse to be freed")
    before = scene_settled(q)
    for _ in range(10):
        xdotool("mousemove_relative", "--", "24", "0")
        time.sleep(0.05)
    time.sleep(0.5)
    check(scene_difference(before, q.screenshot()) == 0, "a free mouse turned the camera")
    xdotool("key", "Tab")
    xdotool("key", "F9")
    name = wait_log(q, r"recording started: (quivel-studio-\d{4}\.rec), ",
                    "the recording to start").group(1)
    push_until_moving(q)
    drag(q, KS_SLIDER, 40)
    # The retune takes effect at once; its verdict follows in a line of its own.
    found = wait_log(q, r"KS ([0-9.]+) from the panel, the ball keeps its motion: checking\n",
                     "the slider's change in the log")
    ks = float(found.group(1))
    check(ks > 0.15, f"a drag to the right made KS {ks}")
    wait_log(q, r"KS " + re.escape(found.group(1)) + r" from the panel: (un)?stable[^\n]*ratio",
             "the retune's verdict")
    check(len(re.findall(r"from the panel, ", q.log())) == 1, "one drag gave more than one line")
    wait_for("ticks after the change",
             lambda: sum(1 for line in open(os.path.join(q.dir, name))
                         if line.startswith("tick")) > 150)
    xdotool("key", "F9")
    wait_log(q, r"recording stopped: " + re.escape(name), "the recording to stop")
    path = os.path.join(q.dir, name)
    reloads = [line.split() for line in open(path) if line.startswith("reload ")]
    check(len(reloads) == 1, f"the change was recorded {len(reloads)} times")
    check(abs(float(reloads[0][5]) - ks) < 1e-4 * ks, f"recorded KS {reloads[0][5]}, logged {ks}")
    run = subprocess.run([q.binary, "--replay", path], capture_output=True, text=True,
                         cwd=q.dir, timeout=120)
    check(run.returncode == 0, f"the replay did not hold ({run.returncode}): {run.stdout}")
    xdotool("key", "m")
    wait_log(q, r"mouse steers again\n", "the mouse to be taken back")
    xdotool("key", "Tab")
    turned = scene_settled(q)
    for _ in range(10):
        xdotool("mousemove_relative", "--", "24", "0")
        time.sleep(0.05)
    wait_for("the taken-back mouse to turn the camera",
             lambda: scene_difference(turned, q.screenshot()) > 1000)


def case_save(q):
    """A value changed in the panel, then Save: CONFIG holds it, with its
    comments and lines as they were, and the watch does not reload it."""
    q.wait_ready()
    config = os.path.join(q.dir, "quivel.cfg")
    before = open(config).read().split("\n")
    xdotool("key", "m")
    wait_log(q, r"mouse free for the panel\n", "the mouse to be freed")
    drag(q, KS_SLIDER, 40)
    ks = wait_log(q, r"KS ([0-9.]+) from the panel", "the slider's change").group(1)
    x, y, _, _ = window_geometry(q.caption)
    xdotool("mousemove", str(x + SAVE_BUTTON[0]), str(y + SAVE_BUTTON[1]))
    time.sleep(0.3)
    xdotool("click", "1")
    wait_log(q, r"saved the values in force to quivel\.cfg\n", "the save line")
    after = open(config).read().split("\n")
    check(len(after) == len(before), f"{len(before)} lines became {len(after)}")
    changed = [(a, b) for a, b in zip(before, after) if a != b]
    check(len(changed) == 1 and changed[0][0] == "KS 0.15", f"the save changed {changed}")
    saved = changed[0][1].split()
    # The log prints six digits; the file holds as many as the float needs.
    check(saved[0] == "KS" and abs(float(saved[1]) - float(ks)) <= 1e-5 * float(ks),
          f"KS {ks} from the panel saved as {changed[0][1]!r}")
    time.sleep(2.5)  # more than two looks of the once-a-second watch
    check("reloaded" not in q.log(), "the saved file came back as a reload:\n" + q.log())


def click_at(q, at):
    x, y, _, _ = window_geometry(q.caption)
    xdotool("mousemove", str(x + at[0]), str(y + at[1]))
    time.sleep(0.3)
    xdotool("click", "1")


def hidden_files(q):
    return [n for n in os.listdir(q.dir) if n.startswith(".quivel.cfg.")]


def case_save_guarded(q):
    """The studio starts on a CONFIG with a line it does not understand,
    which quivel runs, with one warning; Save then refuses to write over it,
    over an edit the watch has not brought in, and over a read-only file,
    each time with its reason, and Save as writes a new file instead."""
    q.wait_ready()
    config = os.path.join(q.dir, "quivel.cfg")
    notes = open(config, "rb").read()
    warnings = re.findall(r"^quivel-studio: warning: .*$", q.log(), re.MULTILINE)
    check(len(warnings) == 1 and 'line 10: "My" is no key' in warnings[0]
          and "line 11: KS 0.2x: not a number" in warnings[0], f"the warning: {warnings}")
    xdotool("key", "m")
    wait_log(q, r"mouse free for the panel\n", "the mouse to be freed")
    click_at(q, SAVE_BUTTON)
    wait_log(q, r"save refused, nothing written: quivel\.cfg is no CONFIG the studio "
             r"understands \(line 10: [^\n]*\): Save as\n", "Save refused on the notes")
    check(open(config, "rb").read() == notes, "Save wrote over the notes")
    click_at(q, SAVE_AS_BUTTON)
    name = wait_log(q, r"saved the values in force as (quivel-studio-\d{4}\.cfg)\n",
                    "Save as").group(1)
    saved = open(os.path.join(q.dir, name)).read().split("\n")
    check(saved[:8] == ["NZ 10", "NXY 10", "FD 100", "KS 0.2", "KD 0.18", "MLF 4", "STMM 2",
                        "DRAG 0.95"], f"Save as wrote {saved}")
    # A CONFIG the studio reads, then an edit that goes on being written:
    # the watch waits for it to stand still, and Save refuses meanwhile.
    shipped = open(os.path.join(q.data_dir, "quivel.cfg")).read()
    with open(config, "w") as f:
        f.write(shipped)
    wait_log(q, r"reloaded, the ball keeps its motion", "the mended CONFIG to be reloaded")
    stop = threading.Event()

    def writer():
        with open(config, "a") as f:
            while not stop.is_set():
                f.write("# still typing\n")
                f.flush()
                time.sleep(0.05)

    typing = threading.Thread(target=writer)
    typing.start()
    try:
        time.sleep(0.5)
        click_at(q, SAVE_BUTTON)
        wait_log(q, r"save refused, nothing written: quivel\.cfg changed on disk since the "
                 r"studio read it: F5 reloads it, or Save as\n", "Save refused on the edit")
    finally:
        stop.set()
        typing.join()
    edited = open(config).read()
    check(edited.startswith(shipped) and edited.endswith("# still typing\n"),
          "Save wrote over the edit")
    reloads = q.log().count("reloaded, ")
    wait_for("the finished edit to be reloaded", lambda: q.log().count("reloaded, ") > reloads)
    os.chmod(config, 0o444)
    reloads = q.log().count("reloaded, ")
    wait_for("the chmod to be reloaded", lambda: q.log().count("reloaded, ") > reloads)
    click_at(q, SAVE_BUTTON)
    wait_log(q, r"save refused, nothing written: quivel\.cfg is read-only: Save as\n",
             "Save refused on the read-only file")
    check(open(config).read() == edited, "Save wrote over a read-only file")
    check(hidden_files(q) == [], f"Save left {hidden_files(q)}")


def case_hangup(q):
    """SIGHUP, as a closed terminal sends it, ends the studio as SIGTERM
    does: the recording under way gets its end line and replays."""
    q.wait_ready()
    xdotool("key", "F9")
    name = wait_log(q, r"recording started: (quivel-studio-\d{4}\.rec)", "the recording").group(1)
    push_until_moving(q)
    q.process.send_signal(signal.SIGHUP)
    status = q.wait_exit()
    check(status == 0, f"SIGHUP ended the studio with status {status}")
    check(re.search(r"recording stopped: " + re.escape(name) + r", \d+ ticks?\n", q.log()),
          "the recording got no end line")
    r = subprocess.run([q.binary, "--replay", os.path.join(q.dir, name)], capture_output=True,
                       text=True, cwd=q.dir, timeout=120)
    check(r.returncode == 0, f"the recording cut by SIGHUP replays with status {r.returncode}: "
          f"{r.stdout}{r.stderr}")
    check(hidden_files(q) == [], f"left {hidden_files(q)}")


def case_key_list(q):
    """The line after quivel's banner names K; K lays the list of every key
    over the scene and takes it away again."""
    q.wait_ready()
    log = q.log()
    banner = log.index("Esc quits\n")
    check(re.search(r"quivel-studio: K lists every key over the scene", log[banner:]),
          "no line names the key list's key:\n" + log)
    before = scene_settled(q)
    xdotool("key", "k")
    wait_log(q, r"key list shown\n", "the key list to show")

    def listed():
        shot = q.panel_screenshot()
        return shot if text_pixels_in(shot, 220, 100, 580, 500) > 800 else None

    shot = wait_for("the key list over the scene", listed)
    check(len(masked(shot.path).ball_pixels()) < len(before.ball_pixels()) / 2,
          "the list does not cover the ball")
    xdotool("key", "k")
    wait_log(q, r"key list hidden\n", "the key list to hide")
    after = scene_settled(q)
    check(scene_difference(before, after) == 0, "the scene differs once the list has gone")


def case_camera_home(q):
    """C puts a flown camera back where it started: the picture is the
    start-up picture again."""
    q.wait_ready()
    start = scene_settled(q)
    xdotool("key", "Tab")
    q.pulse_until("KP_5", "the camera to fly", lambda s: scene_difference(start, s) > 1000)
    xdotool("mousemove_relative", "--", "36", "0")
    xdotool("key", "Tab")
    xdotool("key", "c")
    wait_log(q, r"camera back at its start\n", "the camera's line")
    back = scene_settled(q)
    check(scene_difference(start, back) == 0,
          f"after C the picture differs from the start in {scene_difference(start, back)} pixels")


# The map's cells stand in a square at the bottom, between the panel's
# columns, under the map window's first line; the ball stays above it.
MAP_BLOCK = (250, 315, 550, 590)


def map_picture(shot):
    """The map's cells in a panel shot: counts of green (holds), yellow to red
    (grows) and dark (not yet computed) pixels, and the centre of the white
    ring among the cells; None for the ring when there is none."""
    left, top, right, bottom = MAP_BLOCK
    green = red = dark = 0
    cells = []
    for y in range(top, bottom, 2):
        for x in range(left, right, 2):
            r, g, b = shot.pixel(x, y)
            if g > r + 15 and g > b + 15:
                green += 1
                cells.append((x, y))
            elif r > g + 15 and r > b + 40:
                red += 1
                cells.append((x, y))
            elif max(abs(v - 45) for v in (r, g, b)) <= 3:
                dark += 1
    ring = None
    if cells:
        x0, x1 = min(x for x, _ in cells), max(x for x, _ in cells)
        y0, y1 = min(y for _, y in cells), max(y for _, y in cells)
        white = [(x, y) for y in range(y0, y1) for x in range(x0, x1) if min(shot.pixel(x, y)) > 245]
        if white:
            ring = (sum(x for x, _ in white) / len(white), sum(y for _, y in white) / len(white))
    return green, red, dark, ring


def case_map(q):
    """G shows the map of KS and KD around the setting: it fills in while the
    ball goes on ticking, holds green cells and red ones, and rings the
    setting in its middle; a KS set on the slider, still inside the map,
    moves the ring along KS alone; G hides it again."""
    q.wait_ready()
    before = scene_settled(q)
    xdotool("key", "g")
    wait_log(q, r"map shown\n", "the map to show")

    def filled():
        green, red, dark, ring = map_picture(q.panel_screenshot())
        return (green, red, ring) if dark == 0 and green > 2000 and red > 2000 and ring else None

    green, red, ring = wait_for("the map's cells", filled)
    wait_log(q, r"map done: 225 cells in [0-9.]+ s, \d+ where", "the map's end in the log")
    xdotool("key", "m")
    wait_log(q, r"mouse free for the panel\n", "the mouse to be freed")
    drag(q, KS_SLIDER, 3)
    found = wait_log(q, r"KS ([0-9.]+) from the panel", "the slider's change in the log")
    ks = float(found.group(1))
    check(0.0375 < ks < 0.2625 and abs(ks - 0.15) > 0.01,
          f"the slider set KS {ks}: not another KS inside the map")
    direction = 1 if ks > 0.15 else -1

    def moved():
        _, _, _, now = map_picture(q.panel_screenshot())
        return now if now and direction * (now[0] - ring[0]) > 5 else None

    now = wait_for("the ring to follow KS", moved)
    check(abs(now[1] - ring[1]) < 3, f"a change of KS moved the ring up or down: {ring} to {now}")
    xdotool("key", "m")
    wait_log(q, r"mouse steers again\n", "the mouse to be taken back")
    xdotool("key", "g")
    wait_log(q, r"map hidden\n", "the map to hide")
    after = scene_settled(q)
    check(scene_difference(before, after) == 0, "the scene differs once the map has gone")


FIGURES_BOTTOM = 390  # the figures' window ends above the chart, whose MLF line is red too


def tone_pixels(shot, tone):
    """Pixels of a tone's colour in the figures' window of an unmasked shot."""
    return sum(1 for y in range(0, FIGURES_BOTTOM) for x in range(0, PANEL_RIGHT)
               if all(abs(c - t) <= 30 for c, t in zip(shot.pixel(x, y), tone)))


GOOD, BAD = (115, 242, 115), (255, 102, 102)  # StudioPanel::toneColour


def case_alarm(q):
    """A ball that quivel-lab's 20-tick push leaves whole (FD 4, MLF 2.2),
    pushed by hand for longer: the alarm names the tick its springs passed
    MLF, the ball stands there, and the verdict turns from green to red."""
    q.wait_ready()
    check("quivel.cfg: stable" in q.log(), "the lab's push should hold this ball:\n" + q.log())
    before = q.panel_screenshot()
    check(tone_pixels(before, GOOD) > 100 and tone_pixels(before, BAD) == 0,
          f"the stable verdict is not green: {tone_pixels(before, GOOD)} green, "
          f"{tone_pixels(before, BAD)} red pixels")
    xdotool("key", "p")  # P twice: the log names the tick the push starts from
    wait_log(q, r"paused at tick \d+\n", "the pause line")
    xdotool("key", "p")
    start = int(wait_log(q, r"resumed at tick (\d+)\n", "the resume line").group(1))
    xdotool("keydown", "KP_8")
    try:
        alarm = wait_log(q, r"alarm: springs past MLF 2\.2 at tick (\d+), paused there "
                            r"\(P resumes\)\n", "the alarm's line")
    finally:
        xdotool("keyup", "KP_8")
    tick = int(alarm.group(1))
    check(tick > start + 20, f"the alarm came at tick {tick}, within a 20-tick push from tick "
                             f"{start}, which the lab finds holds")
    frozen = scene_settled(q)
    time.sleep(1.0)
    check(scene_difference(frozen, q.screenshot()) == 0, "the ball went on after the alarm")
    shot = wait_for("the verdict to turn red",
                    lambda: (lambda s: s if tone_pixels(s, BAD) > 100 else None)(
                        q.panel_screenshot()))
    check(tone_pixels(shot, GOOD) == 0, "a green verdict stayed beside the alarm")
    check(q.log().count("alarm:") == 1, "more than one alarm line:\n" + q.log())
    xdotool("key", "r")
    wait_log(q, r"reset: a fresh ball", "the reset line")
    wait_for("the verdict to turn green again",
             lambda: tone_pixels(q.panel_screenshot(), GOOD) > 100)


# Window pixels of a point on the ball, right of the panel and below the
# controls: the default camera sees the ball's centre a little below the
# window's middle.
ON_BALL = (400, 330)


def case_grab(q):
    """M frees the mouse; a press on the ball takes hold of a mass, a drag of
    100 pixels pulls it (the picture changes, the grab's line drawn), the
    release lets go; both are logged, and the recording made meanwhile
    replays bit for bit with its grab lines."""
    q.wait_ready()
    xdotool("key", "m")
    wait_log(q, r"mouse free for the panel\n", "the mouse to be freed")
    xdotool("key", "F9")
    name = wait_log(q, r"recording started: (quivel-studio-\d{4}\.rec), ",
                    "the recording to start").group(1)
    before = scene_settled(q)
    x, y, _, _ = window_geometry(q.caption)
    xdotool("mousemove", str(x + ON_BALL[0]), str(y + ON_BALL[1]))
    time.sleep(0.3)
    xdotool("mousedown", "1")
    grabbed = wait_log(q, r"grabbed mass (\d+) at tick (\d+)\n", "the grab's line")
    for step in range(1, 11):
        xdotool("mousemove", str(x + ON_BALL[0] + 10 * step), str(y + ON_BALL[1]))
        time.sleep(0.1)
    time.sleep(1.0)
    held = q.screenshot()
    changed = scene_difference(before, held)
    check(changed > 1000, f"a grab pulled 100 pixels changed {changed} pixels")
    xdotool("mouseup", "1")
    released = wait_log(q, r"let go of mass (\d+) at tick (\d+)\n", "the release's line")
    check(released.group(1) == grabbed.group(1),
          f"grabbed mass {grabbed.group(1)}, let go of mass {released.group(1)}")
    check(int(released.group(2)) > int(grabbed.group(2)), "the grab held for no tick")
    time.sleep(1.0)
    xdotool("key", "F9")
    wait_log(q, r"recording stopped: " + re.escape(name), "the recording to stop")
    path = os.path.join(q.dir, name)
    lines = open(path).read().split("\n")
    grabs = [line for line in lines if line.startswith("grab ")]
    pulls = [line for line in lines if line.startswith("pull ")]
    check(len(grabs) == 1 and grabs[0].split()[3] == grabbed.group(1),
          f"grab lines {grabs}")
    check(len(pulls) > 5 and len({p.split(None, 3)[3] for p in pulls}) > 1,
          f"{len(pulls)} pull lines, targets that never moved")
    check(sum(1 for line in lines if line.startswith("letgo ")) == 1, "no letgo line")
    run = subprocess.run([q.binary, "--replay", path], capture_output=True, text=True,
                         cwd=q.dir, timeout=120)
    check(run.returncode == 0, f"the replay did not hold ({run.returncode}): {run.stdout}")
    # The same recording with one pull line's target moved differs from that tick on.
    edited = path[:-4] + "-edited.rec"
    at = lines.index(pulls[len(pulls) // 2])
    words = lines[at].split()
    words[3] = "0x1.4p+4" if words[3] != "0x1.4p+4" else "0x1.8p+4"
    lines[at] = " ".join(words)
    open(edited, "w").write("\n".join(lines))
    run = subprocess.run([q.binary, "--replay", edited], capture_output=True, text=True,
                         cwd=q.dir, timeout=120)
    check(run.returncode == 4 and f"tick {words[1]}" in run.stdout,
          f"an edited pull line at tick {words[1]}: status {run.returncode}, {run.stdout!r}")


CASES = {
    "grab": case_grab,
    "command_line": case_command_line,
    "panel_toggles": case_panel_toggles,
    "pause_freezes": case_pause_freezes,
    "step_one": case_step_one,
    "slow_motion": case_slow_motion,
    "reset_restores": case_reset_restores,
    "reload": case_reload,
    "paused_idle": case_paused_idle,
    "picture": case_picture,
    "out_folder": case_out_folder,
    "record_replay": case_record_replay,
    "tune_slider": case_tune_slider,
    "save": case_save,
    "save_guarded": case_save_guarded,
    "hangup": case_hangup,
    "key_list": case_key_list,
    "camera_home": case_camera_home,
    "growing_config": case_growing_config,
    "thread_limit": case_thread_limit,
    "full_disk": case_full_disk,
    "map": case_map,
    "alarm": case_alarm,
}

# Cases that start the studio in their own way. Mesa's software renderer
# would take a thread a core; two leave the limit's room to the studio.
LAUNCH = {
    "thread_limit": dict(run_as="nobody", nproc=6,
                         env=dict(os.environ, LP_NUM_THREADS="2")),
    "full_disk": dict(tmpfs="1m"),
    "out_folder": dict(args=["--out", "studio-out"]),
    # The drag takes KS past the stiffness bound and the ball tears: the case
    # records on past that, with the alarm's pause off.
    "tune_slider": dict(args=["--no-alarm-pause"]),
    "alarm": dict(files={"quivel.cfg": "FD 4\nMLF 2.2\n"}),
    # Notes kept in CONFIG: quivel skips the line of notes and takes the 0.2
    # of 0.2x; the studio understands neither line.
    "save_guarded": dict(files={"quivel.cfg": "# tuned by hand\nNZ 10\nNXY 10\nFD 100\nKS 0.15\n"
                                              "KD 0.18\nMLF 4\nSTMM 2\nDRAG 0.95\n"
                                              "My notes: KS is too soft\nKS 0.2x\n"}),
}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in CASES:
        print(f"usage: {sys.argv[0]} {{{'|'.join(CASES)}}} QUIVEL_STUDIO DATA_DIR",
              file=sys.stderr)
        return 2
    binary = os.path.abspath(sys.argv[2])
    launch = LAUNCH.get(sys.argv[1], {})
    if ("run_as" in launch or "tmpfs" in launch) and os.geteuid() != 0:
        print(f"skip {sys.argv[1]}: needs root to run as another user or to mount")
        return 0
    q = Studio(binary, sys.argv[3], **launch)
    q.caption = CAPTION  # where the screenshots find the window
    q.binary = binary
    return run_case(sys.argv[1], CASES[sys.argv[1]], q, "quivel-studio")


if __name__ == "__main__":
    sys.exit(main())
