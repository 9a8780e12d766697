#!/bin/bash
# Checks the DLL's export table (five names at ordinals 1, 2, 3, 6, 7, slots 4 and 5
# empty, nothing else), its import list (system DLLs only), its characteristics and its
# version resource. For the 32-bit and the 64-bit DLL alike.
set -euo pipefail
objdump="$1"
dll="$2"
dump=$("$objdump" -p "$dll")
fail=0

# objdump prints the name table as "[index] Name", where index is ordinal - base.
names=$(echo "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^\s+\[' \
        | sed -E 's/^\s+\[\s*([0-9]+)\]\s+(\S+).*/\1 \2/' | sort -k2)
base=$(echo "$dump" | sed -n -E 's/.*Ordinal Base ([0-9]+).*/\1/p' | head -1)
expected_names="7 ConvertBufToBmp
1 GetFilterInfo
2 GetFilterPref
6 GetImageInfo
3 ImportGR"
actual_names=$(echo "$names" | while read -r index name; do echo "$((index + base)) $name"; done)
if [ "$actual_names" != "$expected_names" ]; then
    echo "export names and ordinals:"; echo "$actual_names"
    echo "expected:"; echo "$expected_names"
    fail=1
fi

# The address table: slots for ordinals 1..7, with 4 and 5 empty (no RVA printed).
slots=$(echo "$dump" | sed -n '/Export Address Table/,/^$/p' | grep -E '\+base\[' \
        | sed -E 's/.*\+base\[\s*([0-9]+)\].*/\1/' | tr '\n' ' ' | sed 's/ $//')
if [ "$slots" != "1 2 3 6 7" ]; then
    echo "export address slots in use: '$slots', expected '1 2 3 6 7'"
    fail=1
fi

imports=$(echo "$dump" | sed -n -E 's/^\s*DLL Name: (.*)$/\1/p' | tr 'a-z' 'A-Z' | sort | tr '\n' ' ' \
          | sed 's/ $//')
case " $imports " in
    *" KERNEL32.DLL "*) ;;
    *) echo "KERNEL32 is not imported: '$imports'"; fail=1 ;;
esac
for dll_name in $imports; do
    case "$dll_name" in
        KERNEL32.DLL|GDI32.DLL|USER32.DLL|MSVCRT.DLL) ;;
        *) echo "forbidden import: $dll_name"; fail=1 ;;
    esac
done

# Loadable anywhere and with data that cannot run (DYNAMIC_BASE, NX_COMPAT), and a
# 64-bit module anywhere in a 64-bit address space too (HIGH_ENTROPY_VA, with an image
# base above 4 GiB); no link time in the COFF header, so that the bytes are reproducible.
characteristics=$(echo "$dump" | sed -n '/^DllCharacteristics/,/^SizeOfStackReserve/p')
wanted_flags="DYNAMIC_BASE NX_COMPAT"
if echo "$dump" | grep -qE '^Magic\s+020b'; then
    wanted_flags+=" HIGH_ENTROPY_VA"
    base=$(echo "$dump" | sed -n -E 's/^ImageBase\s+([0-9a-fA-F]+)$/\1/p')
    if [ $((16#$base)) -lt $((1 << 32)) ]; then
        echo "64-bit image base $base is below 4 GiB"
        fail=1
    fi
fi
# A 32-bit module based high, as GNU ld based it: at a linker's default of 0x10000000 a
# loader that keeps the base (Wine) splits the low address space that large bitmaps
# need.
if echo "$dump" | grep -qE '^Magic\s+010b'; then
    base=$(echo "$dump" | sed -n -E 's/^ImageBase\s+([0-9a-fA-F]+)$/\1/p')
    if [ $((16#$base)) -lt $((16#60000000)) ]; then
        echo "32-bit image base $base is in the low address space"
        fail=1
    fi
fi
for flag in $wanted_flags; do
    if ! grep -qw "$flag" <<<"$characteristics"; then
        echo "DllCharacteristics lack $flag: $(echo "$characteristics" | tr -s '\t\n' ' ')"
        fail=1
    fi
done
lfanew=$(od -An -tu4 -j60 -N4 "$dll" | tr -d ' ')
stamp=$(od -An -tu4 -j$((lfanew + 8)) -N4 "$dll" | tr -d ' ')
if [ "$stamp" != 0 ]; then
    echo "the COFF header holds a link time: $stamp"
    fail=1
fi

# The version resource names the filter.
if ! grep -a -q "$(printf 'g\0i\0f\0i\0m\0p\0o\0r\0t\0')" "$dll"; then
    echo "no version resource naming the filter"
    fail=1
fi
[ $fail -eq 0 ] && echo "exports: $actual_names" | tr '\n' ' ' && echo && echo "imports: $imports" &&
    echo "characteristics: $wanted_flags, no link time"
exit $fail
