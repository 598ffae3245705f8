#!/bin/sh
# Installs every Debian package the builds, tests, benchmarks and the demo need.
# Idempotent: it does nothing when everything is already there.
set -eu

NATIVE_PKGS="cmake ninja-build make g++ clang libclang-rt-14-dev googletest libgtest-dev libbenchmark-dev zip unzip"
WIN_PKGS="g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine32:i386 wine64 xvfb xauth x11-apps imagemagick"
LOCALE_PKGS="locales fonts-ipafont-gothic fonts-ipafont-mincho fonts-wine"

missing=""
for p in $NATIVE_PKGS $WIN_PKGS $LOCALE_PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
        missing="$missing $p"
    fi
done

# Japanese for the program's own runs; US English for the tests that prove
# it reads the same where the system's code page is not 932.
LOCALES="ja_JP en_US"
have_locale() {
    for l in $LOCALES; do
        locale -a 2>/dev/null | grep -qi "^$l\.utf-\?8\$" || return 1
    done
}

if [ -z "$missing" ] && have_locale; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

if [ -n "$missing" ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
    fi
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
fi

if ! have_locale; then
    for l in $LOCALES; do
        if ! grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen 2>/dev/null; then
            echo "$l.UTF-8 UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
        fi
    done
    $SUDO locale-gen
fi
