# Sourced by the scripts that run the Windows build under Wine:
#   . wine-env.sh WINDOWS_BUILD PREFIX_DIR
# Sets $wine, $winbin (the Windows programs) and a Wine of the tests' own (prefix, no debug
# chatter, the Qt and MinGW DLLs on WINEPATH); `win` runs a Windows program with a time limit.
# Exits 77 (CTest's skip) with the reason where the Windows build or Wine is missing.
windows_build=$(realpath -m "$1")
mkdir -p "$2"
WINEPREFIX=$(realpath "$2")
export WINEPREFIX
winbin="$windows_build/bin"
if [ ! -x "$winbin/velmarix-cli.exe" ] && [ ! -f "$winbin/velmarix-cli.exe" ]; then
    echo "SKIPPED: no Windows build in $windows_build (tools/windows-build.sh makes it)"
    exit 77
fi
wine=""
for candidate in wine /usr/lib/wine/wine64 wine64; do
    if command -v "$candidate" >/dev/null 2>&1; then wine=$(command -v "$candidate"); break; fi
done
if [ -z "$wine" ]; then
    echo "SKIPPED: Wine is not installed (Debian's wine and wine64)"
    exit 77
fi
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Wine hands Windows programs no QT_* variables; these reach Qt as QT_*.
export WINEQT_FORCE_STDERR_LOGGING=1
export WINEQT_QPA_FONTDIR=Z:/usr/share/fonts/truetype/dejavu
export WINEPATH="Z:${winbin//\//\\}"

win() {
    timeout "${WINE_TIME_LIMIT:-180}" "$wine" "$@"
}

# A Unix path as the Windows programs take it (Wine's Z: is the Unix root).
winpath() {
    local path
    path=$(realpath -m "$1")
    printf 'Z:%s' "${path//\//\\}"
}
