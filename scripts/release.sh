#!/bin/bash
# Builds the release from the tree this script sits in, in fresh build folders:
#   gifimport-VERSION-windows.zip         win32/ and win64/, each with its gifimport.dll,
#                                         its symbols gifimport.pdb, its import libraries
#                                         libgifimport.dll.a and gifimport.lib,
#                                         gifimport.def and pkgconfig/gifimport.pc;
#                                         gifimport.h, the CMake package in
#                                         lib/cmake/gifimport, INTEGRATING.txt, LICENSE,
#                                         SHA256SUMS
#   gifimport-VERSION-linux-ARCH.tar.gz   what `cmake --install` puts under a prefix
#                                         (INTEGRATING.txt in share/doc/gifimport, the
#                                         CMake package and gifimport.pc in lib/), and
#                                         SHA256SUMS of it
# into build/release, or into the folder given. Both archives are byte for byte the same
# from any checkout of the same sources: fixed file times (SOURCE_DATE_EPOCH, or
# 1980-01-01), modes, owners and order. The version is the project's (CMakeLists.txt).
# With --check first, it then builds the release again from two copies of the tree as it
# would be committed, in folders of other names, and fails unless the DLLs, their PDBs,
# the Linux binaries and both archives are the same bytes, name none of those folders,
# and each DLL is the one its Wine suite tested (build/win32, build/win64, when present).
# Every shipped DLL and Linux binary must carry the exploit mitigations that
# check_mitigations (tools/check_mitigations) looks for.
# Usage: bash scripts/release.sh [--check] [DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
check_copies=0
if [ "${1:-}" = --check ]; then
    check_copies=1
    shift
fi
out="${1:-$root/build/release}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
work="$root/build/release-work"
jobs="$(nproc 2>/dev/null || echo 2)"
epoch="${SOURCE_DATE_EPOCH:-315532800}"
export TZ=UTC LC_ALL=C

fail() {
    echo "release: $*" >&2
    exit 1
}

for tool in cmake ninja zip unzip readelf strings sha256sum od clang-19 i686-w64-mingw32-g++-posix \
    x86_64-w64-mingw32-g++-posix i686-w64-mingw32-nm x86_64-w64-mingw32-nm llvm-nm \
    llvm-readobj gcc pkg-config; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run 'bash scripts/test.sh' once as root"
done

# Fresh build folders every time: nothing of an earlier build can leak into the release.
rm -rf "$work"
mkdir -p "$work"
configure() { # build folder, extra cmake arguments...
    local dir="$1"
    shift
    cmake -S "$root" -B "$dir" -G Ninja -DGIFIMPORT_TESTS=OFF -DGIFIMPORT_WERROR=ON "$@" \
        >"$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; fail "cannot configure $dir"; }
}
configure "$work/win32" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake"
configure "$work/win64" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-x86_64.cmake"
# Linked with the run paths they are installed with: the install would otherwise write
# them over the build's, which name the build folder, in a string table of that length.
configure "$work/linux" -DCMAKE_BUILD_WITH_INSTALL_RPATH=ON
cmake --build "$work/win32" -j "$jobs" --target gifimport gifimport_import_libraries >/dev/null
cmake --build "$work/win64" -j "$jobs" --target gifimport gifimport_import_libraries >/dev/null
cmake --build "$work/linux" -j "$jobs" >/dev/null

version="$(sed -n -E 's/^#define GIFIMPORT_VERSION "(.*)"$/\1/p' \
    "$work/linux/generated/gifimport_version.h")"
[ -n "$version" ] || fail "no version in the generated gifimport_version.h"
# Each width's DLL and module definition: the 32-bit one links against the names with
# their argument bytes, the 64-bit one has none (its definition is made at configure
# time, see filter/CMakeLists.txt).
dll32="$work/win32/bin/gifimport.dll"
dll64="$work/win64/bin/gifimport.dll"
pdb32="$work/win32/bin/gifimport.pdb"
pdb64="$work/win64/bin/gifimport.pdb"
def32="$root/module/gifimport.def"
def64="$work/win64/filter/gifimport-x64.def"
[ -s "$def64" ] || fail "no 64-bit module definition at $def64"

