#!/usr/bin/env bash
# What an examiner finds on the disk after rivuva-shred: for ext4 (ordered
# and data=journal), xfs and btrfs, NTFS, exFAT and FAT through their FUSE
# drivers (the kernel here has no vfat, exfat or ntfs3 module, so FUSE is
# the only way to them), ext4 with inline_data, reflinked copies on xfs and
# a snapshot on btrfs: each method, with and without a following free-space
# wipe, the content sectors and file names left in the raw image, the files
# left, and the warnings given. Then the free-space wipe of a 1 GiB file
# system timed next to a dd fill of the same space.
#
# Usage: bench/forensic/run.sh [RIVUVA_SHRED] [--no-speed | --speed-only]
# Needs root (loop devices, mounts, /dev/fuse); skipped otherwise. Installs
# the mkfs tools and FUSE drivers it lacks from the distribution's packages.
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
    command -v ntfs-3g >/dev/null || missing+=(ntfs-3g)
    command -v mount.exfat-fuse >/dev/null || missing+=(exfat-fuse)
    command -v mkfs.exfat >/dev/null || missing+=(exfatprogs)
    command -v fusefat >/dev/null || missing+=(fusefat)
    command -v mkfs.vfat >/dev/null || missing+=(dosfstools)
    if [ ${#missing[@]} -gt 0 ]; then
        apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
}

work=$(mktemp -d /tmp/rivuva-forensic.XXXXXX)
device=
cleanup() {
    mountpoint -q "$work/mnt" 2>/dev/null && umount "$work/mnt" 2>/dev/null
    [ -n "$device" ] && losetup -d "$device" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/mnt"

files=20
sectors_per_file=2500 # 1.2 MiB each: 50,000 marked sectors
tiny_files=40         # 48 bytes each, kept inline where the file system can
image_size=320M       # the smallest xfs that current mkfs.xfs makes

# Mounts the loop device at mnt the way the kind needs; fails when the
# mount did not happen, so nothing is ever erased or filled outside it.
mount_image() {
    case $1 in
        ext4-journal) mount -odata=journal "$device" "$work/mnt" ;;
        ntfs-3g) ntfs-3g "$device" "$work/mnt" ;;
        exfat-fuse) mount.exfat-fuse "$device" "$work/mnt" >/dev/null ;;
        fusefat) fusefat -o rw+ "$device" "$work/mnt" >/dev/null 2>&1 ;;
        *) mount "$device" "$work/mnt" ;;
    esac
    mountpoint -q "$work/mnt" || { echo "cannot mount $1" >&2; return 1; }
}

# The folder the files are made in: btrfs's case keeps them in a
# subvolume, so that it can be snapshotted.
folder_of() {
    [ "$1" = btrfs-snapshot ] && echo "$work/mnt/vol" || echo "$work/mnt"
}

# Makes an image holding the marked files; every 512-byte sector of every
# file starts with "RVFX" and its own number, every tiny file's content with
# "RVIN" and its number, and every file's name with "rvname". xfs-reflink
# adds a reflinked copy of every file, btrfs-snapshot a read-only snapshot
# of the folder: in both the erased files' blocks stay another's.
make_image() {
    local kind=$1
    rm -f "$work/image"
    truncate -s "$image_size" "$work/image"
    device=$(losetup -f --show "$work/image")
    case $kind in
        ext4 | ext4-journal) mkfs.ext4 -q "$device" ;;
        ext4-inline) mkfs.ext4 -q -O inline_data "$device" ;;
        xfs | xfs-reflink) mkfs.xfs -q -f -m reflink=1 "$device" ;;
        btrfs | btrfs-snapshot) mkfs.btrfs -q -f "$device" >/dev/null ;;
        ntfs-3g) mkfs.ntfs -Q -F "$device" >/dev/null 2>&1 ;;
        exfat-fuse) mkfs.exfat "$device" >/dev/null ;;
        fusefat) mkfs.vfat "$device" >/dev/null ;;
    esac
    mount_image "$kind"
    [ "$kind" = btrfs-snapshot ] && btrfs -q subvolume create "$work/mnt/vol" >/dev/null
    local folder
    folder=$(folder_of "$kind")
    python3 - "$folder" "$files" "$sectors_per_file" "$([ "$kind" = ext4-inline ] && echo "$tiny_files" || echo 0)" <<'PY'
import os, sys
folder, files, sectors, tiny = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
for f in range(files):
    with open(os.path.join(folder, "rvname%03d-secret.txt" % f), "wb") as out:
        for s in range(sectors):
            head = b"RVFX%03d%06d" % (f, s)
            out.write(head + bytes((f * 7 + s + i) % 251 for i in range(512 - len(head))))
for t in range(tiny):
    with open(os.path.join(folder, "rvname%03d-tiny.txt" % (500 + t)), "wb") as out:
        out.write(b"RVIN%03d" % t + bytes(65 + (t + i) % 26 for i in range(41)))
PY
    case $kind in
        xfs-reflink)
            mkdir "$work/mnt/copies"
            for file in "$work"/mnt/rvname*; do
                cp --reflink=always "$file" "$work/mnt/copies/kept-$(basename "$file" | tr -dc 0-9)"
            done
            ;;
        btrfs-snapshot)
            sync
            btrfs -q subvolume snapshot -r "$work/mnt/vol" "$work/mnt/snapshot" >/dev/null
            ;;
    esac
    sync
    # Unmounted, so that everything is on the disk and nothing is cached.
    umount "$work/mnt"
}

