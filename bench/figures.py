#!/usr/bin/python3
"""Tovrin's cost figures, each against its floor, in one table.

    bench/figures.py BUILD [--runs 7] [--only NAME ...] [--windows BUILD-WINDOWS]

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
  connection as Tovrin's client does, against the same nginx. A refresh on
  a new connection is the same loop against a server of that nginx that
  closes every connection after its reply, as a service does with a
  connection left idle for the refresh period: each fetch of either program
  connects anew (over HTTPS resuming the session, as both do).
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
  library counts, as it comes once per process. The first fetch with the
  system's roots is the same loop with SSL_CERT_FILE unset and SSL_CERT_DIR
  naming a folder of the system's roots (/etc/ssl/certs) with the tests'
  authority among them, hashed as the system's folder is (openssl rehash),
  against the same loop with a file of that one root.
- Peak memory is the largest resident set of the process (wait4's maxrss).
  The baseline is the same program with a reply of a few bytes; the
  figure is what the large reply adds, as a multiple of the body's size,
  for bodies from 1 KiB to 16 MiB, counted and chunked.
- The cost of closing: tovrin is started with a settings file that holds
  what it would write, so that nothing changes, and ended by SIGTERM once
  its first reply is in; the figure is its CPU from the signal to its end
  (its threads' run time just before the signal, from
  /proc/PID/task/*/schedstat, taken from wait4's total).
- Under Wine (--windows, a Windows build folder configured with
  -DTOVRIN_BUILD_BENCHMARKS=ON and built): tovrin.exe, as a copy with a
  settings key of its own, and bench/bare_window.exe, each stripped of its
  debug information as the release is (Wine reads every section of an image
  into private memory, the debug ones included), run with the build's
  Wine prefix on a private X server, Wine's server kept up. The window shows
  once the first refresh is done; reply to window shown runs from the
  request's arrival at a loopback service to the window viewable (xwininfo),
  and the CPU to window shown is what the process's threads have run by
  then together with what Wine's server ran for the same time: the
  server does what the kernel does for a program on Windows. The floor is
  the bare window run with "--fetch PORT": it loads the sockets library and
  makes one request before it shows, as tovrin.exe must.

Every port is the kernel's pick: this script's own services listen on port
0 and read theirs back, and nginx is given ports the kernel has just handed
out for a listener, started again on others should one be taken before
nginx binds it, so runs beside each other and beside the tests never meet.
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
WINE_RUN = pathlib.Path(__file__).resolve().parents[1] / "tests" / "support" / "win32" / "wine-run.sh"
COOKIES_PER_REPLY = 300  # the cookie store's limit
COOKIES_PAST_THE_CAP = 900  # three times the limit: each reply evicts 600 cookies
SETTINGS_FILE_BYTES = 1_000_000  # a valid file just under the settings reader's 1 MiB limit
# Reply sizes of the memory figures, counted and chunked.
BODY_SIZES = (("1 KiB", 1024), ("64 KiB", 64 * 1024), ("1 MiB", 1024 * 1024), ("4 MiB", 4 * 1024 * 1024),
              ("16 MiB", BODY_BYTES))
# Fetches per run of a memory figure: the peak comes with the first.
MEMORY_FETCHES = 3
# Fetches per timed run: enough that the work measured dwarfs a program's start.
LARGE_FETCHES = 16
SMALL_FETCHES = 2000
# Fetches per timed run when each one makes a new connection and handshake.
HANDSHAKE_FETCHES = 200
# The tests' certificates: a test authority and one for localhost signed by it.
MAKE_CERTIFICATES = pathlib.Path(__file__).resolve().parents[1] / "tests" / "support" / "tls" / "make-certificates.sh"
# Where the system keeps its roots, hashed.
SYSTEM_ROOTS = pathlib.Path("/etc/ssl/certs")
# Starts of nginx on new ports before a port taken by another program ends the run.
NGINX_STARTS = 5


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


def free_ports(count):
    """Ports the kernel hands out to listeners that ask for any, just now."""
    sockets = []
    try:
        for _ in range(count):
            sockets.append(socket.socket())
            sockets[-1].bind(("127.0.0.1", 0))
        return [listener.getsockname()[1] for listener in sockets]
    finally:
        for listener in sockets:
            listener.close()


def body_name(shape, label):
    return f"{shape}-{label.replace(' ', '')}"


# nginx's servers, each on a port of its own.
NGINX_SERVERS = ["address", "address-closing", "tls", "tls-closing"] + [
    body_name(shape, label) for shape in ("counted", "chunked") for label, _ in BODY_SIZES]


def nginx_config(prefix, ports, bodies, certs):
    temp = "\n".join(f"    {kind}_temp_path {prefix}/tmp;" for kind in
                     ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
    address = f'location = /ip.php3 {{ default_type text/plain; return 200 "{ADDRESS_REPLY.decode().strip()}\\n"; }}'
    # TLS 1.3 (nginx before 1.23.4 leaves it out of its default protocols),
    # with the certificate for localhost of the tests' authority.
    tls = f"ssl_protocols TLSv1.2 TLSv1.3; ssl_certificate {certs}/localhost.pem; " \
          f"ssl_certificate_key {certs}/localhost.key;"
    bodies_config = []
    for label, size in BODY_SIZES:
        # Counted ("Content-Length"), and chunked: server-side includes take the length away.
        bodies_config.append(f"    server {{ listen 127.0.0.1:{ports[body_name('counted', label)]}; "
                             f"location = /ip.php3 {{ alias {bodies}/{size}; default_type text/plain; }} }}")
        bodies_config.append(f"    server {{ listen 127.0.0.1:{ports[body_name('chunked', label)]}; "
                             f"location = /ip.php3 {{ alias {bodies}/{size}; default_type text/plain; "
                             f"ssi on; ssi_types *; }} }}")
    body_servers = "\n".join(bodies_config)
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
    # The address reply, as a real service gives it, over a kept connection
    # and closing each connection after its reply.
    server {{ listen 127.0.0.1:{ports["address"]}; {address} }}
    server {{ listen 127.0.0.1:{ports["address-closing"]}; keepalive_timeout 0; {address} }}
    server {{ listen 127.0.0.1:{ports["tls"]} ssl; {tls} {address} }}
    server {{ listen 127.0.0.1:{ports["tls-closing"]} ssl; keepalive_timeout 0; {tls} {address} }}
    # Bodies of every size the memory figures take, up to the largest the client keeps.
{body_servers}
}}
"""


