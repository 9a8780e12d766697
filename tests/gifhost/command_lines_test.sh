#!/bin/bash
# The host tool as a user runs it: a table of command lines, each with the exit status
# and the first line of output (standard output and error together) that it must give,
# then the things a table row cannot show: the stream description's break, standard
# input and output, and that several jobs give the same outputs and report as one.
# Usage: command_lines_test.sh SOURCE_DIR WORK_DIR GIFHOST_COMMAND...
# (GIFHOST_COMMAND is gifhost itself, or the runner and gifhost.exe under Wine.)
set -uo pipefail
source_dir="$1"
work="$2"
shift 2
gifhost=("$@")

rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
cp "$source_dir/tests/data/sample.gif" sample.gif
cp "$source_dir/tests/data/regress/empty_canvas_and_frame.gif" empty.gif
cp "$source_dir/tests/data/regress/canvas_taller_than_a_metafile_extent.gif" tall.gif
printf 'not a GIF at all, only a line of text\n' >notgif.gif
head -c 2400 sample.gif >cut.gif

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# gifhost's output as the tests read it: Windows programs end their lines with CR LF, and
# the CR is dropped; so are the lines of the Wine runner's own (cmake/wine_run.sh says
# so when Wine failed to start the program, or crashed as it ended, and it ran it
# again), which a loaded machine brings now and then and which are no line of gifhost's.
tool_output() {
    tr -d '\r' | sed '/^wine_run\.sh: /d'
}

# Runs gifhost with the given arguments and standard input; sets out and status.
run() { # stdin_file args...
    local input="$1"
    shift
    out=$("${gifhost[@]}" "$@" <"$input" 2>&1 | tool_output)
    status=${PIPESTATUS[0]}
}

