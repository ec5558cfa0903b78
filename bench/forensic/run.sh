#!/usr/bin/env bash
# What an examiner finds on the disk after rivuva-shred: for ext4 (ordered
# and data=journal), xfs and btrfs, each method, with and without a
# following free-space wipe, the content sectors and file names left in the
# raw image. Then the free-space wipe of a 1 GiB file system timed next to
# a dd fill of the same space.
#
# Usage: bench/forensic/run.sh [RIVUVA_SHRED] [--no-speed | --speed-only]
# Needs root (loop devices, mounts); skipped otherwise. Installs the
# mkfs tools it lacks from the distribution's packages.
set -euo pipefail

if [ "$(id -u)" -ne 0 ]; then
    echo "forensic bench: skipped (needs root for loop devices and mounts)"
    exit 0
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
shred=${1:-$top/build/src/cli/shred/rivuva-shred}
speed=yes
table=yes
[ "${2:-}" = --no-speed ] && speed=no
[ "${2:-}" = --speed-only ] && table=no
[ -x "$shred" ] || { echo "no rivuva-shred at $shred; build first" >&2; exit 1; }
if ! losetup -f >/dev/null 2>&1; then
    echo "forensic bench: skipped (no free loop device)"
    exit 0
fi

setup() {
    local missing=()
    command -v mkfs.xfs >/dev/null || missing+=(xfsprogs)
    command -v mkfs.btrfs >/dev/null || missing+=(btrfs-progs)
    command -v python3 >/dev/null || missing+=(python3)
    if [ ${#missing[@]} -gt 0 ]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
}

work=$(mktemp -d /tmp/rivuva-forensic.XXXXXX)
device=
cleanup() {
    mountpoint -q "$work/mnt" 2>/dev/null && umount "$work/mnt"
    [ -n "$device" ] && losetup -d "$device" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/mnt"

files=20
sectors_per_file=2500 # 1.2 MiB each: 50,000 marked sectors
image_size=320M       # the smallest xfs that current mkfs.xfs makes

# Makes an image holding the marked files; every 512-byte sector of every
# file starts with "RVFX" and its own number, and every file's name with
# "rvname".
make_image() {
    local kind=$1
    rm -f "$work/image"
    truncate -s "$image_size" "$work/image"
    device=$(losetup -f --show "$work/image")
    local options=
    case $kind in
        ext4 | ext4-journal) mkfs.ext4 -q "$device" ;;
        xfs) mkfs.xfs -q -f "$device" ;;
        btrfs) mkfs.btrfs -q -f "$device" >/dev/null ;;
    esac
    [ "$kind" = ext4-journal ] && options=-odata=journal
    mount $options "$device" "$work/mnt"
    python3 - "$work/mnt" "$files" "$sectors_per_file" <<'PY'
import os, sys
folder, files, sectors = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
for f in range(files):
    with open(os.path.join(folder, "rvname%03d-secret.txt" % f), "wb") as out:
        for s in range(sectors):
            head = b"RVFX%03d%06d" % (f, s)
            out.write(head + bytes((f * 7 + s + i) % 251 for i in range(512 - len(head))))
PY
    sync
    # Remount, so that everything is on the disk and nothing is cached.
    umount "$work/mnt"
    mount $options "$device" "$work/mnt"
}

# Marked sectors and name copies in the raw image: "SECTORS NAMES".
scan_image() {
    python3 - "$work/image" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
sectors = sum(1 for m in re.finditer(rb"RVFX\d{9}", data) if m.start() % 512 == 0)
names = len(re.findall(rb"rvname\d{3}", data))
print(sectors, names)
PY
}

finish_image() {
    umount "$work/mnt"
    losetup -d "$device"
    device=
}

setup
[ "$table" = yes ] && printf '%-13s %-9s %-6s %10s %10s %8s %9s\n' "file system" method wipe "sectors" "left" "names" "warnings"
[ "$table" = yes ] && for kind in ext4 ext4-journal xfs btrfs; do
    for method in standard military nsa; do
        for wipe in no yes; do
            make_image "$kind"
            umount "$work/mnt"
            read -r before _ < <(scan_image)
            mount $([ "$kind" = ext4-journal ] && echo -odata=journal) "$device" "$work/mnt"
            args=(--quiet --verify --method "$method")
            [ "$wipe" = yes ] && args+=(--free-space "$work/mnt")
            "$shred" "${args[@]}" "$work"/mnt/rvname* 2>"$work/err" || {
                echo "rivuva-shred failed on $kind/$method:" >&2
                cat "$work/err" >&2
            }
            warnings=$(grep -c "erased, but overwritten out of place" "$work/err" || true)
            finish_image
            read -r left names < <(scan_image)
            printf '%-13s %-9s %-6s %10s %10s %8s %6s/%s\n' "$kind" "$method" "$wipe" "$before" "$left" \
                "$names" "$warnings" "$files"
        done
    done
done

[ "$speed" = yes ] || exit 0
echo
echo "free-space wipe of a 1 GiB ext4 file system, next to dd if=/dev/urandom bs=1M conv=fsync;"
echo "each on a fresh image, in turns:"

# A fresh 1 GiB ext4 image, mounted, with nothing cached.
fresh_gib() {
    rm -f "$work/image"
    truncate -s 1G "$work/image"
    device=$(losetup -f --show "$work/image")
    mkfs.ext4 -q "$device"
    mount "$device" "$work/mnt"
    sync
    echo 3 >/proc/sys/vm/drop_caches
}

for round in 1 2 3; do
    fresh_gib
    start=$(date +%s.%N)
    /usr/bin/time -f "%M" -o "$work/peak" "$shred" --quiet --free-space "$work/mnt" 2>"$work/err" || true
    end=$(date +%s.%N)
    written=$(grep -o 'wiped on ext4: [0-9.]* MiB' "$work/err" | grep -o '[0-9.]* MiB' | cut -d' ' -f1)
    python3 -c "print('round $round: rivuva-shred --free-space %.2f s for %s MiB, %.0f MiB/s, peak memory %.1f MiB' % ($end - $start, '$written', $written / ($end - $start), $(cat "$work/peak") / 1024))"
    finish_image

    fresh_gib
    start=$(date +%s.%N)
    dd if=/dev/urandom of="$work/mnt/fill" bs=1M conv=fsync 2>/dev/null || true
    end=$(date +%s.%N)
    filled=$(stat -c %s "$work/mnt/fill")
    python3 -c "print('round $round: dd if=/dev/urandom        %.2f s for %.1f MiB, %.0f MiB/s' % ($end - $start, $filled / 1048576, $filled / 1048576 / ($end - $start)))"
    finish_image
done
