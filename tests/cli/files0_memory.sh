#!/usr/bin/env bash
# rivuva-shred --files0-from reads its list one name at a time: erasing
# 100,000 files named on a pipe takes no more memory than erasing 1,000.
# The files are empty and, where there is one, on a file system in memory
# (/dev/shm), so the run measures the list and the per-entry work, not a
# disk's flushes. Usage: files0_memory.sh RIVUVA_SHRED SCRATCH_DIR
set -euo pipefail
shred=$1
scratch=$2
command -v /usr/bin/time >/dev/null || { echo "/usr/bin/time is missing; skipped"; exit 77; }
base=$scratch
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
work=$(mktemp -d "$base/rivuva-files0-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Peak resident memory in KiB of erasing COUNT empty files listed on a pipe.
peak_for() {
    local count=$1 folder="$work/$1"
    mkdir "$folder"
    (cd "$folder" && seq -f "file-%06g" 1 "$count" | xargs touch)
    find "$folder" -type f -print0 |
        /usr/bin/time -f "%M" -o "$work/peak" "$shred" --quiet --summary --method standard \
            --files0-from - >"$work/out" 2>"$work/err" || true
    if [ -n "$(ls -A "$folder")" ]; then
        echo "files0: $(ls "$folder" | wc -l) of $count files left" >&2
        head -3 "$work/err" >&2
        exit 1
    fi
    grep -q "^rivuva-shred: $count files and 0 folders erased" "$work/out" || {
        echo "files0: unexpected summary: $(cat "$work/out")" >&2
        exit 1
    }
    tail -1 "$work/peak"
}

small=$(peak_for 1000)
large=$(peak_for 100000)
echo "files0: peak memory $small KiB for 1,000 names, $large KiB for 100,000 names"
# Flat: the hundredfold list may cost at most 1 MiB more (allocator noise).
if [ "$large" -gt $((small + 1024)) ]; then
    echo "files0: memory grows with the list" >&2
    exit 1
fi
