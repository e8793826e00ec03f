#!/usr/bin/python3
"""One copy of Tovrin while its tray icon is on: the real program on an X
server with a window manager, in a private D-Bus session where this script
plays the tray (as tray_and_notices.py does), against a loopback address
service. Checks:
- with TrayIcon on, a second start ends with 0, registers no second icon and
  shows no second window, and the first copy's window comes to the front
  from where it was: minimized, or below another program's window;
- a copy under another name (its own settings key) runs beside it;
- two copies started at the same moment leave exactly one running;
- a first copy killed with SIGKILL does not keep the next start from running,
  and the next one is found in turn;
- all that also without a runtime folder, where the claim lies beside the
  settings file;
- with TrayIcon off, copies run side by side as before.

Run inside a private D-Bus session and on an X server with a window manager:
dbus-run-session -- tests/support/with-xvfb.sh -- one_copy.py /path/to/tovrin
"""
import ctypes
import http.server
import os
import pathlib
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tray_and_notices as desktop_fakes  # noqa: E402

check = desktop_fakes.check
FIVE_MINUTES = "5"


def x_output(arguments, environment):
    return subprocess.run(arguments, env=environment, capture_output=True, text=True).stdout


def managed_windows(pid, environment):
    """The windows of process `pid` that the window manager manages (they have WM_STATE),
    as {id: "Normal" or "Iconic"}."""
    tree = x_output(["xwininfo", "-root", "-tree"], environment)
    found = {}
    for window in re.findall(r'^\s*(0x[0-9a-f]+) "Tovrin":', tree, re.MULTILINE):
        properties = x_output(["xprop", "-id", window, "_NET_WM_PID", "WM_STATE"], environment)
        owner = re.search(r"_NET_WM_PID\(CARDINAL\) = (\d+)", properties)
        state = re.search(r"window state: (\w+)", properties)
        if owner and state and int(owner.group(1)) == pid:
            found[window] = state.group(1)
    return found


OWNERS = {}


def icon_owners(desktop):
    """The processes that have registered an icon with the tray (asked of the bus while they are on it)."""
    for sender, _ in desktop.items:
        if sender not in OWNERS:
            try:
                (OWNERS[sender],) = desktop.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                 "org.freedesktop.DBus", "GetConnectionUnixProcessID",
                                                 desktop_fakes.GLib.Variant("(s)", (sender,)), "(u)")
            except desktop_fakes.GLib.Error:
                OWNERS[sender] = None
    return set(OWNERS.values())


def active_window(environment):
    active = re.search(r"window id # (0x[0-9a-f]+)", x_output(["xprop", "-root", "_NET_ACTIVE_WINDOW"], environment))
    return int(active.group(1), 16) if active else None


class X:
    """What a user does to a window through the window manager."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XIconifyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("cannot open the X display")

    def minimize(self, window):
        self.x11.XIconifyWindow(self.display, int(window, 16), 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


class Run:
    """The programs this test starts, ended at the end whatever happened."""

    def __init__(self, desktop, environment):
        self.desktop = desktop
        self.environment = environment
        self.started = []

    def start(self, executable, environment=None):
        program = subprocess.Popen([executable], env=environment or self.environment)
        self.started.append(program)
        return program

    def exit_code(self, program, seconds=30):
        """The exit code once it has ended, or None if it still runs after `seconds`."""
        self.desktop.wait(lambda: program.poll() is not None, seconds)
        return program.poll()

    def window(self, program, state=None):
        """The one managed window of `program` (in `state` if given) once it shows, or None."""
        found = []

        def shown():
            found[:] = [w for w, s in managed_windows(program.pid, self.environment).items()
                        if state is None or s == state]
            return len(found) == 1
        self.desktop.wait(shown, 30)
        return found[0] if len(found) == 1 else None

    def end(self, program):
        """The polite end (SIGTERM): the window closes and the run ends with 0."""
        if program.poll() is None:
            program.send_signal(signal.SIGTERM)
        return self.exit_code(program)

    def end_all(self):
        for program in self.started:
            desktop_fakes.stop(program)


def write_settings(home, names, port, tray_icon):
    os.makedirs(os.path.join(home, "tovrin"), exist_ok=True)
    text = "Windows Registry Editor Version 5.00\n"
    for name in names:
        text += ("\n[HKEY_CURRENT_USER\\Software\\%s]\n\"ServiceHost\"=\"127.0.0.1:%d\"\n"
                 "\"TrayIcon\"=dword:%08x\n\n[HKEY_CURRENT_USER\\Software\\%s\\TForm1]\n\"OkresE_Text\"=\"%s\"\n"
                 % (name, port, 1 if tray_icon else 0, name, FIVE_MINUTES))
    with open(os.path.join(home, "tovrin", "registry.reg"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write(text)


def comes_to_front(run, desktop, x, executable, other, where):
    """A second start while the first copy's window is minimized, then while it is below another window."""
    first = run.start(executable)
    window = run.window(first, "Normal")
    check(window is not None, "%s: the first copy's window shows" % where)
    if window is None:
        return
    check(desktop.wait(lambda: active_window(run.environment) == int(window, 16), 30),
          "%s: the first window has the focus" % where)
    check(desktop.wait(lambda: first.pid in icon_owners(desktop), 30), "%s: the first copy's icon is in the tray" % where)

    x.minimize(window)
    check(run.window(first, "Iconic") == window, "%s: the window is minimized" % where)
    second = run.start(executable)
    check(run.exit_code(second) == 0, "%s: a second start ends with 0 (got %s)" % (where, second.poll()))
    check(run.window(first, "Normal") == window, "%s: the first window is restored" % where)
    check(desktop.wait(lambda: active_window(run.environment) == int(window, 16), 30),
          "%s: the restored window is the active one" % where)

    # Another program's window over it: a copy under another name, which
    # runs beside this one and takes the focus.
    beside = run.start(other)
    beside_window = run.window(beside, "Normal")
    check(beside_window is not None and beside.poll() is None, "%s: a copy under another name runs beside" % where)
    check(desktop.wait(lambda: active_window(run.environment) == int(beside_window or "0", 16), 30),
          "%s: the other copy has the focus" % where)
    third = run.start(executable)
    check(run.exit_code(third) == 0, "%s: another start ends with 0 (got %s)" % (where, third.poll()))
    check(desktop.wait(lambda: active_window(run.environment) == int(window, 16), 30),
          "%s: the first window comes back to the front" % where)
    check(list(managed_windows(first.pid, run.environment)) == [window], "%s: still one window" % where)
    check(not {second.pid, third.pid} & icon_owners(desktop), "%s: the second and third start put up no icon" % where)
    check(run.end(beside) == 0, "%s: the other copy ends" % where)

    # Killed: its lock goes with it, its socket file stays; the next start runs.
    first.send_signal(signal.SIGKILL)
    first.wait()
    after = run.start(executable)
    check(run.window(after, "Normal") is not None and after.poll() is None,
          "%s: a start after a killed first copy runs" % where)
    again = run.start(executable)
    check(run.exit_code(again) == 0, "%s: and a start after it ends with 0 (got %s)" % (where, again.poll()))
    check(run.end(after) == 0, "%s: the copy that runs ends with 0" % where)


