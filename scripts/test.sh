#!/bin/bash
# Sets up a fresh Debian machine (as root) and builds and tests everything: the
# formatting of every tracked C and C++ file, the native Linux build, the same tree built
# with clang, the native build under AddressSanitizer and UndefinedBehaviorSanitizer, the
# many-thread test under ThreadSanitizer, the 32-bit and the 64-bit Windows DLL
# cross-built with mingw-w64 and tested under Wine, the release built reproducibly, and a
# short run of every fuzz target. Re-running it on a machine that has everything skips the installs.
# Exits non-zero when any step or any test fails.
# No -e: every step runs whatever the ones before it gave, and the failures are listed
# together at the end.
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
jobs="$(nproc 2>/dev/null || echo 2)"

packages=(cmake ninja-build g++ clang libclang-rt-14-dev clang-format llvm lld googletest
          clang-19 lld-19 llvm-19
          libgif-dev libpng-dev libbenchmark-dev gifsicle git zip unzip pkgconf
          binutils g++-mingw-w64-i686 mingw-w64-i686-dev wine wine32:i386
          g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine64
          imagemagick libmagickcore-6.q16-6-extra libwmf-bin gsfonts)

step() { printf '\n==> %s\n' "$*"; }

install_packages() {
    local missing=()
    for pkg in "${packages[@]}"; do
        dpkg -s "$pkg" >/dev/null 2>&1 || missing+=("$pkg")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        step "all packages present"
        return 0
    fi
    step "installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages and not root: run as root, or install them: ${missing[*]}"
        return 1
    fi
    dpkg --add-architecture i386 &&
        apt-get update -q &&
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Every build is a preset of CMakePresets.json, in build/PRESET: its configure, build
# and test presets hold the settings, which this script does not restate.
failures=()
configure_and_build() { # name for messages, preset
    local name="$1" preset="$2"
    step "$name: configure and build (preset $preset)"
    if ! cmake --preset "$preset" >"build/$preset.configure.log" 2>&1; then
        cat "build/$preset.configure.log"
        failures+=("$name (configure)")
        return 1
    fi
    if ! cmake --build --preset "$preset" -j "$jobs"; then
        failures+=("$name (build)")
        return 1
    fi
}
run_suite() { # name for messages, preset
    local name="$1" preset="$2"
    configure_and_build "$name" "$preset" || return
    step "$name: tests"
    if ! ctest --preset "$preset" -j "$jobs"; then
        failures+=("$name (tests)")
    fi
}

# Every tracked C and C++ file must be as clang-format leaves it (.clang-format at the
# root); the files that are not are named, with what would change.
format_check() {
    step "format: clang-format on every tracked C and C++ file"
    local files=() file
    while IFS= read -r -d '' file; do
        if [ -f "$file" ]; then files+=("$file"); fi
    done < <(git -c safe.directory="$root" ls-files -z -- '*.c' '*.cpp' '*.h')
    if [ ${#files[@]} -eq 0 ]; then
        echo "no tracked C or C++ file found: is this a git checkout?"
        failures+=("format")
        return
    fi
    if ! clang-format --dry-run -Werror "${files[@]}"; then
        failures+=("format")
        return
    fi
    echo "${#files[@]} files formatted"
}

# The native tree built with clang, warnings as errors: clang warns where g++ does not
# (its -Wconversion includes -Wsign-conversion). Its tests are the native suite's, so
# they are not run again.
clang_build() {
    step "clang: configure and build (preset clang)"
    if ! cmake --preset clang >build/clang.configure.log 2>&1; then
        cat build/clang.configure.log
        failures+=("clang (configure)")
        return
    fi
    if ! cmake --build --preset clang -j "$jobs" >build/clang.log 2>&1; then
        grep -E "error:|FAILED:" build/clang.log | head -40
        failures+=("clang (build)")
        return
    fi
    echo "built with $(clang --version | head -1)"
}

# Wine's first process starts services that inherit its output pipes; preparing a
# persistent server with them on /dev/null keeps CTest from waiting on them. With wine64
# installed the prefix is a 64-bit one, which runs the programs of both widths; a
# 32-bit-only prefix left from before is made anew.
prepare_wine() {
    export WINEPREFIX="$root/build/wineprefix" WINEDEBUG=-all
    mkdir -p "$root/build"
    if grep -q '^#arch=win32' "$WINEPREFIX/system.reg" 2>/dev/null; then
        rm -rf "$WINEPREFIX"
    fi
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wineboot -i </dev/null >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
    wineserver -p </dev/null >/dev/null 2>&1
    wineboot </dev/null >/dev/null 2>&1
}

# A short run of every fuzz target (clang with libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) from its seeds and tests/data/regress, and the targets'
# replays under the sanitizers: any crash, sanitizer report, leak or timeout fails it.
# The long campaign runs outside CI (README, Fuzzing).
fuzz_smoke() {
    configure_and_build "fuzz smoke" fuzz || return
    step "fuzz smoke: every target on its seeds and the regression inputs"
    if ! ctest --preset fuzz -j "$jobs" >build/fuzz.log 2>&1; then
        grep -E "fuzz rule broken|ERROR:|SUMMARY|runtime error|Failed|Timeout" build/fuzz.log | head -40
        failures+=("fuzz smoke (runs)")
    fi
    grep -E "tests passed|tests failed" build/fuzz.log
}

# ThreadSanitizer over the many-thread test alone: the module, the platform layer and
# that test program built with -fsanitize=thread; a data race or a wrong result fails it.
# (The preset builds the module and that program, and tests Concurrency.* alone.)
thread_sanitizer() {
    run_suite "linux-threads" tsan
}

# The release archives (scripts/release.sh), and with --check the same bytes from two
# copies of the tree in folders of other names, the DLLs those the Wine suites tested.
release_checks() {
    step "release: scripts/release.sh --check"
    if ! bash scripts/release.sh --check build/release >build/release.log 2>&1; then
        cat build/release.log
        failures+=("release")
        return
    fi
    tail -8 build/release.log
}

install_packages || { echo "set-up failed"; exit 1; }
mkdir -p build

format_check
run_suite "linux" linux
clang_build
run_suite "linux-sanitizers" asan
thread_sanitizer
step "win32 and win64: preparing Wine"
prepare_wine
# Wine's own crashes as a process exits, and its rare failures to start a program at
# all, are told apart and retried by the runner that the toolchain files give CTest
# (cmake/wine_run.sh); nothing else is run twice.
run_suite "win32" win32
run_suite "win64" win64

# Each Windows host tool loads only the DLL of its own width and says why it refuses the
# other one (exit 2).
width_checks() {
    step "windows: each width's gifhost given the other width's DLL"
    local width other out status
    for width in 32 64; do
        other=$((96 - width))
        out=$(bash cmake/wine_run.sh "build/win$width/bin/gifhost.exe" --module \
            "$root/build/win$other/bin/gifimport.dll" tests/data/sample.gif 2>&1 </dev/null |
            tr -d '\r')
        status=$? # pipefail: gifhost's status unless tr fails
        echo "$width-bit gifhost, exit $status: $out"
        if [ "$status" != 2 ] ||
            ! grep -q "it is a $other-bit module and this program is $width-bit" <<<"$out"; then
            failures+=("win$width (the other width's DLL)")
        fi
    done
}
width_checks

# Outside readers of our metafiles: ImageMagick, libwmf and Wine's own playback must give
# exactly the converted pixels, on the sample and on the giflib cross-check's GIF set, and
# both DLLs must write the Linux build's metafile bytes and convert to its bitmaps.
step "metafiles read back by ImageMagick, libwmf and Wine"
if ! bash scripts/check_wmf_readers.sh tests/data/sample.gif build/linux/tests/oracle/gifs/*.gif \
    >build/wmf-readers.log 2>&1; then
    grep -E "DIFFERENT|checks" build/wmf-readers.log
    failures+=("metafile readers")
else
    tail -1 build/wmf-readers.log
fi

release_checks

fuzz_smoke

echo
if [ ${#failures[@]} -ne 0 ]; then
    echo "FAILED: ${failures[*]}"
    exit 1
fi
echo "all builds and tests passed"
