#!/usr/bin/env python3
"""Soak run of quivel: the program under a seeded random stream of user
input for a given time, then Escape. Run by scripts/soak.sh on a private X
server; see there for the options.

Passes when quivel exits with status 0 after the Escape, its standard error
holds no sanitizer report, and its resident memory does not grow once the
first seconds are over: VmRSS is sampled every second from /proc; after the
warm-up the median of the last quarter of the samples may pass that of the
quarter before it by at most 4 MiB or 2 % (no growth still going on at the
end), and that of the first quarter by at most 64 MiB (no large step).
"""
import argparse
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

KEYPAD = ["KP_0", "KP_2", "KP_4", "KP_5", "KP_6", "KP_8"]
DIGITS = ["1", "2", "3", "4", "5"]
PLATEAU_KIB = 64 * 1024  # the largest one-off rise to a new plateau that passes
REPORT = re.compile(r"ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer")


def rss_kib(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


class Driver:
    """Sends the events through xdotool and remembers what is held, so that
    everything pressed is released again before the Escape."""

    def __init__(self, rng):
        self.rng = rng
        self.held = {}  # key or button -> time to release it
        self.sent = 0

    def run(self, *commands):
        subprocess.run(["xdotool", *commands], check=True, stdout=subprocess.DEVNULL)

    def one_event(self):
        """One human action as xdotool commands (without sending them)."""
        r = self.rng.random()
        now = time.monotonic()
        if r < 0.40:
            key = self.rng.choice(KEYPAD)
            if key in self.held:
                return []
            self.held[key] = now + self.rng.uniform(0.05, 2.0)  # held across several ticks
            return ["keydown", key]
        if r < 0.55:
            dx, dy = self.rng.randint(-60, 60), self.rng.randint(-60, 60)
            return ["mousemove_relative", "--", str(dx), str(dy)]
        if r < 0.65:
            button = self.rng.choice(["1", "3"])
            if button in self.held:
                return []
            self.held[button] = now + self.rng.uniform(0.1, 3.0)
            return ["mousedown", button]
        if r < 0.75:
            return ["key", "Tab"]
        if r < 0.95:
            return ["key", self.rng.choice(DIGITS)]
        return ["key", "F1"]

    def releases_due(self, all_of_them=False):
        now = time.monotonic()
        commands = []
        for what, when in list(self.held.items()):
            if all_of_them or when <= now:
                commands += ["mouseup", what] if what in ("1", "3") else ["keyup", what]
                del self.held[what]
        return commands

    def step(self):
        """A human-paced action, or now and then a burst of them at once."""
        commands = self.releases_due()
        if self.rng.random() < 0.08:
            for _ in range(self.rng.randint(10, 40)):
                commands += self.one_event()
                commands += ["sleep", "0.005"]
            pause = self.rng.uniform(0.2, 1.0)
        else:
            commands += self.one_event()
            pause = self.rng.uniform(0.08, 0.6)
        if commands:
            self.sent += sum(1 for c in commands if c in (
                "key", "keydown", "keyup", "mousedown", "mouseup", "mousemove_relative"))
            self.run(*commands)
        return pause


PROGRESS_S = 10.0  # seconds between progress lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("quivel")
    parser.add_argument("data")
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--warmup", type=float, default=None,
                        help="seconds after start-up before memory must stop growing")
    parser.add_argument("--growth-kib", type=int, default=None,
                        help="allowed growth of VmRSS after the warm-up")
    parser.add_argument("--rss-log", default=None, help="also write every sample here")
    args = parser.parse_args()
    warmup = args.warmup if args.warmup is not None else min(20.0, max(10.0, args.seconds * 0.2))

    work = tempfile.mkdtemp(prefix="quivel-soak-")
    for name in os.listdir(args.data):
        shutil.copy(os.path.join(args.data, name), work)
    log_path = os.path.join(work, "stderr.log")
    log = open(log_path, "wb")
    process = subprocess.Popen([os.path.abspath(args.quivel)], cwd=work, stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=log)

    def text():
        with open(log_path, errors="replace") as f:
            return f.read()

    failures = []
    samples = []  # (seconds since the input started, VmRSS in KiB)
    try:
        began = time.monotonic()
        deadline = began + 300
        next_progress = began + PROGRESS_S
        while "Sphere init...finished" not in text():
            if process.poll() is not None or time.monotonic() > deadline:
                raise SystemExit("soak: quivel did not start:\n" + text())
            if time.monotonic() >= next_progress:
                print(f"soak: quivel still starting after {time.monotonic() - began:.0f} s",
                      flush=True)
                next_progress += PROGRESS_S
            time.sleep(0.2)
        time.sleep(1.0)  # let the first frames reach the screen

        rng = random.Random(args.seed)
        driver = Driver(rng)
        start = time.monotonic()
        next_sample = start
        next_progress = start + PROGRESS_S
        while time.monotonic() - start < args.seconds:
            if time.monotonic() >= next_progress:
                rss = f", VmRSS {samples[-1][1]} KiB" if samples else ""
                print(f"soak: {time.monotonic() - start:.0f} s of {args.seconds:.0f}, "
                      f"{driver.sent} input events{rss}", flush=True)
                next_progress += PROGRESS_S
            if process.poll() is not None:
                failures.append(f"quivel ended during the input with status {process.returncode}")
                break
            pause = driver.step()
            end_pause = time.monotonic() + pause
            while time.monotonic() < end_pause:
                now = time.monotonic()
                if now >= next_sample:
                    rss = rss_kib(process.pid)
                    if rss is not None:
                        samples.append((now - start, rss))
                    next_sample = now + 1.0
                time.sleep(min(0.05, max(0.0, end_pause - now)))

        if process.poll() is None:
            release = driver.releases_due(all_of_them=True)
            if release:
                driver.run(*release)
            driver.run("key", "Escape")
            try:
                status = process.wait(timeout=120)
            except subprocess.TimeoutExpired:
                failures.append("quivel did not exit within 120 s of the Escape")
                process.kill()
                status = process.wait()
            if status != 0:
                failures.append(f"quivel exited with status {status} after the Escape")
        report = REPORT.search(text())
        if report:
            failures.append("sanitizer report in quivel's standard error: " + report.group(0))

        # Memory. ASan's quarantine makes single samples swing by several MB,
        # and the software renderer and ASan's allocator keep the memory of
        # their busiest moment for reuse, which shows as a one-off step up to
        # a new plateau. A leak instead keeps growing to the end: so the
        # median of the last quarter of the samples after the warm-up must not
        # pass that of the quarter before it, and no step may be large.
        late = [kib for t, kib in samples if t > warmup]
        quarter = len(late) // 4
        if quarter < 3:
            failures.append("too few memory samples: run for longer than the warm-up")
        else:
            first = statistics.median(late[:quarter])
            third = statistics.median(late[-2 * quarter:-quarter])
            last = statistics.median(late[-quarter:])
            allowed = (args.growth_kib if args.growth_kib is not None
                       else max(4 * 1024, int(third) // 50))
            print(f"soak: seed {args.seed}, {args.seconds:.0f} s, {driver.sent} input events, "
                  f"{len(samples)} memory samples")
            print(f"soak: VmRSS first sample {samples[0][1]} KiB; after the {warmup:.0f} s "
                  f"warm-up min {min(late)} KiB, max {max(late)} KiB; quarter medians: first "
                  f"{int(first)}, third {int(third)}, last {int(last)} KiB; still growing at the "
                  f"end by {int(last - third)} KiB (allowed {allowed}), in all by "
                  f"{int(last - first)} KiB (allowed {PLATEAU_KIB})")
            if last - third > allowed:
                failures.append(f"resident memory still grew by {int(last - third)} KiB "
                                "in the last quarter of the run")
            if last - first > PLATEAU_KIB:
                failures.append(f"resident memory grew by {int(last - first)} KiB after the warm-up")
        if args.rss_log:
            with open(args.rss_log, "w") as f:
                for t, kib in samples:
                    f.write(f"{t:.1f} {kib}\n")
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()
        log.close()

    if failures:
        for failure in failures:
            print("soak: FAIL: " + failure, file=sys.stderr)
        tail = text()[-4000:]
        print("--- the end of quivel's standard error ---\n" + tail, file=sys.stderr)
        shutil.rmtree(work, ignore_errors=True)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("soak: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
