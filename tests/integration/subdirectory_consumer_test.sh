#!/bin/bash
# The consumer project with the filter's sources added as its subdirectory (through
# FetchContent), as a host that builds the filter itself does: it links
# gifimport::gifimport, and the C host runs on the sample (a Windows one under Wine,
# beside the DLL that target names).
# Arguments: the source root, a work folder, and for a Windows build its toolchain file.
set -euo pipefail
root="$1"
work="$2"
toolchain="${3:-}"

rm -rf "$work"
mkdir -p "$work"
args=(-DGIFIMPORT_SOURCE_DIR="$root")
[ -z "$toolchain" ] || args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
cmake -S "$root/tests/integration/consumer" -B "$work" -G Ninja "${args[@]}" >"$work/configure.log" ||
    { cat "$work/configure.log"; exit 1; }
cmake --build "$work"
cp "$root/tests/data/sample.gif" "$work/"
cd "$work"
if [ -z "$toolchain" ]; then
    env -u LD_LIBRARY_PATH ./c_host sample.gif "no such file.gif"
else
    cmp gifimport.dll bin/gifimport.dll
    bash "$root/cmake/wine_run.sh" ./c_host.exe sample.gif "no such file.gif"
fi