# Marked sectors, name copies and inline content copies in the raw image:
# "SECTORS NAMES INLINE".
scan_image() {
    python3 - "$work/image" <<'PY'
import re, sys
data = open(sys.argv[1], "rb").read()
sectors = sum(1 for m in re.finditer(rb"RVFX\d{9}", data) if m.start() % 512 == 0)
# Names in ASCII and, as NTFS, exFAT and FAT's long names keep them, UTF-16.
names = len(re.findall(rb"rvname\d{3}", data)) + len(re.findall(rb"r\0v\0n\0a\0m\0e\0(?:\d\0){3}", data))
inline = len(re.findall(rb"RVIN\d{3}", data))
print(sectors, names, inline)
PY
}

finish_image() {
    mountpoint -q "$work/mnt" && umount "$work/mnt"
    losetup -d "$device"
    device=
}

# What the warnings of a kind are about.
warning_of() {
    case $1 in
        ext4-inline) echo "kept inline" ;;
        xfs-reflink | btrfs-snapshot) echo "shared with another file or a snapshot" ;;
        *) echo "erased, but overwritten" ;;
    esac
}

kinds=${FORENSIC_KINDS:-"ext4 ext4-journal xfs btrfs ntfs-3g exfat-fuse fusefat ext4-inline xfs-reflink btrfs-snapshot"}
setup
[ "$table" = yes ] && printf '%-14s %-9s %-4s %8s %7s %6s %7s %8s %5s %11s\n' "file system" method wipe \
    "sectors" "left" "names" "inline" "inline" "kept" "warnings" &&
    printf '%-14s %-9s %-4s %8s %7s %6s %7s %8s %5s %11s\n' "" "" "" before after after before after files ""
[ "$table" = yes ] && for kind in $kinds; do
    for method in standard military nsa; do
        for wipe in no yes; do
            make_image "$kind"
            read -r before _ inline_before < <(scan_image)
            mount_image "$kind"
            folder=$(folder_of "$kind")
            targets=("$folder"/rvname*)
            args=(--quiet --verify --method "$method")
            [ "$wipe" = yes ] && args+=(--free-space "$work/mnt")
            "$shred" "${args[@]}" "${targets[@]}" 2>"$work/err" || {
                echo "rivuva-shred failed on $kind/$method:" >&2
                grep -v "erased, but" "$work/err" >&2 || true
            }
            warnings=$(grep -c "$(warning_of "$kind")" "$work/err" || true)
            kept=$(find "$folder" -maxdepth 1 -type f | wc -l)
            finish_image
            read -r left names inline_left < <(scan_image)
            printf '%-14s %-9s %-4s %8s %7s %6s %7s %8s %5s %7s/%s\n' "$kind" "$method" "$wipe" "$before" \
                "$left" "$names" "$inline_before" "$inline_left" "$kept" "$warnings" "${#targets[@]}"
        done
    done
done

[ "$speed" = yes ] || exit 0
echo
echo "free-space wipe of a 1 GiB ext4 file system, next to dd if=/dev/urandom bs=1M conv=fsync;"
echo "each on a fresh image, in turns; the wipe also without a journal, where it has none to"
echo "write over, which times the fill alone:"

# A fresh 1 GiB ext4 image (mkfs options as given), mounted, with nothing
# cached.
fresh_gib() {
    rm -f "$work/image"
    truncate -s 1G "$work/image"
    device=$(losetup -f --show "$work/image")
    mkfs.ext4 -q "$@" "$device"
    mount "$device" "$work/mnt"
    sync
    echo 3 >/proc/sys/vm/drop_caches
}

time_wipe() {
    local label=$1
    shift
    fresh_gib "$@"
    start=$(date +%s.%N)
    /usr/bin/time -f "%M" -o "$work/peak" "$shred" --quiet --free-space "$work/mnt" 2>"$work/err" || true
    end=$(date +%s.%N)
    written=$(grep -o 'wiped on ext4: [0-9.]* MiB' "$work/err" | grep -o '[0-9.]* MiB' | cut -d' ' -f1)
    python3 -c "print('round $round: rivuva-shred --free-space $label %.2f s for %s MiB, %.0f MiB/s, peak memory %.1f MiB' % ($end - $start, '$written', $written / ($end - $start), $(cat "$work/peak") / 1024))"
    finish_image
}

for round in 1 2 3; do
    time_wipe "(journal written over)"
    time_wipe "(no journal)          " -O ^has_journal

    fresh_gib
    start=$(date +%s.%N)
    dd if=/dev/urandom of="$work/mnt/fill" bs=1M conv=fsync 2>/dev/null || true
    end=$(date +%s.%N)
    filled=$(stat -c %s "$work/mnt/fill")
    python3 -c "print('round $round: dd if=/dev/urandom                              %.2f s for %.1f MiB, %.0f MiB/s' % ($end - $start, $filled / 1048576, $filled / 1048576 / ($end - $start)))"
    finish_image
done