def start_nginx(prefix, bodies, certs):
    """nginx on ports the kernel just handed out; gives it and its ports by server name."""
    (prefix / "tmp").mkdir()
    config = prefix / "nginx.conf"
    log = prefix / "error.log"
    for _ in range(NGINX_STARTS):
        ports = dict(zip(NGINX_SERVERS, free_ports(len(NGINX_SERVERS))))
        config.write_text(nginx_config(prefix, ports, bodies, certs))
        (prefix / "nginx.pid").unlink(missing_ok=True)
        log.unlink(missing_ok=True)
        nginx = subprocess.Popen(["/usr/sbin/nginx", "-p", str(prefix), "-c", str(config), "-e", str(log)],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # nginx writes its pid file once every port is bound.
        deadline = time.monotonic() + 20
        while nginx.poll() is None and not (prefix / "nginx.pid").exists() and time.monotonic() < deadline:
            time.sleep(0.01)
        if nginx.poll() is None and (prefix / "nginx.pid").exists():
            return nginx, ports
        nginx.kill()
        nginx.wait()
        text = log.read_text(errors="replace") if log.exists() else ""
        if "Address already in use" not in text:
            sys.exit(f"nginx did not start:\n{text}")
    sys.exit(f"nginx found a port taken at each of {NGINX_STARTS} starts")


class CannedService:
    """A loopback HTTP service that answers every request on a connection with
    the same reply bytes, keeping the connection, and notes when requests come.
    nginx refuses the folded "Cookie" line that 300 cookies make (obsolete
    line folding), so the cookie figures are taken against this service."""

    def __init__(self, reply):
        self.reply = reply
        self.requests = []  # monotonic times at which requests began to arrive
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))  # the kernel's pick
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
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


