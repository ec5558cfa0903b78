#!/usr/bin/env bash
# Folder erasure speed: a tree of 10,000 files of 4 KiB in 100 folders, erased
# by `rivuva-shred --method standard` and, as the reference, by
# `find DIR -type f -exec shred -n 3 -u {} +` followed by `rm -r DIR`.
# Both trees are built before either run, on the same file system.
# Prints both times and the ratio rivuva / reference (target: <= 1.0).
#
# usage: bench/walk/run.sh [path/to/rivuva-shred]
#        (default: build/src/cli/shred/rivuva-shred, then build-*/...)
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
folders=100
files_per_folder=100
file_size=4096

work=$(mktemp -d "${TMPDIR:-/tmp}/rivuva-bench-walk.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 100 folders of 100 random 4 KiB files; split writes a folder's files in one go.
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

make_tree "$work/rivuva"
make_tree "$work/reference"
count=$(find "$work/rivuva" -type f | wc -l)
sync

start=$(seconds_now)
"$tool" --quiet --method standard "$work/rivuva"
rivuva_seconds=$(elapsed "$start" "$(seconds_now)")

start=$(seconds_now)
find "$work/reference" -type f -exec shred -n 3 -u {} +
rm -r "$work/reference"
reference_seconds=$(elapsed "$start" "$(seconds_now)")

if [[ -e $work/rivuva || -e $work/reference ]]; then
    echo "a tree was not erased completely" >&2
    exit 1
fi

printf '%-36s %s\n' "files:" "$count x $file_size bytes in $folders folders"
printf '%-36s %s s\n' "rivuva-shred --method standard:" "$rivuva_seconds"
printf '%-36s %s s\n' "find -exec shred -n 3 -u, rm -r:" "$reference_seconds"
awk -v r="$rivuva_seconds" -v s="$reference_seconds" \
    'BEGIN { printf "%-36s %.2f (target <= 1.0)\n", "ratio (rivuva / reference):", r / s }'
