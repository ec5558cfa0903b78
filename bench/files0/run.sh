#!/usr/bin/env bash
# A list of names on a pipe: BENCH_FILES (default 1,000,000) empty files in
# one folder, listed by find -print0 and erased by
#   rivuva-shred --method METHOD --summary --files0-from -
# Prints the wall and CPU time, the time per file and the peak memory
# (resident set, as /usr/bin/time measures it), then a dry run of the same
# list (--dry-run: every file held and checked, nothing touched) for the
# cost of reading the list and checking each name.
#
# usage: bench/files0/run.sh [path/to/rivuva-shred]
#        (default: build/src/cli/shred/rivuva-shred, then build-*/...)
# Environment: BENCH_FILES (1000000), BENCH_METHOD (standard),
#              BENCH_DIR (default /dev/shm when there is one, else $TMPDIR or
#              /tmp). On a disk every method flushes each file, so the
#              disk's flush time decides; in memory (/dev/shm) the run shows
#              the program's own cost per name.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

# shellcheck source=../find_tool.sh
source "$repo/bench/find_tool.sh"

tool=${1:-$(find_tool)}
count=${BENCH_FILES:-1000000}
method=${BENCH_METHOD:-standard}
default_dir=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && default_dir=/dev/shm
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time is missing" >&2; exit 2; }

work=$(mktemp -d "${BENCH_DIR:-$default_dir}/rivuva-bench-files0.XXXXXX")
trap 'rm -rf "$work"' EXIT
folder=$work/files
mkdir "$folder"
echo "making $count empty files in one folder on $(stat -f -c %T "$work") ..."
(cd "$folder" && seq -f "file-%07g" 1 "$count" | xargs touch)

# run LABEL OPTIONS...: the list on a pipe, timed; prints one line.
run() {
    local label=$1
    shift
    find "$folder" -type f -print0 |
        /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$tool" --quiet --summary "$@" \
            --files0-from - >"$work/out" 2>"$work/err" || true
    read -r wall user system peak <"$work/time"
    awk -v l="$label" -v w="$wall" -v u="$user" -v s="$system" -v p="$peak" -v n="$count" \
        'BEGIN { printf "%-22s %8.2f s wall, %7.2f s CPU, %6.1f us a file, peak %.1f MiB\n",
                 l, w, u + s, w * 1e6 / n, p / 1024 }'
    sed 's/^/    /' "$work/out"
    echo "    $(wc -l <"$work/err") lines on standard error"
}

run "dry run" --dry-run --method "$method"
run "erase ($method)" --method "$method"
left=$(find "$folder" -type f | wc -l)
echo "files left: $left"
