#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, only when missing.
set -euo pipefail

packages=(
    build-essential cmake pkg-config
    qt6-base-dev libgl-dev
    libpugixml-dev
    libcurl4-openssl-dev
    tftpd-hpa tftp-hpa curl
    # The report's tests read its PDF's text.
    poppler-utils
    libwrap0 libpcre2-8-0
    libbenchmark-dev
    fonts-dejavu-core
    xvfb xauth imagemagick
    lintian appstream bash-completion libcap2-bin
    clang libclang-rt-14-dev clang-format
    g++-mingw-w64-x86-64 wine64
    # The Windows build (tools/windows-build.sh) and its tests under Wine, and its installer.
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix ninja-build qt6-base-dev-tools
    wine fonts-wine nsis unzip
    # Qt's own words (Yes, No, Cancel) in the shipped languages.
    qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    echo "Installing: ${missing[*]}"
    # tftpd-hpa is here for the tests only, which start their own server on loopback: its
    # system service must not start (nor fail the installation where it cannot). Debian's way
    # is a policy-rc.d that denies, present only while installing.
    if [ ! -e /usr/sbin/policy-rc.d ]; then
        printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
        $sudo chmod 755 /usr/sbin/policy-rc.d
        trap '$sudo rm -f /usr/sbin/policy-rc.d' EXIT
    fi
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