# The import libraries of each width bind what a caller of the header's declarations
# asks for to the DLL's undecorated exports: on 32-bit the stdcall names with their
# argument bytes (_ImportGR@16), on 64-bit the plain names; both import ImportGR.
check_import_libraries() { # build folder, nm of its triple, symbol prefix, symbol suffix...
    local dir="$1" nm_tool="$2" prefix="$3" mingw_symbols msvc_symbols mingw_strings export
    shift 3
    mingw_symbols="$("$nm_tool" "$dir/bin/libgifimport.dll.a" 2>/dev/null)"
    msvc_symbols="$(llvm-nm "$dir/bin/gifimport.lib" 2>/dev/null)"
    mingw_strings="$(strings -a "$dir/bin/libgifimport.dll.a")"
    for export in "$@"; do
        grep -q -x -E "[0-9a-f]+ T $prefix$export" <<<"$mingw_symbols" ||
            fail "$dir/bin/libgifimport.dll.a has no $prefix$export"
        grep -q -x -E "[0-9a-f]+ T $prefix$export" <<<"$msvc_symbols" ||
            fail "$dir/bin/gifimport.lib has no $prefix$export"
        grep -q -x -F "${export%@*}" <<<"$mingw_strings" ||
            fail "$dir/bin/libgifimport.dll.a does not import ${export%@*} by its plain name"
    done
    [ "$(llvm-readobj "$dir/bin/gifimport.lib" | grep -c -E 'Name type: (undecorate|name)$')" = 5 ] ||
        fail "$dir/bin/gifimport.lib does not import the five exports by their plain names"
}
check_import_libraries "$work/win32" i686-w64-mingw32-nm _ GetFilterInfo@16 GetFilterPref@16 \
    ImportGR@16 GetImageInfo@16 ConvertBufToBmp@12
check_import_libraries "$work/win64" x86_64-w64-mingw32-nm "" GetFilterInfo GetFilterPref \
    ImportGR GetImageInfo ConvertBufToBmp

# The integration notes are plain text that stands alone: no Markdown, no line over 78
# characters, nothing that points outside the archive they are in.
check_notes() { # file
    local long
    long="$(awk 'length > 78 {print FNR}' "$1" | head -3)"
    [ -z "$long" ] || fail "$(basename "$1"): lines over 78 characters: $long"
    if grep -n -E '```|^\|.*\|$|README|CONTRIBUTING|docs/|tests/' "$1"; then
        fail "$(basename "$1") has Markdown or points outside its archive"
    fi
}
check_notes "$root/docs/integrating-windows.txt"
check_notes "$root/docs/integrating-linux.txt"

# No path of the machine that built them may be in the DLLs (8-bit or UTF-16 strings).
for dll in "$dll32" "$dll64"; do
    dll_strings="$(strings -a "$dll"; strings -a -el "$dll")"
    paths="$(grep -F "$root" <<<"$dll_strings" || grep -E '/(tmp|home|root|work|build|usr)/' \
        <<<"$dll_strings" || true)"
    [ -z "$paths" ] || fail "build paths in $dll: $paths"
done
# The PDBs name the sources by their place in the tree (and system headers by theirs),
# never by the folder of the checkout.
for pdb in "$pdb32" "$pdb64"; do
    [ -s "$pdb" ] || fail "no PDB at $pdb"
    pdb_strings="$(strings -a "$pdb"; strings -a -el "$pdb")"
    paths="$(grep -F "$root" <<<"$pdb_strings" || grep -E '/(tmp|home|root|work)/' \
        <<<"$pdb_strings" || true)"
    [ -z "$paths" ] || fail "build paths in $pdb: $paths"
done

stage="$work/stage"
fix_times_and_modes() { # folder: every file 644 (programs 755), one time for all
    find "$1" -type d -exec chmod 755 {} +
    find "$1" -type f -exec chmod go-w,a+r {} +
    find "$1" -exec touch -h -d "@$epoch" {} +
}

