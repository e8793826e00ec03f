"""A private X server for the Python scripts that run Tovrin's real window,
started by the one starter of the tests and scripts (with-xvfb.sh)."""
import pathlib
import subprocess
import sys

STARTER = pathlib.Path(__file__).resolve().parent / "with-xvfb.sh"


def start_xvfb(window_manager=False):
    """Starts the X server (bare unless asked for the window manager) and
    returns the starter's process and the DISPLAY value; stop_xvfb ends it."""
    options = [] if window_manager else ["--no-window-manager"]
    # The starter's command tells the display, then holds the server until
    # its input closes.
    holder = ["sh", "-c", 'echo "$DISPLAY"; exec cat >/dev/null']
    starter = subprocess.Popen([str(STARTER), *options, "--", *holder], stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
    display = starter.stdout.readline().strip()
    if not display:
        starter.wait()
        sys.exit(f"the X server did not start ({STARTER} ended with {starter.returncode})")
    return starter, display


def stop_xvfb(starter):
    """Ends the X server that start_xvfb started, and waits until it has gone."""
    starter.stdin.close()
    starter.wait()
    starter.stdout.close()
