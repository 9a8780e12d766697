#!/bin/bash
# check_mitigations passes the shipped binaries of a build and refuses the modules
# built with every mitigation switched off, naming each mitigation missing.
# Usage: check_mitigations_test.sh --hardened FILE... --unhardened FILE...
#        --run [EMULATOR...] CHECK_MITIGATIONS
set -uo pipefail
hardened=() unhardened=() run=()
list=
for arg in "$@"; do
    case "$list:$arg" in
        *:--hardened) list=hardened ;;
        *:--unhardened) list=unhardened ;;
        run:*) run+=("$arg") ;;
        *:--run) list=run ;;
        hardened:*) hardened+=("$arg") ;;
        unhardened:*) unhardened+=("$arg") ;;
    esac
done
fail=0

# What each kind of file must be found without, when built with nothing switched on.
expected_missing() { # kind line of the check's report
    case "$1" in
        *"PE32 (x86) DLL") echo "ASLR;DEP;load configuration;Control Flow Guard;stack protector cookie;SafeSEH;symbols;stripped" ;;
        *"PE32+ (x64) DLL") echo "ASLR;high-entropy ASLR;DEP;load configuration;Control Flow Guard;stack protector cookie;CET shadow-stack compatible;symbols;stripped" ;;
        *"ELF shared object") echo "full RELRO;non-executable stack;stack protector" ;;
        *"ELF program") echo "full RELRO;non-executable stack;PIE;stack protector" ;;
    esac
}

if [ ${#hardened[@]} -gt 0 ]; then
    if ! report=$("${run[@]}" "${hardened[@]}" 2>&1 | tr -d '\r'); then
        echo "$report"
        echo "FAIL: the shipped binaries lack a mitigation"
        fail=1
    else
        echo "$report"
    fi
fi

for file in "${unhardened[@]}"; do
    report=$("${run[@]}" "$file" 2>&1 | tr -d '\r')
    status=$?
    echo "$report"
    kind=$(head -1 <<<"$report")
    wanted=$(expected_missing "$kind")
    if [ "$status" != 1 ] || [ -z "$wanted" ]; then
        echo "FAIL: $file: exit $status, expected 1 with a report of a known kind"
        fail=1
        continue
    fi
    summary=$(grep -F "$file: missing " <<<"$report" | sed "s|^.*: missing ||")
    IFS=';' read -r -a names <<<"$wanted"
    for name in "${names[@]}"; do
        if ! tr ';' '\n' <<<"$summary" | sed 's/^ //' | grep -qx -F "$name"; then
            echo "FAIL: $file: '$name' is not named missing"
            fail=1
        fi
    done
done
exit $fail
