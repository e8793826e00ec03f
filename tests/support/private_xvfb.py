"""A private Xvfb for the scripts that run Tovrin's real window."""
import os
import subprocess
import sys


def start_xvfb():
    """Starts Xvfb on a free display and returns the process and its DISPLAY value."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as display:
        number = display.readline().strip()
    if not number:
        sys.exit("Xvfb did not start")
    return xvfb, ":" + number