# The Windows archive: the one header, the notes and the licence at the top, each width's
# DLL, import libraries and module definition in a folder of its own.
win_name="gifimport-$version-windows"
win_dir="$stage/$win_name"
mkdir -p "$win_dir/win32" "$win_dir/win64"
cp "$root/include/gifimport.h" "$root/LICENSE" "$win_dir/"
cp "$dll32" "$win_dir/win32/gifimport.dll"
cp "$pdb32" "$win_dir/win32/gifimport.pdb"
cp "$def32" "$win_dir/win32/gifimport.def"
cp "$dll64" "$win_dir/win64/gifimport.dll"
cp "$pdb64" "$win_dir/win64/gifimport.pdb"
cp "$def64" "$win_dir/win64/gifimport.def"
for width in win32 win64; do
    cp "$work/$width/bin/libgifimport.dll.a" "$work/$width/bin/gifimport.lib" "$win_dir/$width/"
    mkdir -p "$win_dir/$width/pkgconfig"
    cp "$work/$width/package/gifimport.pc" "$win_dir/$width/pkgconfig/"
done
# The CMake package, which picks the width of the program that finds it: the same files
# from either build.
mkdir -p "$win_dir/lib/cmake/gifimport"
for file in gifimport-config.cmake gifimport-config-version.cmake; do
    cmp -s "$work/win32/package/$file" "$work/win64/package/$file" ||
        fail "the two Windows builds made different $file"
    cp "$work/win32/package/$file" "$win_dir/lib/cmake/gifimport/"
done
# The notes with CR LF line ends, as every Windows editor reads them.
sed 's/$/\r/' "$root/docs/integrating-windows.txt" >"$win_dir/INTEGRATING.txt"
(cd "$win_dir" && find . -type f ! -name SHA256SUMS -printf '%P\n' | sort | xargs sha256sum \
    >SHA256SUMS)
find "$win_dir" -type f -exec chmod 644 {} +
fix_times_and_modes "$win_dir"
zip_file="$out/$win_name.zip"
rm -f "$zip_file"
(cd "$stage" && find "$win_name" -type f | sort | zip -X -D -q -9 "$zip_file" -@)

