#!/usr/bin/env bash
# Folder erasure speed: a tree of small files (by default 2,000 files of 4 KiB
# in 20 folders), erased by `rivuva-shred --method standard` and, as the
# reference, by
#   find TREE -type f -exec shred -n 3 --remove=unlink {} + && rm -r TREE
# Both trees of a run are built before either is erased, on the same file
# system. Prints both times and the ratio rivuva / reference (target: <= 1.0);
# with several runs, every run and then the best time of each side.
#
# usage: bench/walk/run.sh [path/to/rivuva-shred]
#        (default: build/src/cli/shred/rivuva-shred, then build-*/...)
# Environment: BENCH_FOLDERS (default 20), BENCH_FILES_PER_FOLDER (100),
#              BENCH_FILE_SIZE (bytes, 4096), BENCH_RUNS (1),
#              BENCH_DIR (default $TMPDIR or /tmp, must be on a real disk).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

find_tool() {
    for candidate in "$repo/build/src/cli/shred/rivuva-shred" "$repo"/build-*/src/cli/shred/rivuva-shred; do
        if [[ -x $candidate ]]; then
            echo "$candidate"
            return
        fi
    done
    echo "rivuva-shred not found; build it or pass its path" >&2
    exit 2
}

tool=${1:-$(find_tool)}
folders=${BENCH_FOLDERS:-20}
files_per_folder=${BENCH_FILES_PER_FOLDER:-100}
file_size=${BENCH_FILE_SIZE:-4096}
runs=${BENCH_RUNS:-1}

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/rivuva-bench-walk.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Folders of random files; split writes a folder's files in one go.
make_tree() {
    local root=$1
    for ((d = 0; d < folders; d++)); do
        local folder=$root/folder$d
        mkdir -p "$folder"
        head -c $((file_size * files_per_folder)) /dev/urandom |
            split -b "$file_size" -a 3 - "$folder/file"
    done
}

seconds_now() { date +%s.%N; }

elapsed() {
    local start=$1 end=$2
    awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}

smaller() {
    awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'
}

ratio_line() {
    awk -v label="$1" -v r="$2" -v s="$3" \
        'BEGIN { printf "%-42s %.2f (target <= 1.0)\n", label, r / s }'
}

best_rivuva=""
best_reference=""
for ((run = 1; run <= runs; run++)); do
    make_tree "$work/rivuva"
    make_tree "$work/reference"
    count=$(find "$work/rivuva" -type f | wc -l)
    sync

    start=$(seconds_now)
    "$tool" --quiet --method standard "$work/rivuva"
    rivuva_seconds=$(elapsed "$start" "$(seconds_now)")

    start=$(seconds_now)
    find "$work/reference" -type f -exec shred -n 3 --remove=unlink {} + && rm -r "$work/reference"
    reference_seconds=$(elapsed "$start" "$(seconds_now)")

    if [[ -e $work/rivuva || -e $work/reference ]]; then
        echo "a tree was not erased completely" >&2
        exit 1
    fi

    if ((run == 1)); then
        printf '%-42s %s\n' "files:" "$count x $file_size bytes in $folders folders"
    fi
    if ((runs > 1)); then
        printf '%-42s %s s vs %s s\n' "run $run (rivuva vs reference):" "$rivuva_seconds" "$reference_seconds"
    fi
    best_rivuva=$(smaller "$rivuva_seconds" "$best_rivuva")
    best_reference=$(smaller "$reference_seconds" "$best_reference")
done

if ((runs > 1)); then
    echo "best of $runs runs:"
fi
printf '%-42s %s s\n' "rivuva-shred --method standard:" "$best_rivuva"
printf '%-42s %s s\n' "find | shred -n 3 --remove=unlink, rm -r:" "$best_reference"
ratio_line "ratio (rivuva / reference):" "$best_rivuva" "$best_reference"
