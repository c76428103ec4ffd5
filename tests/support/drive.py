"""Pieces shared by the scripts that drive the real quivel under Xvfb: a
failure type, bounded polling, xdotool and a pixel count between two
screenshots."""
import subprocess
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


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


def pixels_differing(path_a, path_b):
    """Pixels that differ between two images (compare -metric AE)."""
    result = subprocess.run(["compare", "-metric", "AE", path_a, path_b, "null:"],
                            capture_output=True, text=True)
    return int(float(result.stderr.split()[0]))
