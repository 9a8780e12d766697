#!/bin/bash
# Writes the GIF set of the giflib cross-check into OUTPUT_DIR: the seeds that our own
# GIF writer makes (SEED_WRITER), and each seed re-encoded by gifsicle in several ways,
# so that most LZW streams of the set come from an encoder that is not ours; some of
# those again with the leading clear code taken out of their frames (STRIPPER), as
# some encoders write them.
# Usage: make_oracle_gifs.sh OUTPUT_DIR SEED_WRITER STRIPPER
set -euo pipefail

if [ $# -ne 3 ]; then
    echo "usage: $0 OUTPUT_DIR SEED_WRITER STRIPPER" >&2
    exit 2
fi
out="$1"
seed_writer="$2"
stripper="$3"
if ! command -v gifsicle >/dev/null; then
    echo "gifsicle is not installed (Debian package gifsicle)" >&2
    exit 1
fi

rm -rf "$out"
mkdir -p "$out/seeds"
"$seed_writer" "$out/seeds"

# name:gifsicle options. Every variant re-encodes the image data; the options add
# interlacing, fewer colours (so smaller code sizes), other encoder heuristics,
# lossy strings and changed shapes.
still_variants=(
    "plain:"
    "interlace:--interlace"
    "colors16:--colors 16"
    "colors2:--colors 2 --dither"
    "careful:--careful"
    "lossy:--lossy=80"
    "rotate90:--rotate-90"
    "optimised:-O3"
)
# For animations -O3 cuts frames down to the changed rectangles and makes unchanged
# pixels transparent; -U undoes a seed's own sub-rectangles; -D sets every disposal.
anim_variants=(
    "plain:"
    "interlace:--interlace"
    "careful:--careful"
    "optimised:-O3"
    "optimised-careful:-O3 --careful"
    "colors16-optimised:--colors 16 -O3"
    "lossy-optimised:--lossy=60 -O3"
    "unoptimised:-U"
    "dispose-background:--disposal background"
    "dispose-previous:--disposal previous"
)

for seed in "$out"/seeds/*.gif; do
    base="$(basename "$seed" .gif)"
    cp "$seed" "$out/$base.gif"
    case "$base" in
    anim_*) variants=("${anim_variants[@]}") ;;
    *) variants=("${still_variants[@]}") ;;
    esac
    for variant in "${variants[@]}"; do
        name="${variant%%:*}"
        read -r -a options <<<"${variant#*:}"
        gifsicle --no-warnings "${options[@]}" "$seed" -o "$out/$base--$name.gif"
    done
    # Without leading clear codes: every frame of a still; every second frame of an
    # animation, so that frames with and without one follow each other.
    case "$base" in
    anim_*) step=2 strip_variants=(plain optimised dispose-previous) ;;
    *) step=1 strip_variants=(plain interlace colors2 lossy) ;;
    esac
    for name in "${strip_variants[@]}"; do
        "$stripper" "$step" "$out/$base--$name.gif" "$out/$base--$name-noclear.gif"
    done
done
rm -r "$out/seeds"
echo "$(ls "$out" | wc -l) GIFs in $out"
