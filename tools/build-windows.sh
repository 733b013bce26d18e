#!/usr/bin/env bash
# Cross-builds the plug-in for 64-bit Windows with MinGW-w64 and, unless told
# otherwise, runs its tests under Wine:
#   the unit tests, the real-time allocation test, and the host tests with the
#   Windows console host loading the Windows bundle; then compares it with the
#   Linux build (tools/check-platforms.sh).
#
#   bash tools/build-windows.sh [--no-tests]
#
# The bundle is written to build-windows/Ondel_artefacts/Release/VST3/.
# Debian has MinGW builds of zlib only: the other codec libraries are cross-built
# from Debian's source packages into build-windows/codecs (kept between runs).
# ONDEL_WINDOWS_BUILD_DIR and ONDEL_WINDOWS_JOBS override the folder and -j.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build="${ONDEL_WINDOWS_BUILD_DIR:-$root/build-windows}"
jobs="${ONDEL_WINDOWS_JOBS:-$(nproc)}"
run_tests=1
[ "${1:-}" = "--no-tests" ] && run_tests=0

toolchain="$root/cmake/MinGW-w64.cmake"
codecs="$build/codecs"
prefix="$codecs/prefix"
triple=x86_64-w64-mingw32

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

#------------------------------------------------------------------------------
# Packages: the Linux build's, the cross compilers, zlib, Wine, and what
# `apt-get source` needs.
bash tools/install-deps.sh

packages=(g++-mingw-w64-x86-64-posix mingw-w64 libz-mingw-w64-dev wine wine64 xvfb xauth dpkg-dev)
missing=()
for p in "${packages[@]}"; do
    dpkg -s "$p" > /dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Source packages come from the suites the machine already installs from.
has_deb_src() {
    grep -qsE '^[[:space:]]*deb-src[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list && return 0
    grep -qsE '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources
}

add_deb_src() {
    local added=0 f
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] && grep -qs 'debian' "$f" || continue
        sed -E 's/^Types:[[:space:]]*deb[[:space:]]*$/Types: deb-src/' "$f" \
            | $sudo tee "/etc/apt/sources.list.d/ondel-src-$(basename "$f")" > /dev/null
        added=1
    done
    if [ $added -eq 0 ] && [ -f /etc/apt/sources.list ]; then
        sed -nE 's/^[[:space:]]*deb[[:space:]]+(.*debian.*)$/deb-src \1/p' /etc/apt/sources.list \
            | $sudo tee /etc/apt/sources.list.d/ondel-src.list > /dev/null
    fi
}

#------------------------------------------------------------------------------
# The codec libraries, static, from Debian's sources (SIMD assembly off).
# Every cross build finds packages and .pc files only in the MinGW trees.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:/usr/$triple/lib/pkgconfig"
export PKG_CONFIG_PATH=""

launcher=()
if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cross_cmake() {
    local src=$1 name=$2
    shift 2
    cmake -S "$src" -B "$codecs/build/$name" -G Ninja -Wno-dev --no-warn-unused-cli \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DONDEL_MINGW_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTING=OFF "${launcher[@]}" "$@" > /dev/null
    cmake --build "$codecs/build/$name" --target install -j "$jobs" > /dev/null
    echo "  $name (${SECONDS}s)"
}

source_packages=(libogg libvorbis flac libpng1.6 libjpeg-turbo)

