#!/usr/bin/env bash
# Puts Debian's atftpd into BUILD_DIR/atftpd for the interoperability tests: a second TFTP
# server nobody here wrote. Its package conflicts with tftpd-hpa (installing it would remove
# that one and take over /usr/sbin/in.tftpd), so it is downloaded and unpacked, not installed;
# its libraries are installed as usual by install-deps.sh.
# Usage: tools/fetch-atftpd.sh BUILD_DIR
set -euo pipefail
build="$1"
target="$build/atftpd"
if [ -x "$target/usr/sbin/atftpd" ]; then
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# apt's download user may not write into a private temporary folder.
chmod 755 "$work"
(cd "$work" && apt-get download atftpd >/dev/null 2>&1) ||
    { apt-get update >/dev/null && (cd "$work" && apt-get download atftpd >/dev/null 2>&1); }
mkdir -p "$target"
dpkg -x "$work"/atftpd_*.deb "$target"