# The Linux archive: the install tree, stripped, with run paths relative to each file.
linux_name="gifimport-$version-linux-$(uname -m)"
linux_dir="$stage/$linux_name"
cmake --install "$work/linux" --prefix "$linux_dir" --strip >/dev/null
[ -s "$linux_dir/share/doc/gifimport/INTEGRATING.txt" ] || fail "the install has no INTEGRATING.txt"
for elf in "$linux_dir"/bin/* "$linux_dir"/lib/*; do
    readelf -h "$elf" >/dev/null 2>&1 || continue
    runpath="$(readelf -d "$elf" | sed -n -E 's/.*\((RUNPATH|RPATH)\).*\[(.*)\]$/\2/p')"
    for entry in ${runpath//:/ }; do
        # shellcheck disable=SC2016 # the run path's own token, not a shell variable
        case "$entry" in
            '$ORIGIN' | '$ORIGIN/'*) ;;
            *) fail "$(basename "$elf") has run path entry '$entry'" ;;
        esac
    done
done
(cd "$linux_dir" && find . -type f ! -name SHA256SUMS -printf '%P\n' | sort | xargs sha256sum \
    >SHA256SUMS)
fix_times_and_modes "$linux_dir"
tar_file="$out/$linux_name.tar.gz"
tar --sort=name --mtime="@$epoch" --owner=0 --group=0 --numeric-owner --format=gnu \
    -C "$stage" -cf - "$linux_name" | gzip -n -9 >"$tar_file"

# Both archives unpacked elsewhere: the sums hold, and the host tool imports the sample
# beside it with the module and platform layer it brings (nothing from the build folders).
check="$work/check"
mkdir -p "$check/unpacked" "$check/out"
unzip -q "$zip_file" -d "$check/unpacked"
(cd "$check/unpacked/$win_name" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS do not hold"
# Each folder holds the DLL of its width (the COFF header's machine field).
pe_machine() { # file
    local offset
    offset=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    od -An -tx2 -j$((offset + 4)) -N2 "$1" | tr -d ' '
}
[ "$(pe_machine "$check/unpacked/$win_name/win32/gifimport.dll")" = 014c ] ||
    fail "win32/gifimport.dll is not a 32-bit (i386) module"
[ "$(pe_machine "$check/unpacked/$win_name/win64/gifimport.dll")" = 8664 ] ||
    fail "win64/gifimport.dll is not a 64-bit (AMD64) module"
# The shipped import libraries as an integrator links them: the C host, compiled as C89
# against the unpacked header, linked against each width's libgifimport.dll.a (mingw's
# ld) and gifimport.lib (clang and lld), runs under Wine beside the unpacked DLL. Only
# where a Wine prefix is given (scripts/test.sh gives its own); otherwise said and skipped.
if [ -n "${WINEPREFIX:-}" ] && command -v wine >/dev/null && command -v clang >/dev/null; then
    for width in win32 win64; do
        triple=i686-w64-mingw32
        [ "$width" = win64 ] && triple=x86_64-w64-mingw32
        from="$check/unpacked/$win_name"
        dir="$check/implicit-$width"
        mkdir -p "$dir"
        cp "$from/$width/gifimport.dll" "$root/tests/data/sample.gif" "$dir/"
        libgcc_dir="$(dirname "$("$triple-gcc-posix" -print-libgcc-file-name)")"
        "$triple-gcc-posix" -std=c89 -pedantic-errors -Wall -Wextra -Werror -I "$from" \
            "$root/tests/integration/c_host.c" "$from/$width/libgifimport.dll.a" -lgdi32 \
            -static -o "$dir/c_host_mingw.exe" ||
            fail "the C host does not link against $width/libgifimport.dll.a"
        clang --target="$triple" -fuse-ld=lld -std=c89 -pedantic-errors -Wall -Wextra -Werror \
            -I "$from" "$root/tests/integration/c_host.c" -L"$libgcc_dir" \
            "$from/$width/gifimport.lib" -lgdi32 -o "$dir/c_host_lld.exe" ||
            fail "the C host does not link against $width/gifimport.lib"
        for host in c_host_mingw.exe c_host_lld.exe; do
            (cd "$dir" && bash "$root/cmake/wine_run.sh" "./$host" sample.gif "no such file.gif" \
                >"$dir/$host.log" 2>&1) ||
                { cat "$dir/$host.log"; fail "$width/$host linked implicitly fails under Wine"; }
        done
    done
else
    echo "release: no Wine prefix given (WINEPREFIX): the import libraries are not run" >&2
fi
tar -xzf "$tar_file" -C "$check/unpacked"
(cd "$check/unpacked/$linux_name" && sha256sum --quiet -c SHA256SUMS) ||
    fail "the tarball's SHA256SUMS do not hold"
# The exploit mitigations of what ships, read from the unpacked files: both DLLs (each
# with its PDB beside it) and every ELF file of the tarball.
shipped=("$check/unpacked/$win_name/win32/gifimport.dll" "$check/unpacked/$win_name/win64/gifimport.dll")
while IFS= read -r -d '' file; do
    if readelf -h "$file" >/dev/null 2>&1; then shipped+=("$file"); fi
done < <(find "$check/unpacked/$linux_name" -type f -print0 | sort -z)
"$work/linux/bin/check_mitigations" "${shipped[@]}" >"$check/mitigations.log" 2>&1 ||
    { cat "$check/mitigations.log"; fail "a shipped binary lacks an exploit mitigation"; }
sed "s|$check/unpacked/||" "$check/mitigations.log"
# A C89 host compiled against the unpacked header and linked by name with the unpacked
# libraries imports the sample beside gifhost.
bash "$root/tests/integration/c89_host_test.sh" "$root" "$check/c89_host" \
    --prefix "$check/unpacked/$linux_name" >"$check/c89_host.log" 2>&1 ||
    { cat "$check/c89_host.log"; fail "a C89 host cannot use the unpacked tarball"; }
# Host projects found the filter through its CMake package and its pkg-config files, in
# both unpacked archives (the Windows ones under Wine, where a prefix is given).
bash "$root/tests/integration/package_consumers_test.sh" "$root" "$check/consumers" \
    "$check/unpacked/$linux_name" "$check/unpacked/$win_name" >"$check/consumers.log" 2>&1 ||
    { cat "$check/consumers.log"; fail "a host project cannot use the unpacked archives' packages"; }
grep -E '^(refused|.*pkg-config --cflags)' "$check/consumers.log" || true
(cd "$check" && env -u LD_LIBRARY_PATH "$check/unpacked/$linux_name/bin/gifhost" import \
    -o "$check/out" >"$check/gifhost.log" 2>&1) ||
    { cat "$check/gifhost.log"; fail "the unpacked gifhost cannot import its sample"; }
[ -s "$check/out/sample.wmf" ] || fail "the unpacked gifhost wrote no metafile"

echo "gifimport $version"
(cd "$out" && sha256sum "$win_name.zip" "$linux_name.tar.gz")
echo "win32/gifimport.dll $(sha256sum "$dll32" | cut -d' ' -f1)"
echo "win64/gifimport.dll $(sha256sum "$dll64" | cut -d' ' -f1)"
echo "in $out"
[ "$check_copies" = 1 ] || exit 0

# The same release from two copies of the tree as it would be committed (a clone of HEAD
# with the working changes laid over it), in folders of other names.
copy_tree() { # destination folder
    local dest="$1" file
    git -c safe.directory="$root" clone -q "$root" "$dest" || return 1
    git -c safe.directory="$root" -C "$root" ls-files -z -d | (cd "$dest" && xargs -0 -r rm -f --)
    git -c safe.directory="$root" -C "$root" ls-files -z -c -o --exclude-standard |
        while IFS= read -r -d '' file; do
            if [ -e "$file" ]; then printf '%s\0' "$file"; fi
        done | tar -C "$root" --null -T - -cf - | tar -C "$dest" -xf -
}
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
copies=("$tmp/alpha-folder/tree-one" "$tmp/beta-folder-longer/tree-number-two")
problems=()
for copy in "${copies[@]}"; do
    mkdir -p "$(dirname "$copy")"
    if ! copy_tree "$copy" || ! bash "$copy/scripts/release.sh" >"$copy.log" 2>&1; then
        cat "$copy.log" 2>/dev/null || true
        fail "the release cannot be built from a copy of the tree in $copy"
    fi
    # No name of the copy's folders in any binary of the release.
    binaries=("$copy/build/release-work/win32/bin/gifimport.dll"
        "$copy/build/release-work/win64/bin/gifimport.dll"
        "$copy/build/release-work/win32/bin/gifimport.pdb"
        "$copy/build/release-work/win64/bin/gifimport.pdb")
    while IFS= read -r -d '' file; do
        if readelf -h "$file" >/dev/null 2>&1; then binaries+=("$file"); fi
    done < <(find "$copy/build/release-work/stage/$linux_name" -type f -print0)
    for binary in "${binaries[@]}"; do
        for name in "$tmp" "$(basename "$copy")" "$(basename "$(dirname "$copy")")"; do
            if strings -a "$binary" | grep -q -F "$name"; then
                problems+=("${binary#"$copy/"} built in $copy holds '$name'")
            fi
        done
    done
done
first="${copies[0]}" second="${copies[1]}"
for width in 32 64; do
    built="build/release-work/win$width/bin/gifimport.dll"
    cmp "$first/$built" "$second/$built" || problems+=("the two $width-bit DLLs differ")
    cmp "$first/${built%.dll}.pdb" "$second/${built%.dll}.pdb" ||
        problems+=("the two $width-bit PDBs differ")
    if [ -f "$root/build/win$width/bin/gifimport.dll" ]; then
        cmp "$first/$built" "$root/build/win$width/bin/gifimport.dll" ||
            problems+=("the $width-bit release DLL is not the one the win$width suite tested")
    fi
    sha256sum "$first/$built" "$second/$built" | sed "s|$tmp/||"
done
# The Linux binaries one by one, so that a difference is named.
while IFS= read -r -d '' file; do
    relative="${file#"$first/"}"
    cmp -s "$file" "$second/$relative" || problems+=("the two copies' $relative differ")
done < <(find "$first/build/release-work/stage/$linux_name" -type f -print0)
for archive in "$win_name.zip" "$linux_name.tar.gz"; do
    cmp "$first/build/release/$archive" "$second/build/release/$archive" ||
        problems+=("the two copies' $archive differ")
    cmp "$first/build/release/$archive" "$out/$archive" ||
        problems+=("the $archive of a copy differs from the one of this tree")
done
if [ ${#problems[@]} -ne 0 ]; then
    printf '%s\n' "${problems[@]}" >&2
    fail "the release is not the same bytes from every copy of the tree"
fi
echo "DLLs, PDBs, Linux binaries and both archives identical from copies in other folders"
