#!/bin/bash
# Builds the native filter and host tool if needed, then runs the host tool on the
# given GIF files (or on the project's sample when none is given).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if ! command -v cmake >/dev/null || ! command -v ninja >/dev/null; then
    echo "cmake and ninja are needed: run 'bash scripts/test.sh' once as root to set up" >&2
    exit 2
fi
if [ ! -f "$root/build/linux/build.ninja" ]; then
    cmake -S "$root" -B "$root/build/linux" -G Ninja >/dev/null
fi
cmake --build "$root/build/linux" --target gifhost >/dev/null
exec "$root/build/linux/bin/gifhost" "$@"