def started_together(run, executable, where):
    """Two copies started at the same moment: one ends with 0, the other runs with its window."""
    for attempt in range(3):
        pair = [run.start(executable), run.start(executable)]
        run.desktop.wait(lambda: any(p.poll() is not None for p in pair), 30)
        ended = [p for p in pair if p.poll() is not None]
        running = [p for p in pair if p.poll() is None]
        check(len(ended) == 1 and ended[0].returncode == 0,
              "%s, pair %d: one of two copies started together ends with 0 (got %r)"
              % (where, attempt, [p.poll() for p in pair]))
        if len(running) == 1:
            check(run.window(running[0], "Normal") is not None, "%s, pair %d: the other shows its window"
                  % (where, attempt))
            run.desktop.wait(lambda: False, 0.3)
            check(running[0].poll() is None, "%s, pair %d: and runs on" % (where, attempt))
        for program in pair:
            run.end(program)


def main():
    executable = os.path.abspath(sys.argv[1])
    name = os.path.basename(executable)
    base_environment = dict(os.environ, QT_QPA_PLATFORM="xcb")
    base_environment.pop("WAYLAND_DISPLAY", None)
    service = desktop_fakes.Service()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), desktop_fakes.make_handler(service))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    desktop = desktop_fakes.Desktop()
    x = X()
    with tempfile.TemporaryDirectory() as scratch:
        # The same program under another name: another settings key.
        other = os.path.join(scratch, "bin", name + "-other")
        os.makedirs(os.path.dirname(other))
        shutil.copy2(executable, other)
        home = os.path.join(scratch, "config")
        runtime = os.path.join(scratch, "runtime")
        os.makedirs(runtime, mode=0o700)
        port = server.server_address[1]
        with_runtime = dict(base_environment, XDG_CONFIG_HOME=home, XDG_RUNTIME_DIR=runtime)
        without_runtime = dict(base_environment, XDG_CONFIG_HOME=home)
        without_runtime.pop("XDG_RUNTIME_DIR", None)
        try:
            write_settings(home, [name, name + "-other"], port, tray_icon=True)
            for environment, where in ((with_runtime, "in the runtime folder"),
                                       (without_runtime, "beside the settings file")):
                run = Run(desktop, environment)
                try:
                    comes_to_front(run, desktop, x, executable, other, where)
                    started_together(run, executable, where)
                finally:
                    run.end_all()
            check(os.listdir(os.path.join(runtime, "tovrin")) != [], "the claim was made in the runtime folder")
            check(any(f.endswith(".lock") for f in os.listdir(os.path.join(home, "tovrin"))),
                  "and beside the settings file")

            # The icon off: two copies side by side, as ever.
            write_settings(home, [name], port, tray_icon=False)
            run = Run(desktop, with_runtime)
            try:
                pair = [run.start(executable), run.start(executable)]
                for program in pair:
                    check(run.window(program, "Normal") is not None, "with the icon off, each copy shows its window")
                check(all(p.poll() is None for p in pair), "and both run")
                for program in pair:
                    check(run.end(program) == 0, "and each ends with 0")
            finally:
                run.end_all()
        finally:
            x.close()
            server.shutdown()
    if desktop_fakes.FAILURES:
        sys.exit(1)
    print("one copy while the tray icon is on: all good")


if __name__ == "__main__":
    main()