# exit status | first line (* matches any text) | standard input | arguments
cases=(
    "0|sample.gif: canvas 64 x 48, 96 dpi, wrote out/sample.wmf|/dev/null|import -o out sample.gif"
    "1|nosuch.gif: cannot open the file: No such file or directory [ImportGR: FLT_ERR_ARGS 5301]|/dev/null|nosuch.gif"
    "1|notgif.gif: not a GIF file [ImportGR: FLT_ERR_ARGS 5301]|/dev/null|notgif.gif"
    "1|cut.gif: damaged GIF: its block structure is cut short or malformed [ImportGR: FLT_ERR_ARGS 5301]|/dev/null|-o out cut.gif"
    "1|sample.gif: imported (canvas 64 x 48, 96 dpi), but cannot create missing/deeper/sample.wmf: *; write into a folder you can write to with -o DIR|/dev/null|-o missing/deeper sample.gif"
    "1|empty.gif: the canvas is empty (0 x 0 pixels): there is no picture to make [ConvertBufToBmp: FLT_ERR_MEMORY 5311]|/dev/null|convert --bmp -o out empty.gif"
    "1|tall.gif: the picture is 9 x 64001 pixels, wider or taller than a metafile can hold (32767 a side) [ImportGR: FLT_ERR_ARGS 5301]|/dev/null|import -o out tall.gif"
    "0|sample.gif: canvas 64 x 48, 96 dpi|/dev/null|info sample.gif"
    "1|cut.gif: damaged GIF: its block structure is cut short or malformed [GetImageInfo: FLT_ERR_FORMAT 5319]|/dev/null|info cut.gif"
    "0|standard input: canvas 64 x 48, 96 dpi|sample.gif|info -"
    "0|standard input: canvas 64 x 48, 96 dpi, wrote out/stdin.wmf|sample.gif|import -o out -"
    "0|standard input: canvas 64 x 48, 96 dpi, wrote out/stdin.wmf|sample.gif|-o out -"
    "0|standard input: canvas 64 x 48, 96 dpi, wrote out/stdin.bmp|sample.gif|convert --bmp -o out -"
    "0|{\"file\":\"sample.gif\",\"status\":\"FLT_OK\",\"code\":0,\"ok\":true,\"width\":64,\"height\":48,*|/dev/null|info --json sample.gif"
    "1|[1/2] sample.gif: canvas 64 x 48, 96 dpi, wrote out/sample.bmp|/dev/null|convert --bmp -o out sample.gif nosuch.gif"
    "2|gifhost: unknown command 'frobnicate'; the commands are import, convert, info and play|/dev/null|frobnicate ."
    "2|gifhost: unknown option --frobnicate|/dev/null|--frobnicate sample.gif"
    "2|gifhost: the number of jobs must be 1 to 1024, not 0|/dev/null|-j 0 sample.gif"
    "2|gifhost: -o - writes one picture to standard output: convert one file with exactly one of --bmp and --png|/dev/null|import -o - sample.gif"
    "2|gifhost: no .gif files found in out/nothing|/dev/null|convert out/nothing"
    "2|gifhost: no .wmf files found in gifs|/dev/null|play gifs"
    "1|fifo: *, not a regular file [ImportGR: FLT_ERR_READ 5309]|/dev/null|import -o out fifo"
    "1|fifo: *, not a regular file|/dev/null|convert --bmp -o out fifo"
    "1|fifo: *, not a regular file|/dev/null|info fifo"
    "1|/dev/zero: *, not a regular file [ImportGR: FLT_ERR_READ 5309]|/dev/null|import -o out /dev/zero"
    "1|/dev/zero: *, not a regular file|/dev/null|convert --bmp -o out /dev/zero"
    "1|/dev/zero: *, not a regular file|/dev/null|info /dev/zero"
    "1|socket: *, not a regular file [ImportGR: FLT_ERR_READ 5309]|/dev/null|import -o out socket"
    "1|socket: *, not a regular file|/dev/null|convert --bmp -o out socket"
    "1|socket: *, not a regular file|/dev/null|info socket"
    "0|gifhost *.*.*|/dev/null|--version"
    "0|usage: gifhost [COMMAND] [OPTIONS] *|/dev/null|--help"
)
mkdir -p out/nothing gifs
cp sample.gif gifs/
# Paths that name no regular file: a FIFO nobody writes, whose open must not wait for a
# writer, a device that never ends, and a socket (perl-base binds it).
mkfifo fifo
perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => "socket") or die "$!\n"'
for row in "${cases[@]}"; do
    IFS='|' read -r want_status want_line input args <<<"$row"
    read -r -a argv <<<"$args"
    run "$input" "${argv[@]}"
    first=${out%%$'\n'*}
    pattern=${want_line//[/[[]}
    # shellcheck disable=SC2053 # the expected line is a pattern
    if [ "$status" != "$want_status" ] || [[ "$first" != $pattern ]]; then
        fail "gifhost $args: exit $status, first line '$first'; expected exit $want_status, '$want_line'"
    fi
done

# Every command and option: a command refuses, naming both, each option it does not
# take (info writes nothing; play draws without the filter), and takes the others.
# command | the options it refuses (each given with a value when it takes one)
refusals=(
    "import|"
    "convert|"
    "info|--png --bmp -o --output"
    "play|--module"
)
for row in "${refusals[@]}"; do
    IFS='|' read -r command refused <<<"$row"
    for option in --png --bmp -o --output -j --jobs --json --module; do
        value=()
        case "$option" in
        -o | --output) value=(out) ;;
        -j | --jobs) value=(2) ;;
        --module) value=(nosuch-module) ;;
        esac
        run /dev/null "$command" "$option" "${value[@]}" nosuch.gif
        first=${out%%$'\n'*}
        if [[ " $refused " == *" $option "* ]]; then
            [ "$status" = 2 ] && [[ "$first" == "gifhost: $command does not take $option: "* ]] ||
                fail "gifhost $command $option: exit $status, '$first'; expected a refusal"
        elif [[ "$first" == *"does not take"* ]]; then
            fail "gifhost $command $option: refused: '$first'"
        fi
    done
done

# The help names no path of the machine the tool was built on, and says how standard
# input's outputs are named.
run /dev/null --help
case "$out" in
*"$source_dir"*) fail "--help shows the build machine's path" ;;
esac
grep -q "stdin.wmf" <<<"$out" || fail "--help does not name standard input's outputs"

# Without a file the bundled sample beside the tool is imported, and its results go into
# the current folder, named in the report with their folder: never beside the tool, and
# only what a run on any file writes (the metafile, no picture unasked).
mkdir -p bare
touch bare/.started
program_dir=$(dirname "${gifhost[${#gifhost[@]}-1]}")
(cd bare && "${gifhost[@]}" </dev/null >report.txt 2>&1)
bare_status=$?
bare_report=$(tool_output <bare/report.txt)
[ "$bare_status" = 0 ] || fail "gifhost without a file: exit $bare_status: $bare_report"
[ -s bare/sample.wmf ] || fail "gifhost without a file wrote no sample.wmf into the current folder"
[[ "$bare_report" == *"sample.gif: canvas 64 x 48, 96 dpi, wrote "*"sample.wmf" ]] ||
    fail "gifhost without a file: '$bare_report'"
