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
          libgif-dev libpng-dev libbenchmark-dev gifsicle git zip unzip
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

failures=()
run_suite() { # name, build dir, configure arguments...
    local name="$1" dir="$2"
    shift 2
    step "$name: configure and build"
    if ! cmake -S . -B "$dir" -G Ninja -DGIFIMPORT_WERROR=ON "$@" >"$dir.configure.log" 2>&1; then
        cat "$dir.configure.log"
        failures+=("$name (configure)")
        return
    fi
    if ! cmake --build "$dir" -j "$jobs"; then
        failures+=("$name (build)")
        return
    fi
    step "$name: tests"
    if ! ctest --test-dir "$dir" -j "$jobs" --timeout 300 --output-on-failure; then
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
    local dir=build/clang
    step "clang: configure and build"
    if ! cmake -S . -B "$dir" -G Ninja -DGIFIMPORT_WERROR=ON -DCMAKE_C_COMPILER=clang \
        -DCMAKE_CXX_COMPILER=clang++ >"$dir.configure.log" 2>&1; then
        cat "$dir.configure.log"
        failures+=("clang (configure)")
        return
    fi
    if ! cmake --build "$dir" -j "$jobs" >"$dir.log" 2>&1; then
        grep -E "error:|FAILED:" "$dir.log" | head -40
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
    local dir=build/fuzz
    step "fuzz smoke: configure and build (clang)"
    if ! cmake -S . -B "$dir" -G Ninja -DGIFIMPORT_WERROR=ON -DGIFIMPORT_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >"$dir.configure.log" 2>&1; then
        cat "$dir.configure.log"
        failures+=("fuzz smoke (configure)")
        return
    fi
    if ! cmake --build "$dir" -j "$jobs" --target fuzz_all; then
        failures+=("fuzz smoke (build)")
        return
    fi
    step "fuzz smoke: every target on its seeds and the regression inputs"
    if ! ctest --test-dir "$dir" -L fuzz -j "$jobs" --output-on-failure >"$dir.log" 2>&1; then
        grep -E "fuzz rule broken|ERROR:|SUMMARY|runtime error|Failed|Timeout" "$dir.log" | head -40
        failures+=("fuzz smoke (runs)")
    fi
    grep -E "tests passed|tests failed" "$dir.log"
}

# ThreadSanitizer over the many-thread test alone: the module, the platform layer and
# that test program built with -fsanitize=thread; a data race or a wrong result fails it.
thread_sanitizer() {
    local dir=build/tsan flags=-fsanitize=thread
    step "linux-threads: configure and build (ThreadSanitizer)"
    if ! cmake -S . -B "$dir" -G Ninja -DGIFIMPORT_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
        -DCMAKE_SHARED_LINKER_FLAGS="$flags" >"$dir.configure.log" 2>&1; then
        cat "$dir.configure.log"
        failures+=("linux-threads (configure)")
        return
    fi
    if ! cmake --build "$dir" -j "$jobs" --target hostile_concurrency_tests gifimport; then
        failures+=("linux-threads (build)")
        return
    fi
    step "linux-threads: tests"
    if ! (cd "$dir/bin" && TSAN_OPTIONS="halt_on_error=1" ./hostile_concurrency_tests); then
        failures+=("linux-threads (tests)")
    fi
}

# The release archives (scripts/release.sh) built from this tree, then from two copies of
# the tree as it would be committed (a clone of HEAD with the working changes laid over
# it) in folders of other names: the DLLs of both widths and the zips must be byte for
# byte the same, hold no name of those folders, and each DLL must be the one its Wine
# suite tested.
copy_tree() { # destination folder
    local dest="$1" file
    git -c safe.directory="$root" clone -q "$root" "$dest" || return 1
    git -c safe.directory="$root" -C "$root" ls-files -z -d | (cd "$dest" && xargs -0 -r rm -f --)
    git -c safe.directory="$root" -C "$root" ls-files -z -c -o --exclude-standard |
        while IFS= read -r -d '' file; do
            if [ -e "$file" ]; then printf '%s\0' "$file"; fi
        done | tar -C "$root" --null -T - -cf - | tar -C "$dest" -xf -
}

release_checks() {
    step "release: scripts/release.sh"
    if ! bash scripts/release.sh build/release >build/release.log 2>&1; then
        cat build/release.log
        failures+=("release")
        return
    fi
    tail -5 build/release.log
    step "release: the same bytes from two copies of the tree in other folders"
    local tmp copies=() copy problems=()
    tmp="$(mktemp -d)"
    copies=("$tmp/alpha-folder/tree-one" "$tmp/beta-folder-longer/tree-number-two")
    for copy in "${copies[@]}"; do
        mkdir -p "$(dirname "$copy")"
        if ! copy_tree "$copy" || ! bash "$copy/scripts/release.sh" >"$copy.log" 2>&1; then
            cat "$copy.log" 2>/dev/null || true
            failures+=("release (copy of the tree in $copy)")
            rm -rf "$tmp"
            return
        fi
        local width dll
        for width in 32 64; do
            dll="$copy/build/release-work/win$width/bin/gifimport.dll"
            for name in "$tmp" "$(basename "$copy")" "$(basename "$(dirname "$copy")")"; do
                if strings -a "$dll" | grep -q -F "$name"; then
                    problems+=("the $width-bit DLL built in $copy holds '$name'")
                fi
            done
        done
    done
    local zip first second width built
    zip="$(cd build/release && ls gifimport-*-windows.zip)"
    first="${copies[0]}" second="${copies[1]}"
    for width in 32 64; do
        built="build/release-work/win$width/bin/gifimport.dll"
        cmp "$first/$built" "$second/$built" || problems+=("the two $width-bit DLLs differ")
        if [ -f "build/win$width/bin/gifimport.dll" ]; then
            cmp "$first/$built" "build/win$width/bin/gifimport.dll" ||
                problems+=("the $width-bit release DLL is not the one the win$width suite tested")
        fi
        sha256sum "$first/$built" "$second/$built" | sed "s|$tmp/||"
    done
    cmp "$first/build/release/$zip" "$second/build/release/$zip" || problems+=("the two zips differ")
    cmp "$first/build/release/$zip" "build/release/$zip" ||
        problems+=("the zip of a copy differs from the one of this tree")
    rm -rf "$tmp"
    if [ ${#problems[@]} -ne 0 ]; then
        printf '%s\n' "${problems[@]}"
        failures+=("release (reproducibility)")
    else
        echo "DLLs and zips identical"
    fi
}

install_packages || { echo "set-up failed"; exit 1; }
mkdir -p build

format_check
run_suite "linux" build/linux
clang_build
run_suite "linux-sanitizers" build/asan -DGIFIMPORT_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
thread_sanitizer
step "win32 and win64: preparing Wine"
prepare_wine
# Wine's own crashes as a process exits, and its rare failures to start a program at
# all, are told apart and retried by the runner that the toolchain files give CTest
# (cmake/wine_run.sh); nothing else is run twice.
run_suite "win32" build/win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
run_suite "win64" build/win64 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-x86_64.cmake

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
