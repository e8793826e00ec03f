#!/usr/bin/python3
"""Start-up time and private memory of Tovrin, on Linux and under Wine.

Times each program from its start to its window shown on a private Xvfb, and
on Linux reads the private memory of its process half a second later. Each
program runs as a copy stripped of its debug information, as it is shipped
(Wine reads every section of an image into memory). For Tovrin the
window shows once the first refresh is done; the loopback service this script
runs answers it, and a run whose window shows before the request arrived is
an error. tovrin.exe is compared with bare_window.exe, a plain Win32 program
with the same tool window and four controls that fetches nothing.

    bench/startup.py [--runs N] [--linux build/tovrin]
                     [--windows build-windows/tovrin.exe --bare build-windows/bench/bare_window.exe]

Builds: the Linux program as usual; the Windows ones with
scripts/build-windows.sh -DTOVRIN_BUILD_BENCHMARKS=ON. Wine's server and its
background programs are started (and a Wine prefix made, under
build-windows/bench-wineprefix) before the first timed run, so every Windows
run starts as a program does on a desktop where Wine is already running.
"""
import argparse
import http.server
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "support"))
from private_xvfb import start_xvfb, stop_xvfb  # noqa: E402

REPLY = b"203.0.113.7\r\n"
# Strips a Windows program's debug information, as the release is made.
MINGW_OBJCOPY = "x86_64-w64-mingw32-objcopy"


class Service(http.server.BaseHTTPRequestHandler):
    requests = []  # monotonic times of the requests

    def do_GET(self):  # noqa: N802 (the handler's name is the library's)
        Service.requests.append(time.monotonic())
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(REPLY)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(REPLY)

    def log_message(self, *args):
        pass


def start_service():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Service)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def window_viewable(name, env):
    result = subprocess.run(["xwininfo", "-name", name], env=env, capture_output=True, text=True)
    return result.returncode == 0 and "IsViewable" in result.stdout


def private_kib(pid):
    total = 0
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        for line in rollup:
            if line.startswith(("Private_Clean:", "Private_Dirty:")):
                total += int(line.split()[1])
    return total


def process_of(pid, executable_name):
    """The process running the program: the one started, or under Wine the one whose command line names it."""
    candidates = [pid] + [int(p) for p in os.listdir("/proc") if p.isdigit() and int(p) != pid]
    for candidate in candidates:
        try:
            command = pathlib.Path(f"/proc/{candidate}/cmdline").read_bytes().decode(errors="replace")
        except OSError:
            continue
        if executable_name.lower() in command.lower():
            return candidate
    return pid


def time_one(command, window_name, executable_name, env, expects_request):
    before = len(Service.requests)
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        while not window_viewable(window_name, env):
            if process.poll() is not None:
                sys.exit(f"{command[-1]} ended before its window showed")
            if time.monotonic() - start > 60:
                sys.exit(f"{command[-1]}: no window after 60 s")
            time.sleep(0.005)
        shown = time.monotonic()
        if expects_request and (len(Service.requests) == before or Service.requests[before] > shown):
            sys.exit(f"{command[-1]}: the window showed before the first refresh")
        time.sleep(0.5)
        memory = private_kib(process_of(process.pid, executable_name))
    finally:
        process.terminate()
        try:
            process.wait(10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return shown - start, memory


def shipped(program, folder, objcopy):
    """A copy of `program` in `folder`, under its own name, as it is shipped: stripped."""
    copy = pathlib.Path(folder) / pathlib.Path(program).name
    subprocess.run([objcopy, "--strip-all", str(program), str(copy)], check=True)
    return str(copy)


def report(label, results, memory=True):
    seconds = [r[0] for r in results]
    line = (f"{label:<34} start to window shown: median {statistics.median(seconds) * 1000:6.0f} ms "
            f"(min {min(seconds) * 1000:.0f}, max {max(seconds) * 1000:.0f})")
    if memory:
        line += f"; private memory: median {statistics.median(r[1] for r in results) / 1024:.1f} MiB"
    print(line)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--linux", default="build/tovrin")
    parser.add_argument("--windows", default="build-windows/tovrin.exe")
    parser.add_argument("--bare", default="build-windows/bench/bare_window.exe")
    arguments = parser.parse_args()

    server = start_service()
    host = f"127.0.0.1:{server.server_address[1]}"
    xvfb, display = start_xvfb()
    scratch = tempfile.TemporaryDirectory(prefix="tovrin-startup-")
    try:
        env = dict(os.environ, DISPLAY=display)
        env.pop("WAYLAND_DISPLAY", None)

        if arguments.linux and os.path.exists(arguments.linux):
            settings = pathlib.Path(scratch.name, "config", "tovrin")
            settings.mkdir(parents=True)
            (settings / "registry.reg").write_text(
                "Windows Registry Editor Version 5.00\r\n\r\n"
                f"[HKEY_CURRENT_USER\\Software\\tovrin]\r\n\"ServiceHost\"=\"{host}\"\r\n\r\n")
            linux_env = dict(env, XDG_CONFIG_HOME=str(settings.parent), QT_QPA_PLATFORM="xcb")
            linux_folder = pathlib.Path(scratch.name, "linux")
            linux_folder.mkdir()
            program = shipped(arguments.linux, linux_folder, "objcopy")
            results = [time_one([program], "Tovrin", "tovrin", linux_env, True)
                       for _ in range(arguments.runs)]
            report("Linux, tovrin (Qt)", results)

        if arguments.windows and os.path.exists(arguments.windows):
            prefix = pathlib.Path(arguments.windows).resolve().parent / "bench-wineprefix"
            windows_folder = pathlib.Path(scratch.name, "windows")
            windows_folder.mkdir()
            windows = shipped(arguments.windows, windows_folder, MINGW_OBJCOPY)
            bare = shipped(arguments.bare, windows_folder, MINGW_OBJCOPY) if os.path.exists(arguments.bare) else None
            wine_env = dict(env, WINEPREFIX=str(prefix), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree=;mshtml=")
            # Wine's background programs outlive these commands: their output
            # goes nowhere, so that nothing waits for it to end.
            quiet = {"env": wine_env, "stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL, "check": True}
            subprocess.run(["wineboot", "-i"], **quiet)
            # Kept up from here on (it answers 2 when it is up already).
            subprocess.run(["wineserver", "-p"], **dict(quiet, check=False))
            subprocess.run(["wine", "reg", "add", "HKCU\\Software\\tovrin", "/v", "ServiceHost", "/t", "REG_SZ",
                            "/d", host, "/f"], **quiet)
            # A first run of each, untimed, starts Wine's background programs.
            time_one(["wine", windows], "Tovrin", "tovrin.exe", wine_env, True)
            results = [time_one(["wine", windows], "Tovrin", "tovrin.exe", wine_env, True)
                       for _ in range(arguments.runs)]
            # An emulator's private memory says little of the program's on Windows.
            report("Wine, tovrin.exe", results, memory=False)
            if bare:
                time_one(["wine", bare], "Bare", "bare_window.exe", wine_env, False)
                results = [time_one(["wine", bare], "Bare", "bare_window.exe", wine_env, False)
                           for _ in range(arguments.runs)]
                report("Wine, bare window with 4 controls", results, memory=False)
            subprocess.run(["wineserver", "-k"], env=wine_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finally:
        stop_xvfb(xvfb)
        server.shutdown()
        scratch.cleanup()


if __name__ == "__main__":
    main()