[[ "$bare_report" == *"wrote "?*"sample.wmf" ]] || fail "the report does not say where: '$bare_report'"
written=$(cd bare && ls | grep -v -x -e report.txt -e sample.wmf)
[ -z "$written" ] || fail "gifhost without a file wrote more than the metafile: $written"
if [ -n "$(find "$program_dir" -maxdepth 1 -name 'sample.*' ! -name sample.gif -newer bare/.started)" ]; then
    fail "gifhost without a file wrote beside the tool in $program_dir"
fi

# A canvas grown by one frame is said in the singular.
run /dev/null info "$source_dir/tests/data/regress/frame_at_the_far_corner.gif"
grep -q "^  canvas grown from the logical screen to 65536 x 65536 by frame 1, which reaches past it$" \
    <<<"$out" || fail "info on a canvas grown by one frame: $out"

# import and convert of one file write pictures of different names; play of a folder
# takes its .wmf files and draws what import drew, under the same name.
run /dev/null import --bmp -o named sample.gif
[ "$out" = "sample.gif: canvas 64 x 48, 96 dpi, wrote named/sample.wmf, wrote named/sample.wmf.bmp" ] ||
    fail "import --bmp: $out"
run /dev/null convert --bmp -o named sample.gif
[ "$out" = "sample.gif: canvas 64 x 48, 96 dpi, wrote named/sample.bmp" ] || fail "convert --bmp: $out"
cp sample.gif named/ignored.gif
run /dev/null play --bmp -o drawn named
[ "$out" = "named/sample.wmf: canvas 64 x 48, 96 dpi, wrote drawn/sample.wmf.bmp" ] ||
    fail "play of a folder: exit $status, $out"
cmp -s drawn/sample.wmf.bmp named/sample.wmf.bmp || fail "play draws otherwise than import"

# The stream description says where a cut stream breaks, as text and as JSON.
run /dev/null info cut.gif
grep -q "^  the stream breaks at byte [0-9]*: " <<<"$out" || fail "info names no break: $out"
run /dev/null info --json cut.gif
grep -q '"breaksAt":{"offset":[0-9]*,"reason":"' <<<"$out" || fail "info --json names no break: $out"

# A picture from standard input to standard output is the one written to a file.
"${gifhost[@]}" convert --bmp -o out sample.gif >/dev/null 2>&1
"${gifhost[@]}" convert --bmp -o - - <sample.gif >piped.bmp 2>/dev/null
cmp -s piped.bmp out/sample.bmp || fail "convert - -o - differs from convert to a file"

# Several jobs: the same outputs, byte for byte, and the same report in the same order.
mkdir -p batch
for i in $(seq -w 1 24); do cp sample.gif "batch/s$i.gif"; done
cp cut.gif batch/s07.gif
cp empty.gif batch/s13.gif
run /dev/null import --bmp -j 1 -o one batch
one_report=${out//one\//X/}
run /dev/null import --bmp -j 6 -o six batch
six_report=${out//six\//X/}
[ "$one_report" = "$six_report" ] || fail "-j 6 reports differ from -j 1"
diff -r one six >/dev/null || fail "-j 6 outputs differ from -j 1"
grep -q "^24 files: 22 succeeded, 2 failed$" <<<"$six_report" || fail "batch summary: $six_report"

# On Windows, a module of the other width (the tool's own with its machine field turned
# to the other processor, as the loader reads it) is refused in plain words, exit 2.
tool="${gifhost[${#gifhost[@]}-1]}"
dll="$(dirname "$tool")/gifimport.dll"
if [[ "$tool" == *.exe ]] && [ -f "$dll" ]; then
    lfanew=$(od -An -tu4 -j60 -N4 "$dll" | tr -d ' ')
    machine=$(od -An -tx2 -j$((lfanew + 4)) -N2 "$dll" | tr -d ' ')
    case "$machine" in
    014c) own=32-bit other=64-bit patch='\x64\x86' ;;
    8664) own=64-bit other=32-bit patch='\x4c\x01' ;;
    *) own="" ;;
    esac
    if [ -z "$own" ]; then
        fail "gifimport.dll has machine $machine, neither i386 nor AMD64"
    else
        cp "$dll" other-width.dll
        printf "$patch" | dd of=other-width.dll bs=1 seek=$((lfanew + 4)) conv=notrunc status=none
        run /dev/null --module other-width.dll sample.gif
        want="gifhost: cannot load other-width.dll: it is a $other module and this program is $own; a host loads only a module of its own width (error *)"
        # shellcheck disable=SC2053 # the expected line is a pattern
        if [ "$status" != 2 ] || [[ "${out%%$'\n'*}" != $want ]]; then
            fail "gifhost --module other-width.dll: exit $status, '$out'; expected exit 2, '$want'"
        fi
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "${#cases[@]} command lines and the further checks passed"
