#!/usr/bin/python3
"""Tovrin's cost figures, each against its floor, in one table.

    bench/figures.py BUILD [--runs 7] [--port 18380] [--only NAME ...] [--windows BUILD-WINDOWS]

BUILD is a build folder configured with -DTOVRIN_BUILD_BENCHMARKS=ON and
built (this script builds nothing). Every figure is measured --runs times,
the runs of a figure and of its floor taking turns so that both meet the
same load; the table gives the median and the spread (lowest to highest) of
each, and the ratio of the medians against the goal.

How each figure is taken:

- CPU is the user and system time of the measuring process as the kernel
  counts it (wait4), never the wall clock: Tovrin's check of a kept
  connection waits 1 ms on it, which costs no CPU. A fetch loop's CPU per
  fetch is the difference between a run of N fetches and a run of one,
  divided by N - 1, so that neither program's start (nor curl's reading of
  its arguments) counts.
- curl runs as one process over a URL range ("?[1-N]"), so it keeps its
  connection as Tovrin's client does, against the same nginx.
- Over HTTPS (an nginx server with TLS 1.3 and a certificate of the tests'
  authority, tests/support/tls/make-certificates.sh, made in the scratch folder):
  the fetch loop asks "https://localhost:PORT" over its kept connection, and
  finds the authority through OpenSSL's SSL_CERT_FILE, set for it alone;
  curl is given it with --cacert. The first fetch's figure (connect and
  handshake) is the same difference over runs in which every fetch is a new
  connection with a full handshake: tovrin_fetch_bench
  --new-connection-each (a client of its own per fetch, its TLS settings
  loaded afresh, no session to resume) against curl asking each URL of the
  range with "Connection: close" and --no-sessionid (a new connection and TLS
  context per URL, no session resumed). Neither program's loading of the TLS
  library counts, as it comes once per process.
- Peak memory is the largest resident set of the process (wait4's maxrss).
  The baseline is the same program with a reply of a few bytes; the
  figure is what the large reply adds, as a multiple of the body's size.
- The CPU to close is tovrin's (offscreen) from the end request (SIGTERM),
  sent once its first reply is in, to its exit: the CPU of the whole run
  less what its threads had used before.
- Under Wine (--windows, a Windows build folder configured with
  -DTOVRIN_BUILD_BENCHMARKS=ON and built): tovrin.exe, as a copy with a
  settings key of its own, and bench/bare_window.exe, each stripped of its
  debug information as the release is (Wine reads every section of an image
  into private memory, the debug ones included), run with the build's
  Wine prefix on a private X server, Wine's server kept up. The window shows
  once the first refresh is done; reply to window shown runs from the
  request's arrival at a loopback service to the window viewable (xwininfo),
  the CPU to window shown is the process's user and system time then, and
  its private dirty memory is read half a second later. For reference, the
  bare window also runs with "--fetch PORT": it loads the sockets library
  and makes one request before it shows, as tovrin.exe must.

nginx listens on --port to --port + 2 and, over TLS, on --port + 12, and
this script's own loopback services on --port + 3 to --port + 11 and 13: fixed
ports below the range the system hands out to programs that ask for any
port (32768 and up on Linux), so a test suite running beside it never takes
them; a second run of this script at the same time fails at once and says
so (give it another --port).
"""
import argparse
import os
import pathlib
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "support"))
from private_xvfb import start_xvfb, stop_xvfb  # noqa: E402

BODY_BYTES = 16 * 1024 * 1024  # the HTTP client's body limit: the largest reply it keeps
ADDRESS_REPLY = b"203.0.113.7\n"
# Strips a Windows program's debug information, as the release is made.
MINGW_OBJCOPY = "x86_64-w64-mingw32-objcopy"
# Runs a Windows program under Wine with the build's own prefix, making it first.
WINE_RUN = pathlib.Path(__file__).resolve().parents[1] / "tests" / "win32" / "wine-run.sh"
COOKIES_PER_REPLY = 300  # the cookie store's limit
# A reply of three times as many: every cookie past the first 300 pushes out one set before.
COOKIES_PAST_THE_LIMIT = 900
SETTINGS_FILE_BYTES = 1_000_000  # a valid file just under the settings reader's 1 MiB limit
# Fetches per timed run: enough that the work measured dwarfs a program's start.
LARGE_FETCHES = 16
SMALL_FETCHES = 2000
# Fetches per timed run when each one makes a new connection and handshake.
HANDSHAKE_FETCHES = 200
# Where nginx listens over TLS, from --port.
TLS_PORT_OFFSET = 12
# The tests' certificates: a test authority and one for localhost signed by it.
MAKE_CERTIFICATES = pathlib.Path(__file__).resolve().parents[1] / "tests" / "tls" / "make-certificates.sh"