def reply_with_cookies(count, attributes=b""):
    head = [b"HTTP/1.1 200 OK", b"Content-Type: text/plain", b"Content-Length: %d" % len(ADDRESS_REPLY)]
    head += [b"Set-Cookie: c%d=v%d; Path=/%s" % (i, i, attributes) for i in range(count)]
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
    def __init__(self, arguments, scratch, ports):
        self.build = pathlib.Path(arguments.build).resolve()
        self.runs = arguments.runs
        self.ports = ports  # nginx's, by server name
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

    def tovrin_fetch_peak(self, port):
        """The fetch loop's peak memory over a few fetches of `port`."""
        fetch_bench = str(self.fetch_bench)
        return lambda: run_measured([fetch_bench, f"127.0.0.1:{port}", str(MEMORY_FETCHES)]).peak_kib

    def fetch_rows(self):
        rows = []
        small, small_curl = self.take_turns(self.tovrin_fetch_cpu(self.ports["address"], SMALL_FETCHES),
                                            self.curl_fetch_cpu(self.ports["address"], SMALL_FETCHES))
        rows.append(Row("CPU per fetch, address reply (12 bytes), fetch loop", "curl, same nginx, one process", "us",
                        [r[0] for r in small], [r[0] for r in small_curl], None, "(for reference)"))
        closing = self.ports["address-closing"]
        fresh, fresh_curl = self.take_turns(self.tovrin_fetch_cpu(closing, HANDSHAKE_FETCHES),
                                            self.curl_fetch_cpu(closing, HANDSHAKE_FETCHES))
        rows.append(Row("CPU of a refresh on a new connection, plain HTTP", "curl, a new connection per URL, one process",
                        "us", [r[0] for r in fresh], [r[0] for r in fresh_curl], 0.5, "≤ 0.5×",
                        note="the server closes every connection after its reply, as a service closes one "
                             "left idle for the refresh period"))
        for shape, goal in (("counted", 1.2), ("chunked", 1.5)):
            port = self.ports[body_name(shape, "16 MiB")]
            large, large_curl = self.take_turns(self.tovrin_fetch_cpu(port, LARGE_FETCHES),
                                                self.curl_fetch_cpu(port, LARGE_FETCHES))
            rows.append(Row(f"CPU per fetch, 16 MiB {shape} body, fetch loop", "curl, same nginx, one process", "ms",
                            [r[0] for r in large], [r[0] for r in large_curl], goal, f"≤ {goal}×"))
        measures = [self.tovrin_fetch_peak(self.ports["address"])]
        for shape in ("counted", "chunked"):
            measures += [self.tovrin_fetch_peak(self.ports[body_name(shape, label)]) for label, _ in BODY_SIZES]
        peaks = self.take_turns(*measures)
        baseline = peaks[0]
        for index, (shape, (label, size)) in enumerate((shape, body) for shape in ("counted", "chunked")
                                                        for body in BODY_SIZES):
            rows.append(Row(f"Peak memory, {label} {shape} body, fetch loop", "the body's size", "MiB",
                            peaks[index + 1], baseline, 1.1, "≤ 1.1× body + baseline", body_kib=size / 1024))
        rows[-1].note = (f"baseline: the loop with the address reply, {statistics.median(baseline) / 1024:.1f} MiB; "
                         f"memory is counted in pages of 4 KiB, a page in the 1 KiB rows is 4× the body")
        return rows

    def system_roots(self):
        """A folder of the system's roots and the tests' authority, hashed as
        the system's folder is."""
        folder = self.scratch / "system-roots"
        if not folder.exists():
            folder.mkdir()
            for root in SYSTEM_ROOTS.glob("*.pem"):
                (folder / root.name).symlink_to(root.resolve())
            (folder / "tests-authority.pem").symlink_to(self.certs / "ca.pem")
            subprocess.run(["openssl", "rehash", str(folder)], check=True, stdout=subprocess.DEVNULL)
        return folder

    def https_rows(self):
        """The address reply over TLS: over one kept connection, on a new
        connection resuming the session, and with a new connection and a full
        handshake for every fetch, with one root and with the system's."""
        port = self.ports["tls"]
        service = f"https://localhost:{port}"
        ca = str(self.certs / "ca.pem")
        empty = self.scratch / "no-roots"
        empty.mkdir(exist_ok=True)
        env = dict(os.environ, SSL_CERT_FILE=ca, SSL_CERT_DIR=str(empty))
        system = dict(os.environ, SSL_CERT_DIR=str(self.system_roots()))
        system.pop("SSL_CERT_FILE", None)
        # localhost named, for the certificate's check, and the address pinned
        # to the one nginx listens on, as the fetch loop asks for IPv4.
        curl = ["--cacert", ca, "--resolve", f"localhost:{port}:127.0.0.1"]
        kept, kept_curl = self.take_turns(self.tovrin_fetch_cpu(port, SMALL_FETCHES, service, env=env),
                                          self.curl_fetch_cpu(port, SMALL_FETCHES, service, curl))
        closing = self.ports["tls-closing"]
        closing_service = f"https://localhost:{closing}"
        fresh, fresh_curl = self.take_turns(
            self.tovrin_fetch_cpu(closing, HANDSHAKE_FETCHES, closing_service, env=env),
            self.curl_fetch_cpu(closing, HANDSHAKE_FETCHES, closing_service,
                                ["--cacert", ca, "--resolve", f"localhost:{closing}:127.0.0.1"]))
        first, first_curl, first_system = self.take_turns(
            self.tovrin_fetch_cpu(port, HANDSHAKE_FETCHES, service, ["--new-connection-each"], env),
            self.curl_fetch_cpu(port, HANDSHAKE_FETCHES, service,
                                curl + ["--no-sessionid", "-H", "Connection: close"]),
            self.tovrin_fetch_cpu(port, HANDSHAKE_FETCHES, service, ["--new-connection-each"], system))
        return [Row("CPU per fetch over HTTPS, keep-alive, address reply", "curl, same nginx, one process", "us",
                    [r[0] for r in kept], [r[0] for r in kept_curl], 1.0, "≤ 1×"),
                Row("CPU of a refresh on a new connection, HTTPS", "curl, a new connection per URL, one process", "us",
                    [r[0] for r in fresh], [r[0] for r in fresh_curl], 0.6, "≤ 0.6×",
                    note="the server closes every connection after its reply; both programs resume the TLS session"),
                Row("First fetch over HTTPS (connect and handshake)", "curl, a new connection per URL", "ms",
                    [r[0] for r in first], [r[0] for r in first_curl], 1.0, "≤ 1×",
                    note="every fetch a new TCP connection and a full TLS 1.3 handshake, none resumed; "
                         "Tovrin loads its TLS settings (SSL_CERT_FILE's authority) for each, "
                         "curl keeps its parsed authority across URLs"),
                Row("First fetch over HTTPS with the system's roots", "the same with a one-root file", "ms",
                    [r[0] for r in first_system], [r[0] for r in first], 1.3, "≤ 1.3×",
                    note=f"SSL_CERT_FILE unset, SSL_CERT_DIR the {sum(1 for _ in SYSTEM_ROOTS.glob('*.pem'))} roots "
                         f"of {SYSTEM_ROOTS} with the tests' authority, hashed")]

    def cookie_rows(self):
        with_cookies = CannedService(reply_with_cookies(COOKIES_PER_REPLY))
        # The same cookies with an expiry that counts from each reply, as a service's session cookies often have.
        with_max_age = CannedService(reply_with_cookies(COOKIES_PER_REPLY, b"; Max-Age=3600"))
        past_the_cap = CannedService(reply_with_cookies(COOKIES_PAST_THE_CAP))
        without = CannedService(reply_with_cookies(0))
        cookies, aging, evicting, plain = self.take_turns(self.tovrin_fetch_cpu(with_cookies.port, SMALL_FETCHES),
                                                          self.tovrin_fetch_cpu(with_max_age.port, SMALL_FETCHES),
                                                          self.tovrin_fetch_cpu(past_the_cap.port, SMALL_FETCHES // 4),
                                                          self.tovrin_fetch_cpu(without.port, SMALL_FETCHES))
        plain_cpu = [r[0] for r in plain]
        return [Row(f"CPU per reply with {COOKIES_PER_REPLY} cookies set on each, fetch loop",
                    "a reply without cookies", "us", [r[0] for r in cookies], plain_cpu, 1.5, "≤ 1.5×"),
                Row(f"CPU per reply with {COOKIES_PER_REPLY} cookies set on each with a Max-Age, fetch loop",
                    "a reply without cookies", "us", [r[0] for r in aging], plain_cpu, 1.5, "≤ 1.5×"),
                Row(f"CPU per reply with {COOKIES_PAST_THE_CAP} cookies set on each (past the cap), fetch loop",
                    "a reply without cookies", "us", [r[0] for r in evicting], plain_cpu, 3.0, "≤ 3×")]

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
        seconds to the first request and the process's peak memory."""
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
        return first_request, run.wait(must_succeed=False).peak_kib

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

    def run_tovrin_to_close(self, env, service):
        """Starts tovrin, waits for its first reply to be in, ends it as a
        signal does, and gives its CPU from the signal to its end."""
        seen = len(service.requests)
        process = subprocess.Popen([str(self.tovrin)], env=env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = time.monotonic()
        try:
            while len(service.requests) == seen:
                if process.poll() is not None:
                    sys.exit("tovrin ended before its first request")
                if time.monotonic() - started > 60:
                    sys.exit("tovrin: no request after 60 s")
                time.sleep(0.001)
            self.until_idle(process.pid)
            before = process_cpu_seconds(process.pid)
        except BaseException:
            process.kill()
            process.wait()
            raise
        os.kill(process.pid, signal.SIGTERM)
        _, status, usage = os.wait4(process.pid, 0)
        process.returncode = os.waitstatus_to_exitcode(status)
        return usage.ru_utime + usage.ru_stime - before

    def close_rows(self):
        service = CannedService(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(ADDRESS_REPLY)
                                + ADDRESS_REPLY)
        host = f"127.0.0.1:{service.port}"
        form = self.form_values(service)
        small = self.tovrin_env(self.write_settings("small", host, form_values=form))
        large = self.tovrin_env(self.write_settings("large", host, form_values=form, filler_bytes=SETTINGS_FILE_BYTES))
        with_large, with_small = self.take_turns(lambda: self.run_tovrin_to_close(large, service),
                                                 lambda: self.run_tovrin_to_close(small, service))
        return [Row("CPU to close, 1 MB settings file, nothing changed", "the same with a small file", "ms",
                    with_large, with_small, 1.2, "≤ 1.2×",
                    note="offscreen; the file holds the ten stored values as tovrin writes them, and "
                         "ServiceHost; from SIGTERM, once the first reply is in, to the end")]

    def app_memory_rows(self):
        large = CannedService(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % BODY_BYTES
                              + b"7" * BODY_BYTES)
        small = CannedService(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(ADDRESS_REPLY)
                              + ADDRESS_REPLY)
        notices = ["\"NotifyOnChange\"=dword:00000001"]
        large_env = self.tovrin_env(self.write_settings("app-large", f"127.0.0.1:{large.port}", notices))
        small_env = self.tovrin_env(self.write_settings("app-small", f"127.0.0.1:{small.port}", notices))
        with_large, with_small = self.take_turns(lambda: self.run_tovrin_until(large_env, large, self.until_idle)[1],
                                                 lambda: self.run_tovrin_until(small_env, small, self.until_idle)[1])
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
        services = [CannedService(head % len(reply) + reply) for reply in replies]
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
        """CPU from the start of tovrin.exe under Wine to its window shown (its
        first refresh done, against a loopback service), Wine's server's
        share included, against the bare window fetching once."""
        cpu = Row("CPU from start to window shown under Wine, with Wine's server",
                  "the bare Win32 window fetching once, the same", "ms", None, None, 1.2, "≤ 1.2×")
        # What the fetch itself costs the bare window.
        fetching = Row("CPU from start to window shown under Wine, the bare window fetching once first",
                       "the bare Win32 window, with Wine's server", "ms", None, None, None, "(for reference)")
        if self.windows is None:
            return [cpu, fetching]
        service = CannedService(b"HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % len(ADDRESS_REPLY)
                                + ADDRESS_REPLY)
        with WineSession(self.windows, self.scratch) as wine:
            program = wine.tovrin_for(f"127.0.0.1:{service.port}")
            ours, bare, bare_fetching = self.take_turns(
                lambda: wine.run(program, "Tovrin"), lambda: wine.run(wine.bare_window, "Bare"),
                lambda: wine.run(wine.bare_window, "Bare", ("--fetch", str(service.port))))
        cpu.ours, cpu.base = [r.cpu for r in ours], [r.cpu for r in bare_fetching]
        fetching.ours, fetching.base = [r.cpu for r in bare_fetching], [r.cpu for r in bare]
        cpu.note = "the process's threads and Wine's server from the start to the window shown; Wine's server " \
                   "and background programs up, as on a desktop where Wine runs"
        return [cpu, fetching]


class WineRun:
    """One run of a Windows program: when its window showed (monotonic), and
    the CPU its process and Wine's server had used from its start to then."""

    def __init__(self, shown, cpu):
        self.shown, self.cpu = shown, cpu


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
        self.server = None  # the pid of the prefix's Wine server, once up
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

    def server_cpu_seconds(self):
        """What the prefix's Wine server has run, to the nanosecond."""
        if self.server is None:
            self.server = wine_server_process(self.prefix)
        return process_cpu_seconds(self.server)

    def run(self, program, window_name, arguments=()):
        server_before = self.server_cpu_seconds()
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
            server = self.server_cpu_seconds() - server_before
            cpu = process_cpu_seconds(program_process(process.pid, program.name)) + server
        finally:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        return WineRun(shown, cpu)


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


def wine_server_process(prefix):
    """The Wine server of `prefix`: the one working in the folder Wine names
    after the prefix's device and inode (other prefixes have servers of their own)."""
    info = os.stat(prefix)
    folder = f"server-{info.st_dev:x}-{info.st_ino:x}"
    for candidate in (int(p) for p in os.listdir("/proc") if p.isdigit()):
        try:
            if (pathlib.Path(f"/proc/{candidate}/comm").read_text().startswith("wineserver")
                    and os.path.basename(os.readlink(f"/proc/{candidate}/cwd")) == folder):
                return candidate
        except OSError:
            continue
    sys.exit(f"no Wine server runs for {prefix}")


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
        bodies = scratch / "bodies"
        bodies.mkdir()
        # Words of a dotted address, a realistic worst: what a broken service might repeat.
        for _, size in BODY_SIZES:
            (bodies / str(size)).write_bytes((b"203.0.113.7 " * (size // 12 + 1))[:size])
        certs = scratch / "certs"
        subprocess.run(["sh", str(MAKE_CERTIFICATES), str(certs)], check=True, stdout=subprocess.DEVNULL)
        (scratch / "nginx").mkdir()
        nginx, ports = start_nginx(scratch / "nginx", bodies, certs)
        try:
            bench = Bench(arguments, scratch, ports)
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
