#!/bin/bash
# A C89 host against the installed Linux release: compiled with `-std=c89 -pedantic
# -Werror` against the installed header, linked with the installed libraries by name
# (-lgifimport -lwin32emu), and run on the sample installed beside gifhost.
# Arguments: the source root, a work folder, then either `--build DIR` (installs that
# build into the work folder first) or `--prefix DIR` (an installed or unpacked tree).
set -euo pipefail
root="$1"
work="$2"
mode="$3"
where="$4"
cc="${CC:-gcc}"

rm -rf "$work"
mkdir -p "$work"
case "$mode" in
    --build)
        prefix="$work/prefix"
        cmake --install "$where" --prefix "$prefix" >"$work/install.log"
        ;;
    --prefix) prefix="$(cd "$where" && pwd)" ;;
    *)
        echo "usage: c89_host_test.sh ROOT WORK --build DIR | --prefix DIR"
        exit 2
        ;;
esac

"$cc" -std=c89 -pedantic -Werror -Wall -Wextra -I "$prefix/include" \
    "$root/tests/integration/c_host.c" -o "$work/c_host" \
    -L "$prefix/lib" -lgifimport -lwin32emu -Wl,-rpath,"$prefix/lib"
# The host needs nothing of the build tree: only the run path into the installed tree.
env -u LD_LIBRARY_PATH "$work/c_host" "$prefix/bin/sample.gif" "$work/no such file.gif"
