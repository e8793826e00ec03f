#!/usr/bin/python3
"""Runs Tovrin with both switches on, as a desktop sees it: on Xvfb, in a
private D-Bus session where this script plays the notification service
(org.freedesktop.Notifications) and the tray (org.kde.StatusNotifierWatcher,
so that the program puts its icon there as a StatusNotifierItem and exports
its menu over com.canonical.dbusmenu). A loopback address service changes its
reply while the program refreshes once a second. Checks:
- one notice, with the old and the new address, for a changed reply, and none
  for the first reply, the same reply again, or an error reply;
- the icon's tooltip is the address;
- the menu's "Copy address" puts the address on the X clipboard;
- "Start at login" shows an autostart entry made by hand once the menu is
  about to show, and unchecking it removes the entry;
- "Change notices" writes NotifyOnChange back and stops the notices;
- "Quit" saves the settings and ends the run with exit code 0.

Run inside a private D-Bus session (dbus-run-session). Usage:
tray_and_notices.py /path/to/tovrin
"""
import http.server
import os
import pathlib
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "support"))
from private_xvfb import start_xvfb, stop_xvfb  # noqa: E402

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

FIRST = "10.0.0.1\n"
SECOND = "2001:db8::2\n"
THIRD = "10.0.0.3\n"
# A refresh period of 41589600 minutes wraps to an interval of 1024 ms.
PERIOD = "41589600"
FAILURES = []

NOTIFICATIONS_XML = """
<node><interface name="org.freedesktop.Notifications">
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    <arg type="s" direction="out"/>
  </method>
</interface></node>"""

WATCHER_XML = """
<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
</interface></node>"""


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)


class Service:
    """The address service: the current body, or an error reply while failing."""

    def __init__(self):
        self.lock = threading.Lock()
        self.body = FIRST
        self.failing = False
        self.requests = 0

    def set(self, body=None, failing=False):
        with self.lock:
            if body is not None:
                self.body = body
            self.failing = failing

    def count(self):
        with self.lock:
            return self.requests


def make_handler(service):
    class AddressPage(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_GET(self):  # noqa: N802 (the server's naming)
            with service.lock:
                failing, body = service.failing, service.body.encode("latin-1")
                service.requests += 1
            if failing:
                body = b""
            self.send_response(500 if failing else 200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    return AddressPage


class Desktop:
    """The notification service and the tray's watcher, on the session bus."""

    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.notices = []
        self.items = []
        self._serve("/org/freedesktop/Notifications", NOTIFICATIONS_XML, self._notifications)
        self._serve("/StatusNotifierWatcher", WATCHER_XML, self._watcher, self._watcher_property)
        for name in ("org.freedesktop.Notifications", "org.kde.StatusNotifierWatcher"):
            reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                       "RequestName", GLib.Variant("(su)", (name, 4)), None,
                                       Gio.DBusCallFlags.NONE, -1, None)
            if reply.unpack()[0] != 1:
                sys.exit("could not own " + name)

    def _serve(self, path, xml, method, get_property=None):
        interface = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
        self.bus.register_object(path, interface, method, get_property, None)

    def _notifications(self, connection, sender, path, interface, name, parameters, invocation):
        if name == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "body-markup"],)))
        elif name == "Notify":
            self.notices.append(parameters.unpack())
            invocation.return_value(GLib.Variant("(u)", (len(self.notices),)))
        elif name == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("fake", "tovrin tests", "1", "1.2")))
        else:
            invocation.return_value(None)

    def _watcher(self, connection, sender, path, interface, name, parameters, invocation):
        if name == "RegisterStatusNotifierItem":
            self.items.append((sender, parameters.unpack()[0]))
        invocation.return_value(None)

    def _watcher_property(self, connection, sender, path, interface, name):
        return {"RegisteredStatusNotifierItems": GLib.Variant("as", [item for _, item in self.items]),
                "IsStatusNotifierHostRegistered": GLib.Variant("b", True),
                "ProtocolVersion": GLib.Variant("i", 0)}[name]

    def wait(self, condition, seconds):
        """Serves the bus until `condition` holds; False after `seconds`."""
        deadline = time.monotonic() + seconds
        context = GLib.MainContext.default()
        while not condition():
            if time.monotonic() > deadline:
                return False
            while context.iteration(False):
                pass
            time.sleep(0.02)
        return True

    def call(self, destination, path, interface, method, parameters, reply_type=None):
        return self.bus.call_sync(destination, path, interface, method, parameters,
                                  GLib.VariantType(reply_type) if reply_type else None,
                                  Gio.DBusCallFlags.NONE, 10000, None).unpack()

    def menu_items(self, owner):
        _, layout = self.call(owner, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                              GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        items = {}

        def walk(node):
            item_id, properties, children = node
            if "label" in properties:
                items[properties["label"]] = item_id
            for child in children:
                walk(child)
        walk(layout)
        return items

    def toggle_state(self, owner, label):
        _, layout = self.call(owner, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                              GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))")
        states = {}

        def walk(node):
            _, properties, children = node
            if "label" in properties:
                states[properties["label"]] = properties.get("toggle-state", -1)
            for child in children:
                walk(child)
        walk(layout)
        return states.get(label)

    def about_to_show(self, owner):
        self.call(owner, "/MenuBar", "com.canonical.dbusmenu", "AboutToShow", GLib.Variant("(i)", (0,)), "(b)")

    def click(self, owner, item_id):
        self.call(owner, "/MenuBar", "com.canonical.dbusmenu", "Event",
                  GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("s", ""), 0)))

    def tooltip(self, owner):
        (value,) = self.call(owner, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "ToolTip")), "(v)")
        return value


