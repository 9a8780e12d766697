#!/bin/bash
# Checks that the Linux filter module defines exactly the five filter exports.
set -euo pipefail
so="$1"
expected="ConvertBufToBmp GetFilterInfo GetFilterPref GetImageInfo ImportGR"
actual=$(nm -D --defined-only "$so" | awk '$2 ~ /^[TtWw]$/ {print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$expected" ]; then
    echo "exported functions: '$actual'"
    echo "expected:           '$expected'"
    exit 1
fi
echo "exports: $actual"
