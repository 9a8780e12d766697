#!/bin/bash
# Builds the decoding benchmark in Release (build/bench), writes its GIF files, runs it
# and prints a table of MB/s per file and decoder, then the instructions per pixel of our
# decoder under callgrind for the photo and the flat file. Not part of the tests.
# Usage: bash bench/run.sh [Google Benchmark options, e.g. --benchmark_filter=photo]
# GIFIMPORT_BENCH_BUILD names another build folder than build/bench.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GIFIMPORT_BENCH_BUILD:-$root/build/bench}"
gifs="$build/gifs"

packages=(cmake ninja-build g++ libbenchmark-dev libgif-dev libstb-dev valgrind)
missing=()
for pkg in "${packages[@]}"; do
    dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
done
if [ ${#missing[@]} -ne 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages, and not root: install ${missing[*]}" >&2
        exit 1
    fi
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

mkdir -p "$build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGIFIMPORT_BENCH=ON \
    -DGIFIMPORT_TESTS=OFF >"$build/configure.log"
cmake --build "$build" --target gif_bench decode_once make_bench_gifs
mkdir -p "$gifs"
"$build/bin/make_bench_gifs" "$gifs"

echo
echo "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')," \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
echo

# Five runs of at least a second each, on one CPU: on a shared or virtual machine, moving
# between CPUs made single runs vary by half. The runs of all cases are interleaved in a
# random order, so that a stretch of load from elsewhere does not fall on one decoder's
# runs only.
cpu=$(($(nproc) - 1))
taskset -c "$cpu" "$build/bin/gif_bench" "$gifs" --benchmark_min_time=1 \
    --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/results.csv" --benchmark_out_format=csv "$@"

# The medians of the five runs, in MB/s (10^6 bytes a second) of decoded frame pixels
# at 3 bytes each.
echo
echo "| file | gifimport MB/s | giflib MB/s | stb_image MB/s | gifimport / giflib |"
echo "|---|---:|---:|---:|---:|"
awk -F, '
    /^"[^"]*_median"/ {
        name = $1
        gsub(/"/, "", name)
        sub(/_median$/, "", name)
        split(name, part, "/")
        seen[part[1]] = 1
        rate[part[1], part[2]] = $6 / 1e6
    }
    END {
        count = split("photo interlaced animation bilevel flat sprites noclear overlay ticker", order, " ")
        for (i = 1; i <= count; i++) {
            f = order[i]
            if (!(f in seen))
                continue
            ratio = rate[f, "giflib"] > 0 ? sprintf("%.2f", rate[f, "gifimport"] / rate[f, "giflib"]) : "-"
            stb = (f, "stb") in rate ? sprintf("%.0f", rate[f, "stb"]) : "refused"
            printf "| %s | %.0f | %.0f | %s | %s |\n", f, rate[f, "gifimport"], rate[f, "giflib"], stb, ratio
        }
    }' "$build/results.csv"

# Instructions of our parse, decode and compose only (the toggle leaves out reading
# the file), per decoded frame pixel, split by the core's source file that holds each
# function: the decoders (lzw_*, frame_decoding, interlace) and the drawing
# (compositor, hidden_frames, frame_colours, *word_rows); the rest (parsing, the
# benchmark's own code, the C library) is other.
echo
echo "| file | instructions | per pixel | LZW decoding | drawing on the canvas | other |"
echo "|---|---:|---:|---:|---:|---:|"
for name in photo flat; do
    out="$build/callgrind.$name.out"
    pixels="$(valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
        --toggle-collect='GifimportComposeOnce*' "$build/bin/decode_once" "$gifs/$name.gif" \
        2>"$build/callgrind.$name.log" | sed -n 's/^frame pixels \([0-9]*\).*/\1/p')"
    callgrind_annotate --threshold=100 "$out" | awk -v name="$name" -v pixels="$pixels" '
        /PROGRAM TOTALS/ { gsub(/,/, "", $1); total = $1 }
        /^ *[0-9,]+ \(.*\) +[^ ]*:/ {
            ir = $1
            gsub(/,/, "", ir)
            if ($0 ~ /[ \/]gif\/(lzw_decoder|lzw_fast_decoder|frame_decoding|interlace)\.(cpp|h):/)
                decode += ir
            else if ($0 ~ /[ \/]gif\/(compositor|hidden_frames|frame_colours|word_rows|shuffled_word_rows)\.(cpp|h):/)
                draw += ir
        }
        END {
            printf "| %s | %d | %.1f | %.1f | %.1f | %.1f |\n", name, total, total / pixels,
                decode / pixels, draw / pixels, (total - decode - draw) / pixels
        }'
done
