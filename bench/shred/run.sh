#!/bin/sh
# Compares rivuva-shred with the usual tools on the same file, in one run:
#   --method standard  vs  shred -n 3
#   --method military  vs  shred -n 7
#   --method nsa       vs  openssl enc -aes-192-cbc (to a second file)
# and then, as root, inside an ext4 image on a loop device (where every flush
# of the device becomes a flush of the image's backing file):
#   --method military  vs  shred -n 7 -u   (best of BENCH_RUNS of each)
# The file is recreated from one random source before every run and the dirty
# pages are written out first, so every run starts from the same state.
# Prints wall time and peak memory (RSS) of each run and the time ratios.
# Targets: every ratio <= 1.0, peak memory of rivuva-shred < 16 MiB.
#
# Usage: bench/shred/run.sh [path/to/rivuva-shred]
# Environment: BENCH_DIR (default $TMPDIR or /tmp, must be on a real disk),
#              BENCH_SIZE_MB (default 1024),
#              BENCH_LOOP_MB (file size in the loop-device image, default 512;
#              0 skips it; the image is 88 MiB larger),
#              BENCH_RUNS (runs of each side on the loop device, default 3).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
tool=${1:-}
if [ -z "$tool" ]; then
    for candidate in "$repo"/build*/src/cli/shred/rivuva-shred; do
        [ -x "$candidate" ] && tool=$candidate && break
    done
fi
[ -n "$tool" ] && [ -x "$tool" ] || { echo "run.sh: rivuva-shred not found; build it or pass its path" >&2; exit 2; }
for needed in shred openssl /usr/bin/time; do
    command -v "$needed" >/dev/null || { echo "run.sh: $needed is missing" >&2; exit 2; }
done

size_mb=${BENCH_SIZE_MB:-1024}
loop_mb=${BENCH_LOOP_MB:-512}
runs=${BENCH_RUNS:-3}
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/rivuva-shred-bench.XXXXXX")
mount_point=$work/mnt
loop_device=""
cleanup() {
    if [ -n "$loop_device" ]; then
        umount "$mount_point" 2>/dev/null || true
        losetup -d "$loop_device" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
source_file=$work/source
target=$work/target

echo "rivuva-shred: $tool"
echo "file: ${size_mb} MiB in $work"
head -c "${size_mb}M" /dev/urandom >"$source_file"

# measure NAME COMMAND...: recreates the file ($target from $source_file),
# runs the command, sets seconds and peak_kb.
measure() {
    name=$1
    shift
    rm -f "$target" "$target.enc"
    cp "$source_file" "$target"
    sync
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null
    sync
    read -r seconds peak_kb <"$work/time"
    printf '  %-34s %8.2f s %8d KiB\n' "$name" "$seconds" "$peak_kb"
}

status=0
# compare LABEL OURS_NAME OURS... -- THEIRS_NAME THEIRS...
compare() {
    label=$1
    ours_name=$2
    shift 2
    ours_args=""
    while [ "$1" != "--" ]; do
        ours_args="$ours_args $1"
        shift
    done
    shift
    theirs_name=$1
    shift
    echo "$label"
    # shellcheck disable=SC2086
    measure "$ours_name" "$tool" $ours_args "$target"
    ours_seconds=$seconds
    ours_kb=$peak_kb
    [ ! -e "$target" ] || { echo "  rivuva-shred left the file behind" >&2; status=1; }
    measure "$theirs_name" "$@"
    ratio=$(awk -v a="$ours_seconds" -v b="$seconds" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    verdict=$(awk -v r="$ratio" -v kb="$ours_kb" 'BEGIN { print (r <= 1.0 && kb < 16384) ? "met" : "MISSED" }')
    [ "$verdict" = met ] || status=1
    echo "  time ratio $ratio (target <= 1.0), peak memory ${ours_kb} KiB (target < 16384): $verdict"
}

key=000102030405060708090a0b0c0d0e0f1011121314151617
iv=000102030405060708090a0b0c0d0e0f
compare "standard (3 passes)" "rivuva-shred --method standard" --method standard -- \
    "shred -n 3" shred -n 3 "$target"
compare "military (7 passes)" "rivuva-shred --method military" --method military -- \
    "shred -n 7" shred -n 7 "$target"
compare "nsa (AES-192-CBC)" "rivuva-shred --method nsa" --method nsa -- \
    "openssl enc -aes-192-cbc" openssl enc -aes-192-cbc -K "$key" -iv "$iv" -in "$target" -out "$target.enc"

# best NAME COMMAND...: the best of $runs measurements, in best_seconds and
# best_kb (the peak memory of the best run).
best() {
    best_seconds=""
    run=0
    while [ "$run" -lt "$runs" ]; do
        run=$((run + 1))
        measure "$@"
        if [ -z "$best_seconds" ] || awk -v a="$seconds" -v b="$best_seconds" 'BEGIN { exit !(a < b) }'; then
            best_seconds=$seconds
            best_kb=$peak_kb
        fi
    done
}

if [ "$loop_mb" -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ] || ! command -v losetup >/dev/null || ! command -v mkfs.ext4 >/dev/null; then
        echo "loop device: skipped (needs root, losetup and mkfs.ext4)"
    else
        image=$work/ext4.img
        truncate -s "$((loop_mb + 88))M" "$image"
        mkfs.ext4 -q -F -E lazy_itable_init=0,lazy_journal_init=0 "$image"
        loop_device=$(losetup -f --show "$image")
        mkdir "$mount_point"
        mount "$loop_device" "$mount_point"
        head -c "${loop_mb}M" /dev/urandom >"$work/loop-source"
        source_file=$work/loop-source
        target=$mount_point/target
        echo "military (7 passes) in an ext4 image on $loop_device: ${loop_mb} MiB, best of $runs"
        best "rivuva-shred --method military" "$tool" --method military "$target"
        ours_seconds=$best_seconds
        ours_kb=$best_kb
        [ ! -e "$target" ] || { echo "  rivuva-shred left the file behind" >&2; status=1; }
        best "shred -n 7 -u" shred -n 7 -u "$target"
        ratio=$(awk -v a="$ours_seconds" -v b="$best_seconds" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
        verdict=$(awk -v r="$ratio" -v kb="$ours_kb" 'BEGIN { print (r <= 1.0 && kb < 16384) ? "met" : "MISSED" }')
        [ "$verdict" = met ] || status=1
        echo "  best $ours_seconds s vs $best_seconds s: time ratio $ratio (target <= 1.0), peak memory ${ours_kb} KiB (target < 16384): $verdict"
    fi
fi
exit $status