if [ ! -f "$prefix/.complete" ]; then
    echo "== Windows codecs from Debian's sources"
    if ! has_deb_src; then
        add_deb_src
        $sudo apt-get update
    fi
    rm -rf "$codecs"
    mkdir -p "$codecs/src"
    # The newest version whose files the mirror serves (a mirror may list a
    # security update before it holds it).
    for pkg in "${source_packages[@]}"; do
        fetched=0
        for version in $(apt-cache showsrc "$pkg" | sed -n 's/^Version: //p' | sort -Vru); do
            if (cd "$codecs/src" && apt-get source -qq "$pkg=$version" > "$codecs/src/$pkg.log" 2>&1); then
                fetched=1
                echo "  source $pkg $version"
                break
            fi
        done
        if [ $fetched -eq 0 ]; then
            cat "$codecs/src/$pkg.log" >&2
            echo "Could not fetch Debian's source package $pkg" >&2
            exit 1
        fi
    done

    src_of() { find "$codecs/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1; }

    cross_cmake "$(src_of libogg)" ogg -DINSTALL_DOCS=OFF
    cross_cmake "$(src_of libvorbis)" vorbis
    cross_cmake "$(src_of flac)" flac -DWITH_OGG=OFF -DWITH_ASM=OFF -DWITH_AVX=OFF \
        -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
        -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF
    cross_cmake "$(src_of libpng1.6)" png -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DPNG_HARDWARE_OPTIMIZATIONS=OFF
    cross_cmake "$(src_of libjpeg-turbo)" jpeg -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
        -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    # Installed by Debian's libjpeg62-turbo-dev too: the framework's loader uses it.
    cp "$(src_of libjpeg-turbo)/jpegint.h" "$prefix/include/"
    # The framework includes jpeglib.h inside a namespace of its own, after
    # windows.h, and needs `boolean` declared there: make jconfig.h's typedef
    # (the same type rpcndr.h declares) unconditional.
    sed -i -z 's/#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/' \
        "$prefix/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h"

    (cd "$codecs/src" && ls -d */) > "$prefix/.complete"
fi

#------------------------------------------------------------------------------
# The plug-in, the tests and the console host. The framework's Linux juceaide
# runs during the cross build; its CMake package is named explicitly because
# packages are otherwise searched in the MinGW trees only.
echo "== Windows build in $build (${SECONDS}s)"
cmake -S . -B "$build" -G Ninja -Wno-dev \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DONDEL_MINGW_PREFIX="$prefix" \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DCMAKE_BUILD_TYPE=Release -DONDEL_BUILD_BENCHMARKS=OFF "${launcher[@]}" > /dev/null

targets=(Ondel_VST3)
[ $run_tests -eq 1 ] && targets+=(OndelTests OndelRealtimeTests OndelRestartTests OndelHost)
cmake --build "$build" --target "${targets[@]}" -j "$jobs"

bundle="$build/Ondel_artefacts/Release/VST3/Quellmark Gondrel.vst3"
dll="$bundle/Contents/x86_64-win/Quellmark Gondrel.vst3"

# The DLL must load on a bare Windows: only system DLLs imported, and the three
# entry points a VST3 host looks for exported.
dump=$($triple-objdump -p "$dll")
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<< "$dump" | tr '[:upper:]' '[:lower:]' | sort -u)
system_dlls='^(kernel32|wsock32|user32|gdi32|advapi32|shell32|ole32|oleaut32|comdlg32|comctl32|imm32|winmm|wininet|ws2_32|version|shlwapi|uuid|dxgi|d2d1|dwrite|opengl32|msvcrt|rpcrt4|winspool.drv|crypt32|iphlpapi|netapi32|setupapi|dwmapi|uxtheme|usp10|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$|^winspool\.drv$'
if grep -vqE "$system_dlls" <<< "$imports"; then
    echo "The Windows plug-in imports DLLs that are not part of Windows:" >&2
    grep -vE "$system_dlls" <<< "$imports" >&2
    exit 1
fi
for entry in GetPluginFactory InitDll ExitDll; do
    if ! grep -qE "[[:space:]]$entry$" <<< "$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$dump")"; then
        echo "The Windows plug-in does not export $entry" >&2
        exit 1
    fi
done
echo "Windows bundle: $bundle (${SECONDS}s)"
echo "  imports only $(tr '\n' ' ' <<< "$imports")"

#------------------------------------------------------------------------------
# The tests under Wine, one at a time: each program waits for its Wine server
# to end (tools/wine-run.sh), so the GUI tests, under Xvfb, get a server with
# a display and the others one without.
[ $run_tests -eq 1 ] || exit 0

export WINEPREFIX="$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== Wine prefix in $WINEPREFIX"
    wineboot -i > /dev/null 2>&1
    wineserver -w
fi

echo "== Windows tests under Wine (${SECONDS}s)"
ctest --test-dir "$build" --output-on-failure

# The same parameters, states and sound as the Linux build (built there if needed).
ONDEL_WINDOWS_BUILD_DIR="$build" ONDEL_WINDOWS_JOBS="$jobs" bash tools/check-platforms.sh
echo "== Windows build and tests done (${SECONDS}s)"
