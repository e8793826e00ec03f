#!/usr/bin/env bash
# Checks Tovrin as a Linux desktop receives it: builds a Release tree, installs
# it into a scratch folder, validates the menu entries and the AppStream
# metadata, builds the Debian package, runs lintian on it, installs it into a
# scratch dpkg root and removes it again, and checks that the menu entry's
# StartupWMClass is the class the window really gets (under Xvfb).
# Run by scripts/test.sh; needs the packages scripts/install-deps.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."

# TOVRIN_PACKAGE_BUILD names a Release tree without tests that is already
# configured (scripts/test.sh passes its own); otherwise build-package is
# configured here.
build=${TOVRIN_PACKAGE_BUILD:-build-package}
scratch=$(mktemp -d /tmp/tovrin-package-XXXXXX)
cleanup() {
    rm -rf "$scratch" || true
}
trap cleanup EXIT

fail() {
    echo "check-package: $*" >&2
    exit 1
}

# The build a distribution would make; the warnings are checked by the other builds.
if [ -z "${TOVRIN_PACKAGE_BUILD:-}" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=OFF \
        -DTOVRIN_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target tovrin tovrin_desktop_files
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
app_id=$(cache_value TOVRIN_APP_ID)
[ -n "$version" ] && [ -n "$app_id" ] || fail "no version or application id in $build/CMakeCache.txt"

# Where a desktop looks for each piece, relative to the installation's root.
expected=(
    usr/bin/tovrin
    "usr/share/applications/$app_id.desktop"
    "usr/share/metainfo/$app_id.metainfo.xml"
    usr/share/icons/hicolor/scalable/apps/tovrin.svg
    usr/share/man/man1/tovrin.1.gz
    usr/share/tovrin/autostart/tovrin.desktop
    usr/share/doc/tovrin/copyright
    usr/share/doc/tovrin/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/tovrin.png")
done
check_layout() {  # root
    for file in "${expected[@]}"; do
        [ -f "$1/$file" ] || fail "$file is missing under $1"
    done
    local entry="$1/usr/share/applications/$app_id.desktop"
    grep -qx 'Name=Tovrin' "$entry" || fail "the menu entry is not named Tovrin"
    grep -qx 'Categories=Network;Utility;' "$entry" || fail "the menu entry's categories"
    grep -qx 'Exec=tovrin' "$entry" || fail "the menu entry does not start tovrin"
    grep -qx 'Icon=tovrin' "$entry" || fail "the menu entry's icon is not the installed one"
    for size in 16 22 24 32 48 64 128 256; do
        file "$1/usr/share/icons/hicolor/${size}x${size}/apps/tovrin.png" | grep -q ", $size x $size," ||
            fail "the ${size}x${size} icon has another size"
    done
    # The version line comes first; the copyright and the licence follow it.
    [ "$("$1/usr/bin/tovrin" --version | head -n 1)" = "tovrin $version" ] || fail "the installed program's --version"
    zcat "$1/usr/share/man/man1/tovrin.1.gz" | grep -q 'ServiceHost' || fail "the manual page does not name ServiceHost"
}

echo "== cmake --install"
DESTDIR="$scratch/install" cmake --install "$build" --prefix /usr >/dev/null
check_layout "$scratch/install"

echo "== desktop-file-validate, appstreamcli validate"
desktop-file-validate "$scratch/install/usr/share/applications/$app_id.desktop"
desktop-file-validate "$scratch/install/usr/share/tovrin/autostart/tovrin.desktop"
appstreamcli validate --no-net "$scratch/install/usr/share/metainfo/$app_id.metainfo.xml"

echo "== cpack"
rm -f "$build"/tovrin_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb="$build/tovrin_${version}_amd64.deb"
[ -f "$deb" ] || fail "cpack made no $deb"
depends=$(dpkg-deb --field "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libqt6core6 qt6-qpa-plugins libssl3; do
    grep -q "\b$package\b" <<<"$depends" || fail "the package does not depend on $package: $depends"
done
[ "$(dpkg-deb --field "$deb" Section)" = net ] || fail "the package's section"
grep -q '\bca-certificates\b' <<<"$(dpkg-deb --field "$deb" Recommends)" || fail "the package does not recommend ca-certificates"

echo "== lintian"
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$scratch/lintian.txt" 2>&1; then
    cat "$scratch/lintian.txt" >&2
    fail "lintian reports errors"
fi
grep -v 'running with root privileges' "$scratch/lintian.txt" || true

echo "== apt would install it"
apt-get install --simulate --quiet "./$deb" >/dev/null || fail "apt cannot resolve the package's dependencies"

echo "== dpkg into a scratch root, then removal"
root="$scratch/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has none of the dependencies, which dpkg reports at length.
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$scratch/dpkg.txt" 2>&1 ||
    { cat "$scratch/dpkg.txt" >&2; fail "dpkg cannot install the package"; }
check_layout "$root"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null --purge tovrin >/dev/null
left=$(cd "$root" && find . -path ./var -prune -o -type f -print)
[ -z "$left" ] || fail "removal left files behind: $left"

echo "== StartupWMClass is the window's class"
mkdir -p "$scratch/config/tovrin"
# A service nobody answers: the error box comes up, the main window exists hidden.
printf 'Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\tovrin]\r\n"ServiceHost"="127.0.0.1:9"\r\n' \
    >"$scratch/config/tovrin/registry.reg"
wanted=$(sed -n 's/^StartupWMClass=//p' "$scratch/install/usr/share/applications/$app_id.desktop")
# Runs on the private X server of tests/support/with-xvfb.sh (bare, as the
# class is the program's own): prints the classes of the program's windows.
window_classes() {
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM XDG_CONFIG_HOME="$scratch/config" \
        "$scratch/install/usr/bin/tovrin" >/dev/null 2>"$scratch/tovrin.stderr" &
    local program=$! classes=""
    # A generous deadline: on a loaded machine the first start can be slow.
    for _ in $(seq 1 300); do
        classes=$(xwininfo -root -tree | sed -n 's/.*: ("\([^"]*\)" "\([^"]*\)").*/\2/p' | sort -u)
        [ -n "$classes" ] && break
        kill -0 "$program" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$program" 2>/dev/null || echo "check-package: the program has ended; its stderr:" >&2
    # The program saves its settings into the scratch folder as it ends: it
    # is gone before the folder and the X server go.
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
    echo "$classes"
}
export -f window_classes
export scratch
classes=$(tests/support/with-xvfb.sh --no-window-manager -- bash -c window_classes) ||
    fail "no X server for the window's class (tests/support/with-xvfb.sh)"
if [ "$classes" != "$wanted" ]; then
    cat "$scratch/tovrin.stderr" >&2
    fail "the windows' class is '$classes', the menu entry says '$wanted'"
fi

echo "check-package: all good ($deb)"
