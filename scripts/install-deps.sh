#!/usr/bin/env bash
# Installs the Debian packages that building and testing Tovrin need, asking
# apt only for those that are missing. Safe to run again and again.
# With --run, only what a user needs to build the program, run it and make
# its Debian package (the compiler, CMake, Ninja, Qt 6, OpenSSL); without it,
# everything the tests, the Windows build and the checks need as well.
set -euo pipefail

packages=(
    build-essential cmake ninja-build     # the build
    qt6-base-dev fonts-liberation2        # the window layer and the faces it stands in with
    libssl-dev                            # OpenSSL, the Linux port's TLS
    nlohmann-json3-dev                    # JSON, for the location service's answers (both ports)
    file                                  # the package's library dependencies (cpack, with dpkg-dev of build-essential)
)
if [ "${1:-}" != "--run" ]; then
    packages+=(
        libgtest-dev libgmock-dev         # the tests
        nginx-light curl time             # a real HTTP server for tests and the benchmarks, GNU time for their peak memory
        openssl                           # the TLS tests' certificates (tests/support/tls/make-certificates.sh)
        clang-14 libclang-rt-14-dev       # the fuzz targets and their sanitizer runtime
        desktop-file-utils appstream lintian fakeroot   # the package's checks
        xvfb openbox x11-utils x11-xserver-utils dbus at-spi2-core python3-gi gir1.2-atspi-2.0    # the window under X and AT-SPI
        g++-mingw-w64-x86-64-posix mingw-w64-tools googletest wine wine64 icoutils   # the Windows build, its tests under Wine
        nsis zip librsvg2-bin             # the Windows release: installer, zip; the icon's sizes (desktop/make-icons.sh)
        gir1.2-glib-2.0 xclip             # a fake tray and notification service on D-Bus, the X clipboard
        iproute2                          # network changes made in a test's own network namespace
        tinyproxy                         # a real HTTP proxy for the proxy tests
    )
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    # Debian leaves sudo out when root was given a password at installation:
    # then root must install them, and this says how.
    if ! command -v sudo >/dev/null; then
        echo "Missing packages: ${missing[*]}" >&2
        echo "sudo is not installed. Install them as root, then run this again:" >&2
        echo "  su -c 'apt-get update && apt-get install -y ${missing[*]}'" >&2
        exit 1
    fi
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
