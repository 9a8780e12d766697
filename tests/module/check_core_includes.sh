#!/bin/bash
# Checks that the decoding core includes nothing but its own headers (as gif/NAME.h) and
# the standard library: nothing of the layers above it.
# Usage: check_core_includes.sh GIF_FOLDER
set -euo pipefail
folder="$1"
bad=""
while IFS= read -r line; do
    header=$(sed -E 's/.*#\s*include\s*"([^"]+)".*/\1/' <<<"${line#*:*:}")
    case "$header" in
    gif/*/* | gif/*..*) bad+="$line"$'\n' ;;
    gif/*) [ -f "$folder/${header#gif/}" ] || bad+="$line (no such core header)"$'\n' ;;
    *) bad+="$line"$'\n' ;;
    esac
done < <(grep -nE '^\s*#\s*include\s*"' "$folder"/*.h "$folder"/*.cpp)
if [ -n "$bad" ]; then
    echo "includes that reach out of the core:"
    printf '%s' "$bad"
    exit 1
fi
echo "the core includes only its own headers"