class Measured:
    """One finished process: CPU seconds (user + system) and peak resident KiB."""

    def __init__(self, cpu, peak_kib):
        self.cpu, self.peak_kib = cpu, peak_kib


class Timed:
    """A command started by GNU time, whose report gives its peak memory: a
    process's peak begins at that of the process it was forked from (the
    kernel keeps the larger across exec), and GNU time is far smaller than
    this script. The kernel's CPU count for GNU time includes the command,
    which it waits for."""

    def __init__(self, command, env=None):
        self.command = command
        self.report = tempfile.NamedTemporaryFile(prefix="tovrin-peak-")
        self.started = time.monotonic()
        self.process = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", self.report.name] + command, env=env,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)

    def command_pid(self):
        """The command's own process, once GNU time has started it."""
        while True:
            children = pathlib.Path(f"/proc/{self.process.pid}/task/{self.process.pid}/children")
            try:
                pids = children.read_text().split()
            except OSError:
                pids = []
            if pids:
                return int(pids[0])
            if self.process.poll() is not None:
                sys.exit(f"{self.command[0]} ended at once")
            time.sleep(0.001)

    def wait(self, must_succeed=True):
        _, status, usage = os.wait4(self.process.pid, 0)
        self.process.returncode = os.waitstatus_to_exitcode(status)
        if must_succeed and self.process.returncode != 0:
            sys.exit(f"{' '.join(self.command)} failed with {self.process.returncode}")
        peak_kib = int(pathlib.Path(self.report.name).read_text().split()[-1])
        self.report.close()
        return Measured(usage.ru_utime + usage.ru_stime, peak_kib)


def run_measured(command, env=None):
    return Timed(command, env).wait()


# ---------------------------------------------------------------------------------------------
# Servers


def nginx_config(prefix, port, body, certs):
    temp = "\n".join(f"    {kind}_temp_path {prefix}/tmp;" for kind in
                     ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    return f"""daemon off;
master_process off;
worker_processes 1;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log warn;
events {{ worker_connections 64; }}
http {{
    access_log off;
{temp}
    keepalive_requests 1000000;
    sendfile on;
    # The address reply, as a real service gives it.
    server {{
        listen 127.0.0.1:{port};
        location = /ip.php3 {{ default_type text/plain; return 200 "{ADDRESS_REPLY.decode().strip()}\\n"; }}
    }}
    # The largest body the client keeps, counted ("Content-Length").
    server {{
        listen 127.0.0.1:{port + 1};
        location = /ip.php3 {{ alias {body}; default_type text/plain; }}
    }}
    # The same body chunked: server-side includes take the length away.
    server {{
        listen 127.0.0.1:{port + 2};
        location = /ip.php3 {{ alias {body}; default_type text/plain; ssi on; ssi_types *; }}
    }}
    # The address reply over TLS 1.3 (nginx before 1.23.4 leaves it out of
    # its default protocols), with the certificate for localhost of the
    # tests' authority.
    server {{
        listen 127.0.0.1:{port + TLS_PORT_OFFSET} ssl;
        ssl_protocols TLSv1.2 TLSv1.3;
        ssl_certificate {certs}/localhost.pem;
        ssl_certificate_key {certs}/localhost.key;
        location = /ip.php3 {{ default_type text/plain; return 200 "{ADDRESS_REPLY.decode().strip()}\\n"; }}
    }}
}}
"""


def start_nginx(prefix, port, body, certs):
    (prefix / "tmp").mkdir()
    config = prefix / "nginx.conf"
    config.write_text(nginx_config(prefix, port, body, certs))
    nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", str(prefix), "-c", str(config), "-e", str(prefix / "error.log")],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if nginx.poll() is not None:
            log = (prefix / "error.log").read_text(errors="replace") if (prefix / "error.log").exists() else ""
            sys.exit(f"nginx did not start on ports {port}-{port + 2} and {port + TLS_PORT_OFFSET} "
                     f"(give another --port):\n{log}")
        try:
            for offset in (0, 1, 2, TLS_PORT_OFFSET):
                socket.create_connection(("127.0.0.1", port + offset), timeout=1).close()
            return nginx
        except OSError:
            time.sleep(0.02)
    nginx.kill()
    sys.exit("nginx did not answer")


class CannedService:
    """A loopback HTTP service that answers every request on a connection with
    the same reply bytes, keeping the connection, and notes when requests come.
    nginx refuses the folded "Cookie" line that 300 cookies make (obsolete
    line folding), so the cookie figures are taken against this service."""

    def __init__(self, port, reply):
        self.reply = reply
        self.requests = []  # monotonic times at which requests began to arrive
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            self.listener.bind(("127.0.0.1", port))
        except OSError as error:
            sys.exit(f"port {port} is taken ({error}); give another --port")
        self.listener.listen(16)
        self.port = port
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, connection):
        pending = b""
        with connection:
            while True:
                try:
                    data = connection.recv(65536)
                except OSError:
                    return
                if not data:
                    return
                if not pending:
                    self.requests.append(time.monotonic())
                pending += data
                while b"\r\n\r\n" in pending:
                    pending = pending.split(b"\r\n\r\n", 1)[1]
                    try:
                        connection.sendall(self.reply)
                    except OSError:
                        return
                    if pending:
                        self.requests.append(time.monotonic())


