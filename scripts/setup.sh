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

have_locale() { locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; }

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
    if ! grep -q '^ja_JP.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
        echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
    $SUDO locale-gen
fi
