#!/bin/bash
# The decoding core as 32-bit code that callgrind and perf can see: bench/decode_once
# over the core, compiled natively with Debian's multilib g++ both as 64-bit and as
# 32-bit code with the DLL's flags (-m32 -msse2 -mfpmath=sse, -O2, no exceptions, no
# RTTI), into build/profile32. For each file: the instructions of one parse, decode and
# compose of each build and their ratio, and the 32-bit build's functions. Needs the
# benchmark's files (bash bench/host_run.sh or bench/run.sh writes them).
# Usage: bash bench/profile32.sh [GIF_DIR [NAMES...]]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
gifs="${1:-$root/build/host-linux/gifs}"
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    names=(photo interlaced animation bilevel flat sprites noclear overlay ticker)
fi
out="$root/build/profile32"
mkdir -p "$out"
sources=("$root"/gif/*.cpp "$root/bench/bench_memory.cpp" "$root/bench/decode_once.cpp"
    "$root/tests/support/gifimport_pipeline.cpp")
flags=(-O2 -g -DNDEBUG -std=c++17 -fno-exceptions -fno-rtti -I"$root")
g++ "${flags[@]}" "${sources[@]}" -o "$out/decode_once64"
g++ -m32 -msse2 -mfpmath=sse "${flags[@]}" "${sources[@]}" -o "$out/decode_once32"

echo "| file | 64-bit instructions | 32-bit instructions | 32 / 64 |"
echo "|---|---:|---:|---:|"
for name in "${names[@]}"; do
    for bits in 64 32; do
        valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.$name.$bits" \
            --collect-atstart=no --toggle-collect='GifimportComposeOnce*' \
            "$out/decode_once$bits" "$gifs/$name.gif" >/dev/null 2>"$out/callgrind.$name.$bits.log"
    done
    ir64="$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/callgrind.$name.64.log")"
    ir32="$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$out/callgrind.$name.32.log")"
    awk -v n="$name" -v a="$ir64" -v b="$ir32" 'BEGIN { printf "| %s | %d | %d | %.2f |\n", n, a, b, b / a }'
done
echo
echo "functions of the 32-bit build: callgrind_annotate $out/callgrind.NAME.32"
