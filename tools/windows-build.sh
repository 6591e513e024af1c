#!/usr/bin/env bash
# Cross-builds the whole tree for Windows (x86_64, MinGW-w64 with POSIX threads) against the Qt
# for MinGW in ../shared/qt-mingw, unpacked into the build folder:
#   tools/windows-build.sh NATIVE_BUILD [WINDOWS_BUILD]
# NATIVE_BUILD is a finished Linux build of this tree (its flag generator draws the flags).
# Where ../shared holds no Qt for MinGW, it is built from Debian's source with the recipe in
# tools/qt-mingw (about an hour on 2 cores).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
native=$(cd "${1:?usage: windows-build.sh NATIVE_BUILD [WINDOWS_BUILD]}" && pwd)
out=${2:-$here/build-win}
mkdir -p "$out"
out=$(cd "$out" && pwd)
shared=${VELMARIX_QT_MINGW:-$here/../shared/qt-mingw}
qt=$out/qt/qt-6.4.2-mingw64

if [ ! -f "$qt/lib/cmake/Qt6/Qt6Config.cmake" ]; then
    mkdir -p "$out/qt"
    if [ -f "$shared/qt-6.4.2-mingw64.tar.xz" ]; then
        tar -xJf "$shared/qt-6.4.2-mingw64.tar.xz" -C "$out/qt"
    else
        # The recipe that made ../shared's copy (tools/qt-mingw), from Debian's own source.
        echo "No Qt for MinGW in $shared: building it from Debian's source (about an hour)." >&2
        recipe=$out/qt-recipe
        mkdir -p "$recipe"
        cp -r "$here/tools/qt-mingw/." "$recipe/"
        TOP=$recipe QTSRC=$recipe/source bash "$recipe/build-qt-mingw.sh" \
            deps source unpack configure build install pugixml
        mv "$recipe/install" "$qt"
    fi
fi

toolchain=$here/cmake/mingw64-posix.cmake
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$here" -B "$out" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_MINGW_PREFIX="$qt" \
      -DVELMARIX_HOST_MAKE_FLAGS="$native/tools/velmarix_make_flags" \
      -DVELMARIX_HOST_MAKE_ICONS="$native/tools/velmarix_make_icons" \
      -DVELMARIX_BUILD_BENCHMARKS=OFF -DVELMARIX_BUILD_TOOLS=OFF
cmake --build "$out" -j"${JOBS:-2}"
echo "Windows build in $out: ${SECONDS} s"
