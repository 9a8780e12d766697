#!/bin/bash
# Checks that the .wmf files the host tool writes give exactly the converted pixels in
# readers nobody here wrote: ImageMagick (its WMF reader is libwmf), libwmf's
# wmf2svg --inline, and Wine's own PlayMetaFile after SetMetaFileBitsEx (gifhost.exe
# play) in each Windows build there is, 32- and 64-bit, whose DLL must also write the
# same metafile bytes and convert to the same bitmap (the Linux build's, which the giflib
# cross-check holds to giflib). A reader that is not installed is skipped and said so.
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
wine_widths=()
for width in 32 64; do
    if [ -f "$root/build/win$width/bin/gifhost.exe" ] && command -v wine >/dev/null; then
        wine_widths+=("$width")
    fi
done

rm -rf "$out" && mkdir -p "$out"
failures=0 checks=0
pass() { checks=$((checks + 1)); echo "  same pixels: $1"; }
same() { checks=$((checks + 1)); echo "  same bytes: $1"; }
fail() { checks=$((checks + 1)); failures=$((failures + 1)); echo "  DIFFERENT: $1"; }
skip() { echo "  skipped: $1"; }

# Pixels of any image ImageMagick reads, as a plain 8-bit RGB PPM.
to_ppm() { "$magick" "$@" -background white -alpha remove -alpha off -depth 8 -type TrueColor ppm:-; }

# The Linux build's metafiles first, then each Windows host tool in three runs of its own
# (a Wine process costs more than the work): it imports and converts every GIF, and plays
# back the Linux build's metafiles.
for gif in "${gifs[@]}"; do
    "$host" import "$gif" -o "$out/wmf" >/dev/null 2>&1
done
for width in "${wine_widths[@]}"; do
    export WINEPREFIX="${WINEPREFIX:-$root/build/wineprefix}" WINEDEBUG=-all
    wine_host="$root/build/win$width/bin/gifhost.exe"
    mkdir -p "$out/win$width"
    wine "$wine_host" import -o "$out/win$width/wmf" "${gifs[@]}" </dev/null >/dev/null 2>&1
    wine "$wine_host" convert --bmp -o "$out/win$width/convert" "${gifs[@]}" </dev/null >/dev/null 2>&1
    wine "$wine_host" play --bmp -o "$out/win$width/play" "$out"/wmf/*.wmf </dev/null >/dev/null 2>&1
done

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

    for width in "${wine_widths[@]}"; do
        if cmp -s "$out/win$width/play/$name.wmf.bmp" "$source_bmp"; then
            pass "Wine PlayMetaFile, $width-bit"
        else
            fail "Wine PlayMetaFile, $width-bit (build/win$width/bin/gifhost.exe play $wmf)"
        fi
        if cmp -s "$out/win$width/wmf/$name.wmf" "$wmf"; then
            same "the $width-bit DLL's metafile and the Linux build's"
        else
            fail "the $width-bit DLL's metafile differs ($out/win$width/wmf/$name.wmf)"
        fi
        if cmp -s "$out/win$width/convert/$name.bmp" "$source_bmp"; then
            same "the $width-bit DLL's converted bitmap and the Linux build's"
        else
            fail "the $width-bit DLL's converted bitmap differs ($out/win$width/convert/$name.bmp)"
        fi
    done
    if [ ${#wine_widths[@]} -eq 0 ]; then
        skip "Wine PlayMetaFile (build the Windows targets first: bash scripts/test.sh)"
    fi
done
echo "$checks checks, $failures different"
[ $failures -eq 0 ]
