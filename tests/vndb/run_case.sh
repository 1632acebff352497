#!/bin/sh
# Runs one script case of the shell and compares what it wrote with the
# expected files.
#
#   run_case.sh VNDB CASE WORK DATA
#
# CASE is a shell fragment (cases/<name>.sh) that calls `vndb ARGS...`; each
# call's exit status is written to standard output as "[exit N]". It runs in a
# fresh folder WORK/run1, then again in WORK/run2: both runs must write the
# same, and that must equal cases/<name>.out and cases/<name>.err (a missing
# .err stands for no output). DATA is the folder of the shared input files
# (tests/vndb/data), reachable from the fragment as $DATA. The two folders'
# paths, as Linux paths and as the DOS paths the engine is given, are written
# as $WORK and $DATA, so the expected files do not depend on where the
# sources and the build are.
#
# With VNDB_UPDATE=1 the expected files are written from the first run
# instead.
set -u
VNDB=$1
CASE=$2
WORK=$3
DATA=$4
EXPECTED=${CASE%.sh}
export DATA
# Listings sort the same whatever the caller's locale.
export LC_ALL=C

vndb() {
    "$VNDB" "$@"
    echo "[exit $?]"
}

# The DOS path the shell gives the engine for a folder (drive C maps to "/").
dos_path() {
    printf 'C:%s' "$1" | tr '/' '\\'
}

# Replaces every occurrence of the two folders' spellings by $WORK and $DATA.
neutral() {
    NEUTRAL_WORK=$1 NEUTRAL_WORK_DOS=$(dos_path "$1") \
    NEUTRAL_DATA=$DATA NEUTRAL_DATA_DOS=$(dos_path "$DATA") awk '
        function swap(text, from, to,    out, at) {
            out = ""
            while ((at = index(text, from)) > 0) {
                out = out substr(text, 1, at - 1) to
                text = substr(text, at + length(from))
            }
            return out text
        }
        {
            line = swap($0, ENVIRON["NEUTRAL_WORK_DOS"], "$WORK")
            line = swap(line, ENVIRON["NEUTRAL_WORK"], "$WORK")
            line = swap(line, ENVIRON["NEUTRAL_DATA_DOS"], "$DATA")
            print swap(line, ENVIRON["NEUTRAL_DATA"], "$DATA")
        }'
}

run() {
    folder=$WORK/$1
    rm -rf "$folder"
    mkdir -p "$folder"
    (cd "$folder" && . "$CASE") >"$folder.out.raw" 2>"$folder.err.raw"
    neutral "$folder" <"$folder.out.raw" >"$folder.out"
    neutral "$folder" <"$folder.err.raw" >"$folder.err"
}

mkdir -p "$WORK"
WORK=$(cd "$WORK" && pwd)
run run1
run run2

status=0
if [ "${VNDB_UPDATE:-0}" = 1 ]; then
    cp "$WORK/run1.out" "$EXPECTED.out"
    if [ -s "$WORK/run1.err" ]; then cp "$WORK/run1.err" "$EXPECTED.err"; else rm -f "$EXPECTED.err"; fi
fi
for stream in out err; do
    expected=$EXPECTED.$stream
    [ -f "$expected" ] || expected=/dev/null
    if ! diff -u "$expected" "$WORK/run1.$stream"; then
        echo "standard $stream of $(basename "$CASE") differs from $expected" >&2
        status=1
    fi
    if ! cmp -s "$WORK/run1.$stream" "$WORK/run2.$stream"; then
        diff -u "$WORK/run1.$stream" "$WORK/run2.$stream"
        echo "standard $stream of $(basename "$CASE") differs between two runs" >&2
        status=1
    fi
done
exit $status
