#!/usr/bin/python3
"""Runs Tovrin with its tray icon and change notices on, on an X server with a
window manager, in a private D-Bus session where this script plays the tray
and the notification service (as tray_and_notices.py does), and presses keys
and mouse buttons through the X server's XTEST extension as a user would.
The refresh period is five minutes, so every fetch the service counts is one
the test asked for. Checks:
- F5 in the window and "Refresh now" in the tray menu fetch once each;
- a page that is no address gives one notice and "not an address" in the
  tooltip, and the same address after it none;
- a failed refresh marks the tray's tooltip ("last refresh failed at ...")
  and dims its icon while its box is open, and a refresh that succeeds
  clears both;
- the window's menu (the Menu key in the address box, a right click on a
  label) switches the tray icon off and on and the change notices, writing
  the same values as the tray menu;
- "Quit" ends the run with exit code 0.

Run inside a private D-Bus session and on an X server with a window manager:
dbus-run-session -- tests/support/with-xvfb.sh -- refresh_and_window_menu.py /path/to/tovrin
"""
import ctypes
import http.server
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import tray_and_notices as desktop_fakes  # noqa: E402

from gi.repository import Gio, GLib  # noqa: E402

check = desktop_fakes.check
FIRST = desktop_fakes.FIRST
PAGE = "<html><head><title>Hotel WiFi - Sign in</title></head></html>\n"
FIVE_MINUTES = "5"

# X key symbols (X11/keysymdef.h).
XK_F5, XK_MENU, XK_UP, XK_RETURN = 0xFFC2, 0xFF67, 0xFF52, 0xFF0D


class Desktop(desktop_fakes.Desktop):
    """The tray and the notification service, with what this test reads and does besides."""

    def icon_pixmap(self, owner):
        (value,) = self.call(owner, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                             GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "IconPixmap")), "(v)")
        return value

    def click_without_waiting(self, owner, item_id):
        """A click whose handler may open a box: the program answers it only once the box has closed."""
        self.bus.call(owner, "/MenuBar", "com.canonical.dbusmenu", "Event",
                      GLib.Variant("(isvu)", (item_id, "clicked", GLib.Variant("s", ""), 0)), None,
                      Gio.DBusCallFlags.NONE, -1, None, None, None)


class Keyboard:
    """Keys and mouse clicks through XTEST, as from the user's own devices."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XKeysymToKeycode.restype = ctypes.c_ubyte
        self.x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            sys.exit("cannot open the X display")

    def press(self, keysym):
        code = self.x11.XKeysymToKeycode(self.display, keysym)
        self.xtst.XTestFakeKeyEvent(self.display, code, 1, 0)
        self.xtst.XTestFakeKeyEvent(self.display, code, 0, 0)
        self.x11.XFlush(self.display)

    def right_click(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 3, 1, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 3, 0, 0)
        self.x11.XFlush(self.display)

    def close(self):
        self.x11.XCloseDisplay(self.display)


def window_origin(name, environment):
    """The screen position of the inside of the shown top-level window called `name`, or None."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=environment, capture_output=True, text=True).stdout
    for window in re.findall(r'^\s*(0x[0-9a-f]+) "%s":' % re.escape(name), tree, re.MULTILINE):
        info = subprocess.run(["xwininfo", "-id", window], env=environment, capture_output=True, text=True).stdout
        if "Map State: IsViewable" not in info:
            continue
        x = re.search(r"Absolute upper-left X:\s+(-?\d+)", info)
        y = re.search(r"Absolute upper-left Y:\s+(-?\d+)", info)
        if x and y:
            return int(x.group(1)), int(y.group(1))
    return None


def shown_windows(environment):
    """The windows shown on the screen now, as the ids of the root window's children that are mapped."""
    children = subprocess.run(["xwininfo", "-root", "-children"], env=environment, capture_output=True,
                              text=True).stdout
    shown = set()
    for window in re.findall(r"^\s+(0x[0-9a-f]+) ", children, re.MULTILINE):
        info = subprocess.run(["xwininfo", "-id", window], env=environment, capture_output=True, text=True).stdout
        if "Map State: IsViewable" in info:
            shown.add(window)
    return shown


def active_window_name(environment):
    """The name of the window that has the focus, as the window manager says; None before it says."""
    active = subprocess.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], env=environment, capture_output=True,
                            text=True).stdout
    window = re.search(r"window id # (0x[0-9a-f]+)", active)
    if not window:
        return None
    info = subprocess.run(["xwininfo", "-id", window.group(1)], env=environment, capture_output=True, text=True).stdout
    name = re.search(r'^xwininfo: Window id: 0x[0-9a-f]+ "(.*)"$', info, re.MULTILINE)
    return name.group(1) if name else None


def is_gray(pixmaps):
    """Whether every shown pixel of the icon's pixmaps (ARGB, network byte order) is gray."""
    shown = 0
    for _, _, data in pixmaps:
        data = bytes(data)
        for i in range(0, len(data) - 3, 4):
            alpha, red, green, blue = data[i:i + 4]
            if alpha and not red == green == blue:
                return False
            shown += 1 if alpha else 0
    return shown > 0


