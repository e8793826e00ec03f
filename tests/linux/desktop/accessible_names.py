#!/usr/bin/python3
"""Reads Tovrin's window through AT-SPI, as a screen reader does, and checks
that its two boxes carry names and descriptions and that the labels are tied
to the period box.

Run inside a private D-Bus session (dbus-run-session); starts its own Xvfb and
a loopback address service. Usage: accessible_names.py /path/to/tovrin
"""
import http.server
import os
import pathlib
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from private_xvfb import start_xvfb, stop_xvfb  # noqa: E402

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

ADDRESS = "203.0.113.7\n"
EXPECTED = {
    # name: description
    "Public IP address": "The address service's reply, fetched again once per refresh period",
    "Refresh period in minutes":
        "Minutes between two fetches of the address; 0 stops them. Takes effect at the next fetch",
}
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


class AddressPage(http.server.BaseHTTPRequestHandler):
    def do_GET(self):  # noqa: N802 (the server's naming)
        body = ADDRESS.encode() if self.path == "/ip.php3" else b""
        self.send_response(200 if body else 404)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def find_application(name, deadline):
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            application = desktop.get_child_at_index(i)
            if application is not None and application.get_name() == name:
                return application
        time.sleep(0.2)
    return None


def descendants(node):
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def related_names(node, relation_type):
    names = []
    for relation in node.get_relation_set():
        if relation.get_relation_type() == relation_type:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def wait_for_text(node, text, deadline):
    content = None
    while time.monotonic() < deadline:
        content = Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
        if content == text:
            break
        time.sleep(0.2)
    return content


def main():
    executable = os.path.abspath(sys.argv[1])
    server = http.server.HTTPServer(("127.0.0.1", 0), AddressPage)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    xvfb, display = start_xvfb()
    with tempfile.TemporaryDirectory() as home:
        os.makedirs(os.path.join(home, "tovrin"))
        with open(os.path.join(home, "tovrin", "registry.reg"), "w", encoding="utf-8", newline="\r\n") as f:
            f.write("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\%s]\n\"ServiceHost\"=\"127.0.0.1:%d\"\n"
                    % (os.path.basename(executable), server.server_address[1]))
        environment = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            environment.pop(name, None)
        # The accessibility bus must be up before the program looks for it.
        Atspi.get_desktop(0)
        program = subprocess.Popen([executable], env=environment)
        try:
            deadline = time.monotonic() + 60
            application = find_application(os.path.basename(executable), deadline)
            check(application is not None, "the program shows up on the accessibility bus")
            if application is not None:
                windows = [application.get_child_at_index(i) for i in range(application.get_child_count())]
                check([(w.get_role(), w.get_name()) for w in windows if w is not None] == [(Atspi.Role.FRAME, "Tovrin")],
                      "the window is a frame named Tovrin (got %r)"
                      % [(w.get_role_name(), w.get_name()) for w in windows if w is not None])
                nodes = list(descendants(application))
                texts = {node.get_name(): node for node in nodes if node.get_role() == Atspi.Role.TEXT}
                for name, description in EXPECTED.items():
                    node = texts.get(name)
                    check(node is not None, "a text field named %r (found %r)" % (name, sorted(texts)))
                    if node is not None:
                        check(node.get_description() == description,
                              "%r is described as %r, not %r" % (name, description, node.get_description()))
                period = texts.get("Refresh period in minutes")
                if period is not None:
                    check(sorted(related_names(period, Atspi.RelationType.LABELLED_BY)) == ["Odśw.", "min"],
                          "the period box is labelled by both labels")
                    check(wait_for_text(period, "5", deadline) == "5", "the period box reads 5")
                memo = texts.get("Public IP address")
                if memo is not None:
                    content = wait_for_text(memo, ADDRESS, deadline)
                    check(content == ADDRESS, "the address box reads the reply, not %r" % content)
                for node in nodes:
                    if node.get_role() == Atspi.Role.LABEL:
                        check(related_names(node, Atspi.RelationType.LABEL_FOR) == ["Refresh period in minutes"],
                              "label %r is tied to the period box" % node.get_name())
        finally:
            program.send_signal(signal.SIGTERM)
            try:
                code = program.wait(30)
            except subprocess.TimeoutExpired:
                program.kill()
                code = program.wait()
            check(code == 0, "the program ends with exit code 0 on SIGTERM (got %s)" % code)
            stop_xvfb(xvfb)
            server.shutdown()
    if FAILURES:
        sys.exit(1)
    print("accessible names, descriptions and labels: all good")


if __name__ == "__main__":
    main()