def stop(program):
    """Ends a program still running: SIGTERM, then SIGKILL after 30 seconds."""
    if program.poll() is not None:
        return
    program.terminate()
    try:
        program.wait(30)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()


def read_settings(path):
    with open(path, encoding="utf-8-sig") as f:
        return f.read()


def main():
    executable = os.path.abspath(sys.argv[1])
    name = os.path.basename(executable)
    service = Service()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(service))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    desktop = Desktop()
    xvfb, display = start_xvfb()
    with tempfile.TemporaryDirectory() as home:
        os.makedirs(os.path.join(home, "tovrin"))
        settings = os.path.join(home, "tovrin", "registry.reg")
        with open(settings, "w", encoding="utf-8", newline="\r\n") as f:
            f.write("Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_CURRENT_USER\\Software\\%s]\n\"ServiceHost\"=\"127.0.0.1:%d\"\n"
                    "\"NotifyOnChange\"=dword:00000001\n\"TrayIcon\"=dword:00000001\n\n"
                    "[HKEY_CURRENT_USER\\Software\\%s\\TForm1]\n\"OkresE_Text\"=\"%s\"\n"
                    % (name, server.server_address[1], name, PERIOD))
        environment = dict(os.environ, DISPLAY=display, XDG_CONFIG_HOME=home, QT_QPA_PLATFORM="xcb")
        environment.pop("WAYLAND_DISPLAY", None)
        program = subprocess.Popen([executable], env=environment)
        code = None
        try:
            check(desktop.wait(lambda: desktop.items, 30), "the icon is registered with the tray")
            owner = desktop.items[0][0] if desktop.items else None

            # The first reply, then the same one twice more: no notice.
            check(desktop.wait(lambda: service.count() >= 3, 30), "three refreshes")
            desktop.wait(lambda: False, 0.3)
            check(desktop.notices == [], "no notice for the first reply or the same one (got %r)" % desktop.notices)

            # Two error replies, then the first address again: still none.
            service.set(failing=True)
            seen = service.count()
            check(desktop.wait(lambda: service.count() >= seen + 2, 30), "two failed refreshes")
            service.set(body=FIRST, failing=False)
            seen = service.count()
            check(desktop.wait(lambda: service.count() >= seen + 2, 30), "two refreshes after the failures")
            desktop.wait(lambda: False, 0.3)
            check(desktop.notices == [], "no notice for an error reply (got %r)" % desktop.notices)

            # A new address: one notice that names both.
            service.set(body=SECOND)
            check(desktop.wait(lambda: desktop.notices, 30), "a notice for the new address")
            seen = service.count()
            desktop.wait(lambda: service.count() >= seen + 2, 30)
            desktop.wait(lambda: False, 0.3)
            check(len(desktop.notices) == 1, "one notice only, while the address stays (got %d)" % len(desktop.notices))
            if desktop.notices:
                app_name, _, icon, summary, body, _, hints, _ = desktop.notices[0]
                check(app_name == "Tovrin", "the notice comes from Tovrin (got %r)" % app_name)
                check(icon == "tovrin", "with the program's icon (got %r)" % icon)
                app_id = os.environ.get("TOVRIN_APP_ID", "org.example.tovrin")
                check(hints.get("desktop-entry") == app_id,
                      "naming the desktop entry the package installs, %s (got %r)" % (app_id, hints.get("desktop-entry")))
                check(summary == "Public IP address changed", "its title (got %r)" % summary)
                check(body == "From 10.0.0.1 to 2001:db8::2", "its text names both addresses (got %r)" % body)

            if owner is not None:
                tooltip = desktop.tooltip(owner)
                check("2001:db8::2" in tooltip[2:], "the tooltip is the address (got %r)" % (tooltip,))

                items = desktop.menu_items(owner)
                expected = ["Copy address", "Show Tovrin", "Change notices", "Tray icon", "Refresh on network change",
                            "Start at login", "Quit"]
                check(all(label in items for label in expected), "the menu's items (got %r)" % sorted(items))

                desktop.click(owner, items.get("Copy address", -1))
                clipboard = None
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and clipboard != "2001:db8::2":
                    desktop.wait(lambda: False, 0.1)
                    clipboard = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=environment,
                                               capture_output=True, timeout=10).stdout.decode("latin-1")
                check(clipboard == "2001:db8::2", "Copy puts the address on the clipboard (got %r)" % clipboard)

                # "Start at login" follows the autostart folder each time the menu is about to show.
                autostart = os.path.join(home, "autostart", "tovrin.desktop")
                os.makedirs(os.path.dirname(autostart))
                with open(autostart, "w") as f:
                    f.write("[Desktop Entry]\nType=Application\nName=Tovrin\nExec=tovrin\n")
                desktop.about_to_show(owner)
                check(desktop.wait(lambda: desktop.toggle_state(owner, "Start at login") == 1, 10),
                      "the menu shows the autostart entry made by hand")
                desktop.click(owner, items.get("Start at login", -1))
                check(desktop.wait(lambda: not os.path.exists(autostart), 10), "unchecking removes the entry")

                desktop.click(owner, items.get("Change notices", -1))
                check(desktop.wait(lambda: '"NotifyOnChange"=dword:00000000' in read_settings(settings), 10),
                      "switching notices off writes NotifyOnChange back")
                service.set(body=THIRD)
                seen = service.count()
                desktop.wait(lambda: service.count() >= seen + 2, 30)
                desktop.wait(lambda: False, 0.3)
                check(len(desktop.notices) == 1, "no notice once they are off (got %d)" % len(desktop.notices))

                desktop.click(owner, items.get("Quit", -1))
                deadline = time.monotonic() + 30
                while code is None and time.monotonic() < deadline:
                    desktop.wait(lambda: False, 0.1)
                    code = program.poll()
                check(code == 0, "Quit ends the run with exit code 0 (got %s)" % code)
                stored = read_settings(settings)
                check(stored.count("\n\"") >= 13, "Quit saved the window's ten values:\n" + stored)
                check('"OkresE_Text"="%s"' % PERIOD in stored, "the period was saved")
                check('"TrayIcon"=dword:00000001' in stored, "the icon's switch stays on")
        finally:
            stop(program)
            stop_xvfb(xvfb)
            server.shutdown()
    if FAILURES:
        sys.exit(1)
    print("change notices and the tray menu: all good")


if __name__ == "__main__":
    main()