def reply_with_cookies(count):
    head = [b"HTTP/1.1 200 OK", b"Content-Type: text/plain", b"Content-Length: %d" % len(ADDRESS_REPLY)]
    head += [b"Set-Cookie: c%d=v%d; Path=/" % (i, i) for i in range(count)]
    return b"\r\n".join(head) + b"\r\n\r\n" + ADDRESS_REPLY


# ---------------------------------------------------------------------------------------------
# Figures


class Row:
    def __init__(self, figure, floor, unit, ours, base, goal, goal_text, note="", body_kib=None, difference=False):
        self.figure, self.floor, self.unit = figure, floor, unit
        self.ours, self.base = ours, base  # lists of measured values, or None when not measured
        self.goal, self.goal_text, self.note = goal, goal_text, note
        # For a memory figure: the ratio is what ours adds to the floor, over the body's size.
        self.body_kib = body_kib
        # For a time against the same with a small reply: the ratio is what ours adds.
        self.difference = difference


def median_and_spread(values, unit):
    scale, digits = {"ms": (1000, 2), "us": (1e6, 1), "MiB": (1 / 1024, 1), "s": (1, 2)}[unit]
    shown = [v * scale for v in values]
    return f"{statistics.median(shown):.{digits}f} ({min(shown):.{digits}f}–{max(shown):.{digits}f}) {unit}"


