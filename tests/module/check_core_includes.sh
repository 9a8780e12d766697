#!/bin/bash
# Checks that the decoding core includes nothing but the headers beside it and the
# standard library: no path with a folder in it, so nothing of the layers above.
# Usage: check_core_includes.sh GIF_FOLDER
set -euo pipefail
folder="$1"
bad=$(grep -nE '^\s*#\s*include\s*"[^"]*[/\\][^"]*"' "$folder"/*.h "$folder"/*.cpp || true)
missing=""
for header in $(grep -hoE '^\s*#\s*include\s*"[^"]+"' "$folder"/*.h "$folder"/*.cpp | sed -E 's/.*"(.*)"/\1/' | sort -u); do
    [ -f "$folder/$header" ] || missing+="$header "
done
if [ -n "$bad" ] || [ -n "$missing" ]; then
    [ -n "$bad" ] && echo "includes that reach out of the core:" && echo "$bad"
    [ -n "$missing" ] && echo "included but not in the core's folder: $missing"
    exit 1
fi
echo "the core includes only its own headers"
