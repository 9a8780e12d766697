#!/bin/bash
# The module as a host runs it: the 32-bit DLL under Wine beside the native library of
# the same tree, both built as shipped (RelWithDebInfo) in build/host-win32 and
# build/host-linux, on the benchmark's files. Each round runs, file by file, one native
# and one Wine process of host_bench (bench/host_bench.cpp), pinned to the last CPU,
# alternating; the table gives the medians over the rounds of each process's median
# (decode and compose in the core as the build compiles it, and ConvertBufToBmp +
# DeleteObject through the loaded module), the DLL / native ratio per file and their
# geometric mean, then the fixed cost of one call on a 32 x 32 GIF with the system calls
# the filter makes timed alone, with the Wine server on the same CPU. Not part of the
# tests.
# Usage: bash bench/host_run.sh [ROUNDS (default 5)] [FILE NAMES...]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
rounds="${1:-5}"
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    names=(photo interlaced animation bilevel flat sprites noclear overlay ticker)
fi
jobs="${GIFIMPORT_JOBS:-6}"
native="$root/build/host-linux"
dll="$root/build/host-win32"
gifs="$native/gifs"
results="$native/host_results.txt"

# What scripts/test.sh installs (the cross compiler, Wine), and bench/run.sh's packages.
for tool in cmake ninja i686-w64-mingw32-g++-posix wine wineserver taskset; do
    command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/test.sh once" >&2; exit 1; }
done
for pkg in libbenchmark-dev libgif-dev libstb-dev; do
    dpkg -s "$pkg" >/dev/null 2>&1 || { echo "$pkg is missing: run bench/run.sh once" >&2; exit 1; }
done

configure() { # build folder, extra cmake arguments...
    local dir="$1"
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DGIFIMPORT_TESTS=OFF -DGIFIMPORT_BENCH=ON "$@" \
        >"$dir.configure.log"
}
mkdir -p "$native" "$dll"
configure "$native"
configure "$dll" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
cmake --build "$native" -j "$jobs" --target host_bench make_bench_gifs >/dev/null
cmake --build "$dll" -j "$jobs" --target host_bench >/dev/null
mkdir -p "$gifs"
"$native/bin/make_bench_gifs" "$gifs"

# A private, headless prefix as the tests use; the server is kept running between the
# processes. Paths for Wine are made here (Z: and the path) rather than by winepath:
# a Wine process that has just ended slows the server's answers to the next one.
export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
fi
wineserver -p </dev/null >/dev/null 2>&1 || true # already running: kept
wineboot </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT
winpath() { echo "Z:${1//\//\\}"; }

echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
cpu=$(($(nproc) - 1))
: >"$results"
for ((round = 1; round <= rounds; round++)); do
    for name in "${names[@]}"; do
        file="$gifs/$name.gif"
        taskset -c "$cpu" "$native/bin/host_bench" files 3 "$file" | sed 's/^/native /' >>"$results"
        taskset -c "$cpu" wine "$dll/bin/host_bench.exe" files 3 "$(winpath "$file")" |
            tr -d '\r' | sed 's/^/dll /' >>"$results"
    done
done

echo
echo "| file | native core ms | DLL core ms | DLL / native | native ConvertBufToBmp ms | DLL ConvertBufToBmp ms | DLL / native |"
echo "|---|---:|---:|---:|---:|---:|---:|"
awk -v order="${names[*]}" '
    function median(list,    n, a, i, j, t) {
        n = split(list, a, " ")
        for (i = 1; i <= n; i++)
            for (j = i + 1; j <= n; j++)
                if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
        return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    {
        build = $1
        for (i = 3; i <= NF; i++) {
            split($i, kv, "=")
            field[kv[1]] = kv[2]
        }
        core[build, field["file"]] = core[build, field["file"]] " " field["core_ms"]
        conv[build, field["file"]] = conv[build, field["file"]] " " field["convert_ms"]
    }
    END {
        n = split(order, names, " ")
        logsum = 0
        for (i = 1; i <= n; i++) {
            f = names[i]
            nc = median(core["native", f]); dc = median(core["dll", f])
            nv = median(conv["native", f]); dv = median(conv["dll", f])
            printf "| %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f |\n", f, nc, dc, dc / nc, nv, dv, dv / nv
            logsum += log(dc / nc)
        }
        printf "\ngeometric mean of the core ratios: %.2f\n", exp(logsum / n)
    }' "$results"

# For the fixed cost the server runs on the benchmark's CPU too: every cursor, GDI and
# file call is a round trip to it, and on an otherwise idle virtual machine waking a
# server on another CPU costs several times the call (the cursor calls of one
# ConvertBufToBmp measured 450-600 us so, 70-80 us with the server beside the program).
# The files above are timed without it, since the core makes no such calls.
pin_server() { # CPU list
    local pid
    for pid in $(pgrep -x 'wineserver(64)?'); do
        if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
            taskset -pc "$1" "$pid" >/dev/null
        fi
    done
}
echo
icon="$gifs/icon.gif"
pin_server "$cpu"
native_calls="$(taskset -c "$cpu" "$native/bin/host_bench" calls 15 "$icon")"
dll_calls="$(taskset -c "$cpu" wine "$dll/bin/host_bench.exe" calls 15 "$(winpath "$icon")" | tr -d '\r')"
echo "fixed cost of one call on a 32 x 32 GIF (us, medians of 15 rounds):"
echo
echo "| build | ConvertBufToBmp | its system calls | its own work | ImportGR | its system calls | its own work | decode alone |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|"
for line in "native $native_calls" "DLL $dll_calls"; do
    echo "$line" | awk '{
        for (i = 3; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
        # ConvertBufToBmp: the wait cursor and the DIB section; ImportGR: the cursor, the
        # file, the DIB section and the metafile. Anything else counts as its own work.
        cs = v["cursor_us"] + v["dib_us"]
        is = v["cursor_us"] + v["dib_us"] + v["file_us"] + v["metafile_us"]
        printf "| %s | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f | %.1f |\n", $1, v["convert_us"], cs,
            v["convert_us"] - cs, v["import_us"], is, v["import_us"] - is, v["core_us"]
        printf "  (cursor %.1f, DIB section %.1f, file %.1f, metafile %.1f)\n", v["cursor_us"],
            v["dib_us"], v["file_us"], v["metafile_us"] > "/dev/stderr"
    }'
done
