#!/usr/bin/env bash
# Folder erasure speed: a tree of small files (by default 2,000 files of 4 KiB
# in 20 folders), erased by `rivuva-shred --method standard` and, as the
# reference, by
#   find TREE -type f -exec shred -n 3 --remove=unlink {} + && rm -r TREE
# Both trees of a run are built before either is erased, on the same file
# system. Prints both times, wall and CPU, and the ratio rivuva / reference
# (target: <= 1.0); with several runs, every run and then the best of each.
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

command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time is missing" >&2; exit 2; }

# timed COMMAND...: runs it and sets wall and cpu (user + system seconds of
# the command and everything it waited for). On a shared disk the wall time
# swings with other writers' flushes; the CPU time shows the work itself.
timed() {
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@"
    read -r wall user system <"$work/time"
    cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

smaller() {
    awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'
}

ratio() {
    awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'
}

best_wall=("" "")
best_cpu=("" "")
for ((run = 1; run <= runs; run++)); do
    make_tree "$work/rivuva"
    make_tree "$work/reference"
    count=$(find "$work/rivuva" -type f | wc -l)
    sync

    timed "$tool" --quiet --method standard "$work/rivuva"
    walls=("$wall")
    cpus=("$cpu")
    timed bash -c 'find "$1" -type f -exec shred -n 3 --remove=unlink {} + && rm -r "$1"' _ \
        "$work/reference"
    walls+=("$wall")
    cpus+=("$cpu")

    if [[ -e $work/rivuva || -e $work/reference ]]; then
        echo "a tree was not erased completely" >&2
        exit 1
    fi

    if ((run == 1)); then
        printf '%-42s %s\n' "files:" "$count x $file_size bytes in $folders folders"
    fi
    if ((runs > 1)); then
        printf '%-42s %s s (cpu %s s) vs %s s (cpu %s s)\n' "run $run, rivuva vs reference:" \
            "${walls[0]}" "${cpus[0]}" "${walls[1]}" "${cpus[1]}"
    fi
    for side in 0 1; do
        best_wall[side]=$(smaller "${walls[side]}" "${best_wall[side]}")
        best_cpu[side]=$(smaller "${cpus[side]}" "${best_cpu[side]}")
    done
done

if ((runs > 1)); then
    echo "best of $runs runs (each figure on its own):"
fi
printf '%-42s %s s (cpu %s s)\n' "rivuva-shred --method standard:" "${best_wall[0]}" "${best_cpu[0]}"
printf '%-42s %s s (cpu %s s)\n' "find | shred -n 3 --remove=unlink, rm -r:" "${best_wall[1]}" "${best_cpu[1]}"
printf '%-42s %s (target <= 1.0), cpu %s\n' "ratio (rivuva / reference):" \
    "$(ratio "${best_wall[0]}" "${best_wall[1]}")" "$(ratio "${best_cpu[0]}" "${best_cpu[1]}")"
