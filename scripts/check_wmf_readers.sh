#!/bin/bash
# Checks that the .wmf files the host tool writes give exactly the converted pixels in
# readers nobody here wrote: ImageMagick (its WMF reader is libwmf), libwmf's
# wmf2svg --inline, and, on Win32, Wine's own PlayMetaFile after SetMetaFileBitsEx
# (gifhost.exe play). A reader that is not installed is skipped and said so.
#
# usage: bash scripts/check_wmf_readers.sh [FILE.gif ...]   (default: the sample)
# Readers: apt-get install imagemagick libmagickcore-6.q16-6-extra libwmf-bin gsfonts
# (libwmf loads a font before drawing anything, even a picture without text).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$root/build/wmf-readers"
gifs=("$@")
[ ${#gifs[@]} -eq 0 ] && gifs=("$root/tests/data/sample.gif")

host="$root/build/linux/bin/gifhost"
if [ ! -x "$host" ]; then
    bash "$root/scripts/run.sh" --help >/dev/null || exit 2
fi
# Debian's ImageMagick under its own name: another 'convert' may come first on PATH.
magick=""
for candidate in /usr/bin/convert-im6.q16 /usr/bin/convert; do
    if [ -x "$candidate" ] && "$candidate" -version 2>/dev/null | grep -q ImageMagick; then
        magick="$candidate"
        break
    fi
done
wine_host="$root/build/win32/bin/gifhost.exe"

rm -rf "$out" && mkdir -p "$out"
failures=0 checks=0
pass() { checks=$((checks + 1)); echo "  same pixels: $1"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "  DIFFERENT: $1"; }
skip() { echo "  skipped: $1"; }

# Pixels of any image ImageMagick reads, as a plain 8-bit RGB PPM.
to_ppm() { "$magick" "$@" -background white -alpha remove -alpha off -depth 8 -type TrueColor ppm:-; }

for gif in "${gifs[@]}"; do
    name="$(basename "${gif%.*}")"
    echo "$gif"
    if ! "$host" import "$gif" -o "$out/wmf" >/dev/null || ! "$host" convert --bmp "$gif" -o "$out/source" >/dev/null; then
        fail "the filter refused $gif"
        continue
    fi
    wmf="$out/wmf/$name.wmf"
    source_bmp="$out/source/$name.bmp"

    if [ -n "$magick" ]; then
        if cmp -s <(to_ppm -density 96 "$wmf") <(to_ppm "$source_bmp"); then
            pass "ImageMagick"
        else
            fail "ImageMagick ($magick -density 96 $wmf)"
        fi
    else
        skip "ImageMagick (apt-get install imagemagick libmagickcore-6.q16-6-extra)"
    fi

    if command -v wmf2svg >/dev/null && [ -n "$magick" ]; then
        svg="$out/$name.svg"
        wmf2svg --inline -o "$svg" "$wmf" 2>/dev/null
        embedded="$out/$name.embedded.png"
        tr -d '\n\r\t ' <"$svg" | sed -n 's/.*data:image\/png;base64,\([^"]*\)".*/\1/p' | base64 -d >"$embedded" 2>/dev/null
        if [ -s "$embedded" ] && cmp -s <(to_ppm "$embedded") <(to_ppm "$source_bmp"); then
            pass "libwmf wmf2svg --inline"
        else
            fail "libwmf wmf2svg --inline ($svg)"
        fi
    else
        skip "libwmf wmf2svg (apt-get install libwmf-bin gsfonts; ImageMagick compares its PNG)"
    fi

    if [ -f "$wine_host" ] && command -v wine >/dev/null; then
        export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}" WINEDEBUG=-all
        if wine "$wine_host" play --bmp "$wmf" -o "$out/wine" </dev/null >/dev/null 2>&1 &&
            cmp -s "$out/wine/$name.wmf.bmp" "$source_bmp"; then
            pass "Wine PlayMetaFile"
        else
            fail "Wine PlayMetaFile ($wine_host play $wmf)"
        fi
    else
        skip "Wine PlayMetaFile (build the Win32 target first: bash scripts/test.sh)"
    fi
done
echo "$checks checks, $failures different"
[ $failures -eq 0 ]
