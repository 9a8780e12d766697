#!/bin/bash
# Hosts built against the unpacked release as integrators build them: the consumer
# project (tests/integration/consumer) through find_package(gifimport), and the C host
# through pkg-config on a plain compiler line, each run on the sample. A table of version
# requests (tests/integration/package_versions) is answered by the 0.x rule; requests
# that the release does not satisfy (a later version, another platform) must fail to
# configure, saying why. Where Wine is given (WINEPREFIX), the same for each mingw-w64 width
# against the Windows archive, run under Wine beside the DLL that the package found.
# Arguments: the source root, a work folder, the unpacked Linux tree, the unpacked
# Windows archive's folder.
set -euo pipefail
root="$1"
work="$2"
linux="$3"
windows="$4"
consumer="$root/tests/integration/consumer"
host="$root/tests/integration/c_host.c"

fail() {
    echo "package consumers: $*" >&2
    exit 1
}

rm -rf "$work"
mkdir -p "$work"
# The package files name no folder of the machine that built the release.
if grep -r -l -F "$root" "$linux/lib/cmake" "$linux/lib/pkgconfig" "$windows/lib/cmake" \
    "$windows/win32/pkgconfig" "$windows/win64/pkgconfig"; then
    fail "package files name the source folder"
fi

configure() { # build folder, cmake arguments...
    local dir="$1"
    shift
    cmake -S "$consumer" -B "$dir" -G Ninja "$@" >"$dir.configure.log" 2>&1
}
mingw_args() { # triple
    echo "-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$1-gcc-posix -DCMAKE_EXE_LINKER_FLAGS=-static"
}
have_wine=0
if [ -n "${WINEPREFIX:-}" ] && command -v wine >/dev/null; then have_wine=1; fi

# find_package against the Linux tree, which CMake gives the program as its run path.
configure "$work/cmake-linux" -DCMAKE_PREFIX_PATH="$linux" ||
    { cat "$work/cmake-linux.configure.log"; fail "the consumer does not configure against the Linux tree"; }
cmake --build "$work/cmake-linux" >"$work/cmake-linux.build.log" ||
    { cat "$work/cmake-linux.build.log"; fail "the consumer does not build against the Linux tree"; }
env -u LD_LIBRARY_PATH "$work/cmake-linux/c_host" "$linux/bin/sample.gif" "$work/no such file.gif"

# The version rule, request by request, on the Linux tree; the Windows archive's version
# file is the same.
cmake -S "$root/tests/integration/package_versions" -B "$work/versions" -G Ninja \
    -DGIFIMPORT_PREFIX="$linux" >"$work/versions.log" 2>&1 ||
    { cat "$work/versions.log"; fail "the package answers version requests wrongly"; }
grep -E 'asked for' "$work/versions.log" | sed 's/^-- //'
cmp "$linux/lib/cmake/gifimport/gifimport-config-version.cmake" \
    "$windows/lib/cmake/gifimport/gifimport-config-version.cmake" ||
    fail "the two archives' version files differ"

# pkg-config alone (none of the system's .pc files), the run path the integrator's.
flags="$(PKG_CONFIG_LIBDIR="$linux/lib/pkgconfig" pkg-config --cflags --libs gifimport)" ||
    fail "pkg-config does not find gifimport in the Linux tree"
echo "pkg-config --cflags --libs gifimport: $flags"
# shellcheck disable=SC2086 # pkg-config's flags are words
gcc -std=c89 -pedantic -Werror -Wall -Wextra "$host" $flags -Wl,-rpath,"$linux/lib" \
    -o "$work/c_host_pkg_config" || fail "the C host does not build with pkg-config's flags"
env -u LD_LIBRARY_PATH "$work/c_host_pkg_config" "$linux/bin/sample.gif" "$work/no such file.gif"

# What the release does not hold: find_package must fail, and say why.
refused() { # what, the words the failure must hold, cmake arguments...
    local what="$1" words="$2" dir
    shift 2
    dir="$work/refused-${what// /-}"
    if configure "$dir" "$@"; then
        fail "find_package took $what"
    fi
    tr -s ' \n' ' ' <"$dir.configure.log" | grep -q -F "$words" ||
        { cat "$dir.configure.log"; fail "the refusal of $what does not say '$words'"; }
    echo "refused as it should: $what"
}
refused "a later minor version" 'compatible with requested version "0.2"' \
    -DCMAKE_PREFIX_PATH="$linux" -DGIFIMPORT_WANTED=0.2
# shellcheck disable=SC2046 # the compiler arguments are words
refused "a later major version" 'compatible with requested version "1.0"' \
    -DCMAKE_PREFIX_PATH="$windows" -DGIFIMPORT_WANTED=1.0 $(mingw_args x86_64-w64-mingw32)
refused "the Windows archive for a Linux program" "this is gifimport's Windows archive" \
    -DCMAKE_PREFIX_PATH="$windows"
# shellcheck disable=SC2046 # the compiler arguments are words
refused "the Linux tree for a Windows program" "this is gifimport's Linux" \
    -DCMAKE_PREFIX_PATH="$linux" $(mingw_args i686-w64-mingw32)

[ "$have_wine" = 1 ] || {
    echo "package consumers: no Wine prefix given (WINEPREFIX): the Windows consumers are not run" >&2
    exit 0
}
# Each width through find_package (the archive's folder, or its lib/cmake), the DLL the
# package names copied beside the program; and through that width's pkg-config file.
for width in win32 win64; do
    triple=i686-w64-mingw32 prefix="$windows"
    [ "$width" = win64 ] && triple=x86_64-w64-mingw32 prefix="$windows/lib/cmake"
    dir="$work/cmake-$width"
    # shellcheck disable=SC2046 # the compiler arguments are words
    configure "$dir" -DCMAKE_PREFIX_PATH="$prefix" $(mingw_args $triple) ||
        { cat "$dir.configure.log"; fail "the consumer does not configure for $width"; }
    cmake --build "$dir" >"$dir.build.log" ||
        { cat "$dir.build.log"; fail "the consumer does not build for $width"; }
    cmp "$dir/gifimport.dll" "$windows/$width/gifimport.dll" ||
        fail "the package gave the $width consumer another DLL than $width/gifimport.dll"
    cp "$linux/bin/sample.gif" "$dir/"
    (cd "$dir" && bash "$root/cmake/wine_run.sh" ./c_host.exe sample.gif "no such file.gif")

    flags="$(PKG_CONFIG_LIBDIR="$windows/$width/pkgconfig" pkg-config --cflags --libs gifimport)"
    echo "$width pkg-config --cflags --libs gifimport: $flags"
    dir="$work/pkg-config-$width"
    mkdir -p "$dir"
    # shellcheck disable=SC2086 # pkg-config's flags are words
    "$triple-gcc-posix" -std=c89 -pedantic-errors -Wall -Wextra -Werror "$host" $flags -lgdi32 \
        -static -o "$dir/c_host.exe" -Wl,--trace >"$dir/link.log" ||
        { cat "$dir/link.log"; fail "the C host does not build with $width's pkg-config flags"; }
    # The mingw import library, also in a -static link, where ld prefers a .lib to a .dll.a.
    grep -q "/libgifimport.dll.a$" "$dir/link.log" ||
        { cat "$dir/link.log"; fail "$width's pkg-config flags do not link libgifimport.dll.a"; }
    cp "$windows/$width/gifimport.dll" "$linux/bin/sample.gif" "$dir/"
    (cd "$dir" && bash "$root/cmake/wine_run.sh" ./c_host.exe sample.gif "no such file.gif")
done
