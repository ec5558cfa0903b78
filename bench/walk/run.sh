#!/usr/bin/env bash
# Folder erasure speed, in two shapes of tree: many small files (2,000 files
# of 4 KiB in 20 folders) and fewer large ones (200 files of 1 MiB in 10
# folders), each erased by `rivuva-shred --method standard` and, as the
# reference, by
#   find TREE -type f -exec shred -n 3 --remove=unlink {} + && rm -r TREE
# Both trees of a run are built before either is erased, on the same file
# system. Prints, per shape, every run and then the best of each side, wall
# and CPU, and the ratio rivuva / reference (target: <= 0.5).
#
# usage: bench/walk/run.sh [path/to/rivuva-shred]
#        (default: build/src/cli/shred/rivuva-shred, then build-*/...)
# Environment: BENCH_RUNS (runs of each shape, 3),
#              BENCH_SHAPES (FOLDERSxFILESxBYTES ..., default
#                            "20x100x4096 10x20x1048576"),
#              or, for one shape of its own, BENCH_FOLDERS (20),
#              BENCH_FILES_PER_FOLDER (100) and BENCH_FILE_SIZE (4096),
#              BENCH_ARGS (more options for rivuva-shred, e.g. "--jobs 1"),
#              BENCH_DIR (default $TMPDIR or /tmp, must be on a real disk).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

# shellcheck source=../find_tool.sh
source "$repo/bench/find_tool.sh"

tool=${1:-$(find_tool)}
runs=${BENCH_RUNS:-3}
read -r -a extra <<<"${BENCH_ARGS:-}"
if [[ -n ${BENCH_FOLDERS:-}${BENCH_FILES_PER_FOLDER:-}${BENCH_FILE_SIZE:-} ]]; then
    shapes=("${BENCH_FOLDERS:-20}x${BENCH_FILES_PER_FOLDER:-100}x${BENCH_FILE_SIZE:-4096}")
else
    read -r -a shapes <<<"${BENCH_SHAPES:-20x100x4096 10x20x1048576}"
fi

work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/rivuva-bench-walk.XXXXXX")
trap 'rm -rf "$work"' EXIT

# make_tree ROOT FOLDERS FILES BYTES: folders of random files; split writes
# a folder's files in one go.
make_tree() {
    local root=$1 folders=$2 files=$3 size=$4
    for ((d = 0; d < folders; d++)); do
        local folder=$root/folder$d
        mkdir -p "$folder"
        head -c $((size * files)) /dev/urandom | split -b "$size" -a 3 - "$folder/file"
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

size_text() {
    awk -v b="$1" 'BEGIN { if (b >= 1048576) printf "%g MiB", b / 1048576;
                           else if (b >= 1024) printf "%g KiB", b / 1024;
                           else printf "%d bytes", b }'
}

echo "rivuva-shred --method standard ${extra[*]:-} vs find | shred -n 3 --remove=unlink, rm -r"
for shape in "${shapes[@]}"; do
    IFS=x read -r folders files_per_folder file_size <<<"$shape"
    best_wall=("" "")
    best_cpu=("" "")
    all_walls=("" "")
    for ((run = 1; run <= runs; run++)); do
        make_tree "$work/rivuva" "$folders" "$files_per_folder" "$file_size"
        make_tree "$work/reference" "$folders" "$files_per_folder" "$file_size"
        count=$(find "$work/rivuva" -type f | wc -l)
        sync

        timed "$tool" --quiet --method standard "${extra[@]}" "$work/rivuva"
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
        for side in 0 1; do
            best_wall[side]=$(smaller "${walls[side]}" "${best_wall[side]}")
            best_cpu[side]=$(smaller "${cpus[side]}" "${best_cpu[side]}")
            all_walls[side]+="${all_walls[side]:+ / }${walls[side]}"
        done
    done
    echo
    printf '%-28s %s\n' "files:" "$count x $(size_text "$file_size") in $folders folders"
    printf '%-28s %s s vs %s s\n' "runs (wall):" "${all_walls[0]}" "${all_walls[1]}"
    printf '%-28s %s s (cpu %s s) vs %s s (cpu %s s)\n' "best of $runs:" \
        "${best_wall[0]}" "${best_cpu[0]}" "${best_wall[1]}" "${best_cpu[1]}"
    printf '%-28s %s (target <= 0.5), cpu %s\n' "ratio (rivuva / reference):" \
        "$(ratio "${best_wall[0]}" "${best_wall[1]}")" "$(ratio "${best_cpu[0]}" "${best_cpu[1]}")"
done