def main():
    executable = os.path.abspath(sys.argv[1])
    name = os.path.basename(executable)
    environment = dict(os.environ, QT_QPA_PLATFORM="xcb")
    environment.pop("WAYLAND_DISPLAY", None)
    service = desktop_fakes.Service()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), desktop_fakes.make_handler(service))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    desktop = Desktop()
    keys = Keyboard()

    def count_after(action, expected, what):
        action()
        check(desktop.wait(lambda: service.count() >= expected, 30), what)
        desktop.wait(lambda: False, 0.5)
        check(service.count() == expected, "%s: once (%d fetches, not %d)" % (what, service.count(), expected))

    with tempfile.TemporaryDirectory() as home:
        os.makedirs(os.path.join(home, "tovrin"))
        settings = os.path.join(home, "tovrin", "registry.reg")
        with open(settings, "w", encoding="utf-8", newline="\r\n") as f:
            f.write("Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_CURRENT_USER\\Software\\%s]\n\"ServiceHost\"=\"127.0.0.1:%d\"\n"
                    "\"NotifyOnChange\"=dword:00000001\n\"TrayIcon\"=dword:00000001\n\n"
                    "[HKEY_CURRENT_USER\\Software\\%s\\TForm1]\n\"OkresE_Text\"=\"%s\"\n"
                    % (name, server.server_address[1], name, FIVE_MINUTES))
        environment["XDG_CONFIG_HOME"] = home
        program = subprocess.Popen([executable], env=environment)
        code = None
        try:
            check(desktop.wait(lambda: desktop.items, 30), "the icon is registered with the tray")
            check(desktop.wait(lambda: window_origin("Tovrin", environment) is not None, 30), "the window shows")
            if not desktop.items or window_origin("Tovrin", environment) is None:
                return
            owner = desktop.items[0][0]
            items = desktop.menu_items(owner)
            check("Refresh now" in items, "the tray menu has Refresh now (got %r)" % sorted(items))
            check(desktop.wait(lambda: active_window_name(environment) == "Tovrin", 30), "the window has the focus")
            check(service.count() == 1, "the first show fetched once")

            def refresh_from_tray():
                desktop.click(owner, items.get("Refresh now", -1))

            count_after(lambda: keys.press(XK_F5), 2, "F5 fetches")
            count_after(refresh_from_tray, 3, "Refresh now in the tray menu fetches")

            # A captive portal's page: one notice, however often it comes.
            service.set(body=PAGE)
            count_after(refresh_from_tray, 4, "the page")
            check(desktop.wait(lambda: desktop.notices, 10), "a notice for the page")
            check("not an address" in desktop.tooltip(owner)[2], "the tooltip says it is no address")
            count_after(refresh_from_tray, 5, "the page again")
            service.set(body=FIRST)
            count_after(refresh_from_tray, 6, "the address again")
            desktop.wait(lambda: False, 0.3)
            check([notice[3] for notice in desktop.notices] == ["The service's reply is not an address"],
                  "one notice for the page, none for the same address after it (got %r)" % desktop.notices)

            # A failed refresh: its box opens, and meanwhile the tray says so.
            own_icon = desktop.icon_pixmap(owner)
            service.set(failing=True)
            desktop.click_without_waiting(owner, items.get("Refresh now", -1))
            check(desktop.wait(lambda: "last refresh failed at" in desktop.tooltip(owner)[2], 30),
                  "the tooltip tells of the failure (got %r)" % (desktop.tooltip(owner),))
            tip = desktop.tooltip(owner)[2]
            check(re.search(r"10\.0\.0\.1\s+last refresh failed at \d\d:\d\d: HTTP/1\.1 500 ", tip),
                  "the address, then the time and the box's text (got %r)" % tip)
            check(desktop.icon_pixmap(owner) != own_icon and is_gray(desktop.icon_pixmap(owner)), "the icon is dimmed")
            check(desktop.wait(lambda: window_origin(name, environment) is not None, 30), "the failure's box opens")
            service.set(failing=False)
            desktop.click_without_waiting(owner, items.get("Refresh now", -1))
            check(desktop.wait(lambda: "failed" not in desktop.tooltip(owner)[2], 30), "a success clears the tooltip")
            check(desktop.icon_pixmap(owner) == own_icon, "and the icon")
            check(desktop.wait(lambda: active_window_name(environment) == name, 30), "the box has the focus")
            keys.press(XK_RETURN)
            check(desktop.wait(lambda: window_origin(name, environment) is None, 30), "the box closes")
            check(desktop.wait(lambda: active_window_name(environment) == "Tovrin", 30), "the window has the focus again")

            # Failures in the tray, switched on in its menu: a failed refresh
            # opens no box; one notice when the failures start, one when they end.
            desktop.click(owner, items.get("Failures in the tray", -1))
            check(desktop.wait(lambda: '"FailuresInTray"=dword:00000001' in desktop_fakes.read_settings(settings),
                               10), "the tray menu switches failures in the tray on and writes it")
            told = len(desktop.notices)
            service.set(failing=True)
            # The program asks the tray whether it is there before it holds a
            # box back: the test, as the tray, must go on answering meanwhile.
            desktop.click_without_waiting(owner, items.get("Refresh now", -1))
            check(desktop.wait(lambda: len(desktop.notices) > told, 30), "a notice that refreshes fail")
            fetched = service.count()
            desktop.click_without_waiting(owner, items.get("Refresh now", -1))
            check(desktop.wait(lambda: service.count() > fetched, 30), "the next refresh")
            desktop.wait(lambda: False, 1)  # the tray's answer, before a call that the program answers
            check(desktop.wait(lambda: "last refresh failed at" in desktop.tooltip(owner)[2], 30),
                  "the tooltip tells of the failure")
            service.set(failing=False)
            desktop.click_without_waiting(owner, items.get("Refresh now", -1))
            check(desktop.wait(lambda: len(desktop.notices) > told + 1, 30), "a notice that refreshes work again")
            desktop.wait(lambda: False, 0.3)
            shown = [tuple(notice[3:5]) for notice in desktop.notices[told:]]
            check(len(shown) == 2 and shown[0][0] == "The address cannot be refreshed" and
                  shown[0][1].startswith("HTTP/1.1 500 ") and shown[1] == ("The address is refreshed again", "10.0.0.1"),
                  "one notice each, the failure's text and the address (got %r)" % shown)
            check(window_origin(name, environment) is None, "no box opened")
            check("failed" not in desktop.tooltip(owner)[2], "a success clears the tooltip")
            desktop.click(owner, items.get("Failures in the tray", -1))
            check(desktop.wait(lambda: '"FailuresInTray"=dword:00000000' in desktop_fakes.read_settings(settings),
                               10), "and off again")

            # The window's menu: the Menu key in the address box opens its
            # menu with the window's items last; Up twice picks "Tray icon".
            before = shown_windows(environment)
            keys.press(XK_MENU)
            check(desktop.wait(lambda: shown_windows(environment) - before, 10), "the Menu key opens a menu")
            keys.press(XK_UP)
            keys.press(XK_UP)
            keys.press(XK_RETURN)
            check(desktop.wait(lambda: '"TrayIcon"=dword:00000000' in desktop_fakes.read_settings(settings), 10),
                  "the window's menu switches the tray icon off and writes it")
            registered = len(desktop.items)

            # A right click on a label opens the window's own menu. The menu
            # just closed: on a loaded machine the window may take a moment to
            # read as viewable again.
            check(desktop.wait(lambda: window_origin("Tovrin", environment) is not None, 30), "the window is shown")
            x, y = window_origin("Tovrin", environment)

            def from_label_menu(ups):
                # Qt shows the next menu in the window of the one before, which
                # may still be closing: wait until it has gone, or the new menu
                # would not count as newly shown.
                desktop.wait(lambda: not (shown_windows(environment) - before), 10)
                desktop.wait(lambda: active_window_name(environment) == "Tovrin", 10)
                shown = shown_windows(environment)
                # A click that comes while the menu before still holds the
                # pointer goes to that menu's closing; a user clicks again.
                opened = False
                for _ in range(3):
                    keys.right_click(x + 112, y + 6)
                    opened = desktop.wait(lambda: shown_windows(environment) - shown, 5)
                    if opened:
                        break
                check(opened, "a right click opens a menu")
                for _ in range(ups):
                    keys.press(XK_UP)
                keys.press(XK_RETURN)

            from_label_menu(2)
            check(desktop.wait(lambda: '"TrayIcon"=dword:00000001' in desktop_fakes.read_settings(settings), 10),
                  "and on again")
            check(desktop.wait(lambda: len(desktop.items) > registered, 30), "the icon is back in the tray")
            owner = desktop.items[-1][0]
            items = desktop.menu_items(owner)

            # The notices: off from the tray, on from the window; each writes the same way.
            desktop.click(owner, items.get("Change notices", -1))
            check(desktop.wait(lambda: '"NotifyOnChange"=dword:00000000' in desktop_fakes.read_settings(settings),
                               10), "the tray menu switches the notices off")
            from_label_menu(4)
            check(desktop.wait(lambda: '"NotifyOnChange"=dword:00000001' in desktop_fakes.read_settings(settings),
                               10), "the window's menu switches them on")

            desktop.click(owner, items.get("Quit", -1))
            deadline = time.monotonic() + 30
            while code is None and time.monotonic() < deadline:
                desktop.wait(lambda: False, 0.1)
                code = program.poll()
            check(code == 0, "Quit ends the run with exit code 0 (got %s)" % code)
            stored = desktop_fakes.read_settings(settings)
            check('"OkresE_Text"="%s"' % FIVE_MINUTES in stored and stored.count("\n\"") >= 13,
                  "the window's ten values were saved:\n" + stored)
        finally:
            desktop_fakes.stop(program)
            keys.close()
            server.shutdown()
    if desktop_fakes.FAILURES:
        sys.exit(1)
    print("refresh now, stale marks and the window's menu: all good")


if __name__ == "__main__":
    main()