class Bench:
    def __init__(self, arguments, scratch):
        self.build = pathlib.Path(arguments.build).resolve()
        self.runs = arguments.runs
        self.port = arguments.port
        self.scratch = scratch
        self.windows = pathlib.Path(arguments.windows).resolve() if arguments.windows else None
        self.certs = scratch / "certs"
        self._fetch_bench = self.build / "bench" / "tovrin_fetch_bench"
        self._tovrin = self.build / "tovrin"

    # Each program is looked for when a figure needs it, so that a build of
    # the fetch bench alone does for the fetch figures.
    def built(self, program):
        if not program.exists():
            sys.exit(f"{program} is missing: configure {self.build} with -DTOVRIN_BUILD_BENCHMARKS=ON and build it")
        return program

    @property
    def fetch_bench(self):
        return self.built(self._fetch_bench)

    @property
    def tovrin(self):
        return self.built(self._tovrin)

    def take_turns(self, *measures):
        """Runs each measure once per run, in turn; gives each one's list of results."""
        results = [[] for _ in measures]
        for _ in range(self.runs):
            for index, measure in enumerate(measures):
                results[index].append(measure())
        return results

    # CPU per fetch, start-up excluded.
    def tovrin_fetch_cpu(self, port, fetches, service=None, flags=(), env=None):
        service = service or f"127.0.0.1:{port}"
        fetch_bench = str(self.fetch_bench)

        def measure():
            many = run_measured([fetch_bench, service, str(fetches), *flags], env)
            one = run_measured([fetch_bench, service, "1", *flags], env)
            return (many.cpu - one.cpu) / (fetches - 1), many.peak_kib
        return measure

    def curl_fetch_cpu(self, port, fetches, origin=None, options=()):
        origin = origin or f"http://127.0.0.1:{port}"

        def measure():
            many = run_measured(["curl", "-s", "-f", "-o", "/dev/null", *options, f"{origin}/ip.php3?[1-{fetches}]"])
            one = run_measured(["curl", "-s", "-f", "-o", "/dev/null", *options, f"{origin}/ip.php3?[1-1]"])
            return (many.cpu - one.cpu) / (fetches - 1), many.peak_kib
        return measure

    def fetch_rows(self):
        rows = []
        small, small_curl = self.take_turns(self.tovrin_fetch_cpu(self.port, SMALL_FETCHES),
                                            self.curl_fetch_cpu(self.port, SMALL_FETCHES))
        rows.append(Row("CPU per fetch, address reply (12 bytes), fetch loop", "curl, same nginx, one process", "us",
                        [r[0] for r in small], [r[0] for r in small_curl], None, "(for reference)"))
        for offset, shape in ((1, "counted"), (2, "chunked")):
            large, large_curl = self.take_turns(self.tovrin_fetch_cpu(self.port + offset, LARGE_FETCHES),
                                                self.curl_fetch_cpu(self.port + offset, LARGE_FETCHES))
            rows.append(Row(f"CPU per fetch, 16 MiB {shape} body, fetch loop", "curl, same nginx, one process", "ms",
                            [r[0] for r in large], [r[0] for r in large_curl], 1.5, "≤ 1.5×"))
            baseline = statistics.median(r[1] for r in small)
            rows.append(Row(f"Peak memory, 16 MiB {shape} body, fetch loop", "the body's size", "MiB",
                            [r[1] for r in large], [r[1] for r in small], 1.3, "≤ 1.3× body + baseline",
                            note=f"baseline: the loop with the address reply, {baseline / 1024:.1f} MiB; "
                                 f"curl {statistics.median(r[1] for r in large_curl) / 1024:.1f} MiB",
                            body_kib=BODY_BYTES / 1024))
        return rows

    def https_rows(self):
        """The address reply over TLS: over one kept connection, and with a
        new connection and a full handshake for every fetch."""
        port = self.port + TLS_PORT_OFFSET
        service = f"https://localhost:{port}"
        ca = str(self.certs / "ca.pem")
        env = dict(os.environ, SSL_CERT_FILE=ca)
        # localhost named, for the certificate's check, and the address pinned
        # to the one nginx listens on, as the fetch loop asks for IPv4.
        curl = ["--cacert", ca, "--resolve", f"localhost:{port}:127.0.0.1"]
        kept, kept_curl = self.take_turns(self.tovrin_fetch_cpu(port, SMALL_FETCHES, service, env=env),
                                          self.curl_fetch_cpu(port, SMALL_FETCHES, service, curl))
        first, first_curl = self.take_turns(
            self.tovrin_fetch_cpu(port, HANDSHAKE_FETCHES, service, ["--new-connection-each"], env),
            self.curl_fetch_cpu(port, HANDSHAKE_FETCHES, service,
                                curl + ["--no-sessionid", "-H", "Connection: close"]))
        return [Row("CPU per fetch over HTTPS, keep-alive, address reply", "curl, same nginx, one process", "us",
                    [r[0] for r in kept], [r[0] for r in kept_curl], 1.0, "≤ 1×"),
                Row("First fetch over HTTPS (connect and handshake)", "curl, a new connection per URL", "ms",
                    [r[0] for r in first], [r[0] for r in first_curl], 1.0, "≤ 1×",
                    note="every fetch a new TCP connection and a full TLS 1.3 handshake, none resumed; "
                         "Tovrin loads its TLS settings (SSL_CERT_FILE's authority) for each, "
                         "curl keeps its parsed authority across URLs")]

    def cookie_rows(self):
        with_cookies = CannedService(self.port + 3, reply_with_cookies(COOKIES_PER_REPLY))
        without = CannedService(self.port + 4, reply_with_cookies(0))
        past_the_limit = CannedService(self.port + 13, reply_with_cookies(COOKIES_PAST_THE_LIMIT))
        cookies, plain, evicting = self.take_turns(self.tovrin_fetch_cpu(with_cookies.port, SMALL_FETCHES),
                                                   self.tovrin_fetch_cpu(without.port, SMALL_FETCHES),
                                                   self.tovrin_fetch_cpu(past_the_limit.port, SMALL_FETCHES))
        return [Row(f"CPU per reply with {COOKIES_PER_REPLY} cookies set on each, fetch loop",
                    "a reply without cookies", "us", [r[0] for r in cookies], [r[0] for r in plain], 1.5, "≤ 1.5×"),
                Row(f"CPU per reply of {COOKIES_PAST_THE_LIMIT} cookies, past the store's {COOKIES_PER_REPLY}, "
                    "fetch loop", "a reply without cookies", "us", [r[0] for r in evicting], [r[0] for r in plain],
                    3.0, "≤ 3×", note="every reply's cookies new to the store: each pushes out the least recently set")]

    # The whole program.
    def tovrin_env(self, config_home):
        env = dict(os.environ, XDG_CONFIG_HOME=str(config_home), QT_QPA_PLATFORM="offscreen",
                   # No desktop notification service: notices go nowhere, at once.
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def write_settings(self, name, service, extra_values=(), filler_bytes=0, form_values=None):
        config_home = self.scratch / name
        (config_home / "tovrin").mkdir(parents=True)
        lines = ["Windows Registry Editor Version 5.00", ""]
        # Other programs' keys first, so that ours are found last.
        index = 0
        while sum(len(line) + 2 for line in lines) < filler_bytes:
            lines += [f"[HKEY_CURRENT_USER\\Software\\Other\\Program{index:05d}]",
                      f"\"Name\"=\"A value of some length, as programs keep them {index:05d}\"",
                      f"\"Count\"=dword:{index:08x}", ""]
            index += 1
        lines += ["[HKEY_CURRENT_USER\\Software\\tovrin]", f"\"ServiceHost\"=\"{service}\""]
        lines += list(extra_values) + [""]
        if form_values:
            lines += ["[HKEY_CURRENT_USER\\Software\\tovrin\\TForm1]"] + form_values + [""]
        text = "\r\n".join(lines) + "\r\n"
        if len(text.encode()) > 1024 * 1024:
            sys.exit("the settings file came out larger than the reader's limit")
        (config_home / "tovrin" / "registry.reg").write_bytes(text.encode())
        return config_home

    def run_tovrin_until(self, env, service, settle):
        """Starts tovrin, waits for its first request to `service` and then for
        `settle` to say it is done, ends it as a signal does, and gives the
        seconds to the first request and what the process measured at its end."""
        seen = len(service.requests)
        run = Timed([str(self.tovrin)], env)
        pid = run.command_pid()
        try:
            while len(service.requests) == seen:
                if run.process.poll() is not None:
                    sys.exit("tovrin ended before its first request")
                if time.monotonic() - run.started > 60:
                    sys.exit("tovrin: no request after 60 s")
                time.sleep(0.001)
            first_request = service.requests[seen] - run.started
            settle(pid)
        finally:
            os.kill(pid, signal.SIGTERM)
        return first_request, run.wait(must_succeed=False)

    @staticmethod
    def until_idle(pid):
        """Waits until the process has used no CPU for a while: the reply is in."""
        ticks = os.sysconf("SC_CLK_TCK")
        last, quiet_since = None, time.monotonic()
        while time.monotonic() - quiet_since < 0.5:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            used = (int(fields[11]) + int(fields[12])) / ticks
            if used != last:
                last, quiet_since = used, time.monotonic()
            time.sleep(0.05)

    def form_values(self, service):
        """The ten values tovrin itself stores, from a run of its own."""
        config_home = self.write_settings("first-run", f"127.0.0.1:{service.port}")
        self.run_tovrin_until(self.tovrin_env(config_home), service, lambda pid: time.sleep(0.3))
        text = (config_home / "tovrin" / "registry.reg").read_bytes().decode("utf-8-sig")
        section = text.split("\\TForm1]", 1)[1].split("\r\n\r\n", 1)[0]
        return [line for line in section.split("\r\n") if line]

    def close_cpu(self, env, service):
        """The CPU tovrin uses from the end request (SIGTERM) to its exit,
        once its first reply is in: what it used in all less what its
        threads had used before."""
        used_before = []

        def settle(pid):
            self.until_idle(pid)
            used_before.append(process_cpu_seconds(pid))
        _, measured = self.run_tovrin_until(env, service, settle)
        return measured.cpu - used_before[0]

    def close_rows(self):
        service = CannedService(self.port + 5, b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(ADDRESS_REPLY)
                                + ADDRESS_REPLY)
        host = f"127.0.0.1:{service.port}"
        form = self.form_values(service)
        small = self.tovrin_env(self.write_settings("small", host, form_values=form))
        large = self.tovrin_env(self.write_settings("large", host, form_values=form, filler_bytes=SETTINGS_FILE_BYTES))
        with_large, with_small = self.take_turns(lambda: self.close_cpu(large, service),
                                                 lambda: self.close_cpu(small, service))
        return [Row("CPU to close, nothing changed, valid 1 MB settings file", "the same with a small file", "ms",
                    with_large, with_small, 1.2, "≤ 1.2×",
                    note="offscreen; the ten stored values and ServiceHost, saved back as they are")]

    def app_memory_rows(self):
        large = CannedService(self.port + 6, b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % BODY_BYTES
                              + b"7" * BODY_BYTES)
        small = CannedService(self.port + 7, b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(ADDRESS_REPLY)
                              + ADDRESS_REPLY)
        notices = ["\"NotifyOnChange\"=dword:00000001"]
        large_env = self.tovrin_env(self.write_settings("app-large", f"127.0.0.1:{large.port}", notices))
        small_env = self.tovrin_env(self.write_settings("app-small", f"127.0.0.1:{small.port}", notices))
        with_large, with_small = self.take_turns(
            lambda: self.run_tovrin_until(large_env, large, self.until_idle)[1].peak_kib,
            lambda: self.run_tovrin_until(small_env, small, self.until_idle)[1].peak_kib)
        row = Row("App peak memory, 16 MiB reply, change notices on", "body + the app's baseline", "MiB",
                  with_large, with_small, 1.5, "≤ 1.5× body + baseline",
                  note=f"offscreen; baseline: the same with the address reply, "
                       f"{statistics.median(with_small) / 1024:.1f} MiB",
                  body_kib=BODY_BYTES / 1024)
        return [row]

    # Figures of tovrin.exe under Wine, against the bare Win32 window with the
    # same controls (bench/windows/BareWindow.cpp), from a Windows build folder
    # configured with -DTOVRIN_BUILD_BENCHMARKS=ON (--windows). Without one,
    # they stand in the table as to be filled.
    def wine_reply_to_window_rows(self):
        """Reply to window shown under Wine: from the request's arrival at the
        service to the window shown, for a 16 MiB reply of one line and a
        4 KiB reply without blanks, each against the same with a small reply."""
        rows = [Row(f"Reply to window shown under Wine, {shape}", "the same with a small reply", "s",
                    None, None, 0.3, "≤ 0.3 s more", difference=True)
                for shape in ("16 MiB one line", "4 KiB without blanks")]
        if self.windows is None:
            return rows
        head = b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: %d\r\n\r\n"
        one_line = (b"203.0.113.7 " * (BODY_BYTES // 12 + 1))[:BODY_BYTES]
        replies = [one_line, b"x" * 4096, ADDRESS_REPLY]
        services = [CannedService(self.port + 8 + index, head % len(reply) + reply) for index, reply in
                    enumerate(replies)]
        with WineSession(self.windows, self.scratch) as wine:
            def reply_to_window(service):
                program = wine.tovrin_for(f"127.0.0.1:{service.port}")

                def measure():
                    seen = len(service.requests)
                    run = wine.run(program, "Tovrin")
                    if len(service.requests) == seen or service.requests[seen] > run.shown:
                        sys.exit("tovrin.exe showed its window before its first request")
                    return run.shown - service.requests[seen]
                return measure
            large, solid, small = self.take_turns(*(reply_to_window(service) for service in services))
        for row, measured in zip(rows, (large, solid)):
            row.ours, row.base = measured, small
        return rows

    def wine_start_rows(self):
        """Private dirty memory of tovrin.exe under Wine half a second after
        its window showed, and CPU from its start to the window shown (its
        first refresh done, against a loopback service), against the bare
        window."""
        memory = Row("Private dirty memory of tovrin.exe under Wine", "the bare Win32 window", "MiB",
                     None, None, 1.15, "≤ 1.15×")
        cpu = Row("CPU from start to window shown under Wine", "the bare Win32 window", "ms",
                  None, None, 1.1, "≤ 1.1×")
        # What the fetch before the window shows costs at the least: the
        # sockets library loaded and one request, made by the bare window.
        fetching = Row("CPU from start to window shown under Wine, the bare window fetching once first",
                       "the bare Win32 window", "ms", None, None, None, "(for reference)")
        if self.windows is None:
            return [memory, cpu, fetching]
        service = CannedService(self.port + 11, b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(ADDRESS_REPLY)
                                + ADDRESS_REPLY)
        with WineSession(self.windows, self.scratch) as wine:
            program = wine.tovrin_for(f"127.0.0.1:{service.port}")
            ours, bare, bare_fetching = self.take_turns(
                lambda: wine.run(program, "Tovrin"), lambda: wine.run(wine.bare_window, "Bare"),
                lambda: wine.run(wine.bare_window, "Bare", ("--fetch", str(service.port))))
        memory.ours, memory.base = [r.private_dirty_kib for r in ours], [r.private_dirty_kib for r in bare]
        cpu.ours, cpu.base = [r.cpu for r in ours], [r.cpu for r in bare]
        fetching.ours, fetching.base = [r.cpu for r in bare_fetching], cpu.base
        memory.note = "Wine's server and background programs up, as on a desktop where Wine runs"
        return [memory, cpu, fetching]


class WineRun:
    """One run of a Windows program: when its window showed (monotonic), the
    CPU its process had used by then, and its private dirty memory after."""

    def __init__(self, shown, cpu, private_dirty_kib):
        self.shown, self.cpu, self.private_dirty_kib = shown, cpu, private_dirty_kib


class WineSession:
    """Wine on a private X server without a window manager, with a prefix of
    the Windows build's own for benchmarks (bench-wineprefix, made on first
    use), apart from the tests' so that a test run beside it keeps its Wine
    server and registry. Wine's server and its background programs are up
    before the first run, as on a desktop where Wine runs. tovrin.exe runs as
    copies named tovrinbench<N>.exe, each with its settings key of its own."""

    def __init__(self, windows_build, scratch):
        self.tovrin_original = windows_build / "tovrin.exe"
        self.bare_window = windows_build / "bench" / "bare_window.exe"
        for program in (self.tovrin_original, self.bare_window):
            if not program.exists():
                sys.exit(f"{program} is missing: build {windows_build} with "
                         "scripts/build-windows.sh -DTOVRIN_BUILD_BENCHMARKS=ON")
        self.prefix = windows_build / "bench-wineprefix"
        self.folder = scratch / "wine"
        self.folder.mkdir(exist_ok=True)
        self.copies = []
        self.bare_window = self.released(self.bare_window, self.folder / "bare_window.exe")

    @staticmethod
    def released(program, copy):
        """A copy of `program` as the release has it: without its debug information."""
        subprocess.run([MINGW_OBJCOPY, "--strip-all", str(program), str(copy)], check=True)
        return copy

    def __enter__(self):
        self.xvfb, display = start_xvfb()
        self.env = dict(os.environ, DISPLAY=display, WINEPREFIX=str(self.prefix), WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree=;mshtml=")
        self.env.pop("WAYLAND_DISPLAY", None)
        quiet = {"env": self.env, "stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
                 "stderr": subprocess.DEVNULL}
        # A server left from an earlier run knows another X server: end it
        # (and the programs of this prefix), then start afresh on this one and keep it up.
        subprocess.run(["wineserver", "-k"], **quiet)
        subprocess.run(["wineserver", "-w"], **quiet)
        subprocess.run([str(WINE_RUN), str(self.prefix), "cmd", "/c", "exit"], **quiet, check=True)
        subprocess.run(["wineserver", "-p"], **quiet)
        self.quiet = quiet
        return self

    def __exit__(self, *exc):
        for name in self.copies:
            subprocess.run(["wine", "reg", "delete", f"HKCU\\Software\\{name}", "/f"], **self.quiet)
        subprocess.run(["wineserver", "-k"], **self.quiet)
        subprocess.run(["wineserver", "-w"], **self.quiet)
        stop_xvfb(self.xvfb)

    def tovrin_for(self, host):
        """A copy of tovrin.exe whose settings name `host` as its address service."""
        name = f"tovrinbench{len(self.copies)}"
        self.copies.append(name)
        copy = self.released(self.tovrin_original, self.folder / f"{name}.exe")
        subprocess.run(["wine", "reg", "add", f"HKCU\\Software\\{name}", "/v", "ServiceHost", "/t", "REG_SZ",
                        "/d", host, "/f"], **self.quiet, check=True)
        return copy

    def window_viewable(self, name):
        result = subprocess.run(["xwininfo", "-name", name], env=self.env, capture_output=True, text=True)
        return result.returncode == 0 and "IsViewable" in result.stdout

    def run(self, program, window_name, arguments=()):
        process = subprocess.Popen(["wine", str(program), *arguments], **self.quiet)
        started = time.monotonic()
        try:
            while not self.window_viewable(window_name):
                if process.poll() is not None:
                    sys.exit(f"{program.name} ended before its window showed")
                if time.monotonic() - started > 120:
                    sys.exit(f"{program.name}: no window after 120 s")
                time.sleep(0.005)
            shown = time.monotonic()
            pid = program_process(process.pid, program.name)
            cpu = process_cpu_seconds(pid)
            time.sleep(0.5)
            dirty = private_dirty_kib(pid)
        finally:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        return WineRun(shown, cpu, dirty)


def program_process(pid, name):
    """The process running a Windows program: the one started (wine execs the
    program's loader in it), or else the one whose command line names it."""
    for candidate in [pid] + [int(p) for p in os.listdir("/proc") if p.isdigit() and int(p) != pid]:
        try:
            command = pathlib.Path(f"/proc/{candidate}/cmdline").read_bytes().decode(errors="replace")
        except OSError:
            continue
        if name.lower() in command.lower():
            return candidate
    sys.exit(f"no process runs {name}")


def process_cpu_seconds(pid):
    """The time the process's threads have run on a CPU, user and system
    alike, to the nanosecond (/proc/PID/task/*/schedstat): /proc/PID/stat
    counts in clock ticks of 10 ms, as coarse as the difference measured.
    Only threads still running count; tovrin.exe and the bare window run one
    (their first), Wine starting none of its own in them by then."""
    run_ns = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as schedstat:
                run_ns += int(schedstat.read().split()[0])
        except OSError:
            continue
    return run_ns / 1e9


def private_dirty_kib(pid):
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        return sum(int(line.split()[1]) for line in rollup if line.startswith("Private_Dirty:"))


FIGURES = {
    "fetch": Bench.fetch_rows,
    "https": Bench.https_rows,
    "cookies": Bench.cookie_rows,
    "app-memory": Bench.app_memory_rows,
    "close": Bench.close_rows,
    "wine-reply": Bench.wine_reply_to_window_rows,
    "wine-start": Bench.wine_start_rows,
}


def ratio_of(row):
    if row.difference:
        return statistics.median(row.ours) - statistics.median(row.base)
    if row.body_kib is not None:
        return (statistics.median(row.ours) - statistics.median(row.base)) / row.body_kib
    return statistics.median(row.ours) / statistics.median(row.base)


def print_table(rows):
    print("| Figure | Measured (median, lowest–highest) | Floor | Floor measured | Ratio | Goal | Met |")
    print("|---|---|---|---|---|---|---|")
    for row in rows:
        if row.ours is None:
            print(f"| {row.figure} | to be filled | {row.floor} | | | {row.goal_text} | |")
            continue
        ratio = ratio_of(row)
        met = "" if row.goal is None else ("yes" if ratio <= row.goal else "no")
        ratio_text = f"{ratio:.2f}× body" if row.body_kib is not None else f"{ratio:.2f}×"
        if row.difference:
            ratio_text = f"{ratio:+.2f} {row.unit}"
        print(f"| {row.figure} | {median_and_spread(row.ours, row.unit)} | {row.floor} | "
              f"{median_and_spread(row.base, row.unit)} | {ratio_text} | {row.goal_text} | {met} |")
    for row in rows:
        if row.note:
            print(f"\n- {row.figure}: {row.note}", end="")
    print()


def machine():
    model = next((line.split(":", 1)[1].strip() for line in open("/proc/cpuinfo") if line.startswith("model name")),
                 "unknown")
    load = " ".join(open("/proc/loadavg").read().split()[:3])
    return f"{os.cpu_count()} cores ({model}), load average {load} at the start"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", help="a build folder configured with -DTOVRIN_BUILD_BENCHMARKS=ON, built")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--port", type=int, default=18380, help="the first of the fourteen ports used")
    parser.add_argument("--only", nargs="+", choices=sorted(FIGURES), help="only these figures")
    parser.add_argument("--windows", help="a Windows build folder configured with -DTOVRIN_BUILD_BENCHMARKS=ON, built (the figures under Wine)")
    arguments = parser.parse_args()
    if arguments.runs < 1:
        sys.exit("--runs must be at least 1")
    for tool in ("/usr/sbin/nginx", "/usr/bin/time", "/usr/bin/curl", "/usr/bin/openssl"):
        if not os.access(tool, os.X_OK):
            sys.exit(f"{tool} is missing: scripts/install-deps.sh installs it")

    print(f"Machine: {machine()}; {arguments.runs} runs of each figure", flush=True)
    with tempfile.TemporaryDirectory(prefix="tovrin-figures-") as folder:
        scratch = pathlib.Path(folder)
        body = scratch / "body"
        # Words of a dotted address, a realistic worst: what a broken service might repeat.
        body.write_bytes((b"203.0.113.7 " * (BODY_BYTES // 12 + 1))[:BODY_BYTES])
        certs = scratch / "certs"
        subprocess.run(["sh", str(MAKE_CERTIFICATES), str(certs)], check=True, stdout=subprocess.DEVNULL)
        (scratch / "nginx").mkdir()
        nginx = start_nginx(scratch / "nginx", arguments.port, body, certs)
        try:
            bench = Bench(arguments, scratch)
            rows = []
            for name, figure in FIGURES.items():
                if arguments.only and name not in arguments.only:
                    continue
                rows += figure(bench)
            print_table(rows)
        finally:
            nginx.terminate()
            nginx.wait()


if __name__ == "__main__":
    main()
