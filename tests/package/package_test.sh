#!/usr/bin/env bash
# Builds the two Debian packages from a built tree and checks them: each
# one's file list and Depends, the unpacked programs and manual pages,
# lintian, and both installed on a clean system: rivuva-cli without any Qt
# library, rivuva with it.
# Usage: package_test.sh CPACK BUILD_DIR WORK_DIR VERSION
set -euo pipefail
cpack=$1
build=$2
work=$3
version=$4
arch=$(dpkg --print-architecture)
failures=0

fail() {
    echo "package: $*" >&2
    failures=$((failures + 1))
}

# Left behind after a failure, for a look; removed after a pass.
rm -rf "$work"
mkdir -p "$work"

echo "== cpack"
"$cpack" --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log"
    exit 1
}
cli_deb="$work/out/rivuva-cli_${version}_$arch.deb"
gui_deb="$work/out/rivuva_${version}_$arch.deb"
for deb in "$cli_deb" "$gui_deb"; do
    [ -f "$deb" ] || {
        ls "$work/out"
        echo "package: no $(basename "$deb")" >&2
        exit 1
    }
done
[ "$(find "$work/out" -maxdepth 1 -name '*.deb' | wc -l)" -eq 2 ] ||
    fail "cpack made other packages too: $(ls "$work/out"/*.deb)"

echo "== file lists"
expect_files() {
    local deb=$1 expected=$2 files file
    files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
    while read -r file; do
        fail "missing from $(basename "$deb"): $file"
    done < <(comm -23 <(sort <<<"$expected") <(echo "$files"))
    while read -r file; do
        fail "not expected in $(basename "$deb"): $file"
    done < <(comm -13 <(sort <<<"$expected") <(echo "$files"))
}
expect_files "$cli_deb" "./usr/bin/rivuva-shred
./usr/bin/rivuva-store
./usr/share/bash-completion/completions/rivuva-shred
./usr/share/bash-completion/completions/rivuva-store
./usr/share/doc/rivuva-cli/changelog.gz
./usr/share/doc/rivuva-cli/copyright
./usr/share/man/man1/rivuva-shred.1.gz
./usr/share/man/man1/rivuva-store.1.gz"
expect_files "$gui_deb" "./usr/bin/rivuva
./usr/share/applications/rivuva.desktop
./usr/share/doc/rivuva/changelog.gz
./usr/share/doc/rivuva/copyright
./usr/share/file-manager/actions/rivuva.desktop
./usr/share/icons/hicolor/scalable/apps/rivuva.svg
./usr/share/kio/servicemenus/rivuva.desktop
./usr/share/man/man1/rivuva.1.gz
./usr/share/nautilus-python/extensions/nautilus-rivuva.py
./usr/share/nemo/actions/rivuva.nemo_action
./usr/share/rivuva/thunar-uca.xml
./usr/share/rivuva/translations/rivuva_zh_CN.qm"

echo "== control"
# Each alternative group of Depends, one a line, versions dropped: "libc6", "a | b".
depends_groups() {
    sed -E 's/ \([^)]*\)//g; s/, */\n/g' <<<"$(dpkg-deb --field "$1" Depends)"
}
for deb in "$cli_deb" "$gui_deb"; do
    dpkg-deb --field "$deb" Package Version Architecture Section Depends
    [ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "$(basename "$deb"): Version is not $version"
done
[ "$(dpkg-deb --field "$cli_deb" Package)" = rivuva-cli ] || fail "the command-line package is not named rivuva-cli"
[ "$(dpkg-deb --field "$gui_deb" Package)" = rivuva ] || fail "the window's package is not named rivuva"
# rivuva-cli: the C and C++ run-time libraries and libssl, nothing else.
cli_groups=$(depends_groups "$cli_deb")
for group in libc6 libstdc++6 libssl3; do
    grep -qxF "$group" <<<"$cli_groups" || fail "rivuva-cli: Depends lacks '$group'"
done
while read -r group; do
    case $group in
        libc6 | libstdc++6 | libgcc-s1 | libssl3) ;;
        *) fail "rivuva-cli: Depends has '$group'" ;;
    esac
done <<<"$cli_groups"
gui_groups=$(depends_groups "$gui_deb")
for group in rivuva-cli libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 \
    qt6-qpa-plugins "fonts-noto-cjk | fonts-wqy-microhei"; do
    grep -qxF "$group" <<<"$gui_groups" || fail "rivuva: Depends lacks '$group'"
done
gui_depends=$(dpkg-deb --field "$gui_deb" Depends)
grep -qF "rivuva-cli (= $version)" <<<"$gui_depends" || fail "rivuva does not depend on rivuva-cli (= $version)"
grep -qE 'libqt6widgets6 \(>= [0-9]' <<<"$gui_depends" || fail "rivuva: Depends has no version for libqt6widgets6"

echo "== unpacked"
root="$work/root"
dpkg-deb -x "$cli_deb" "$root"
dpkg-deb -x "$gui_deb" "$root"
for tool in rivuva-shred rivuva-store; do
    out=$("$root/usr/bin/$tool" --version) || fail "$tool --version failed"
    [ "$out" = "$tool $version" ] || fail "$tool --version printed '$out'"
    # What the loader actually maps, not only what Depends says.
    if ldd "$root/usr/bin/$tool" | grep -i 'qt'; then
        fail "$tool loads a Qt library"
    fi
done
for page in "$root"/usr/share/man/man1/*.1.gz; do
    name=$(basename "$page" .1.gz)
    if ! text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>"$work/man.err"); then
        fail "man -l $name.1 failed"
    fi
    [ -s "$work/man.err" ] && fail "man -l $name.1 warns: $(cat "$work/man.err")"
    for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" FILES EXAMPLES "SEE ALSO"; do
        grep -qx "$section" <<<"$text" || fail "$name.1 has no $section section"
    done
    echo "$name.1: $(wc -l <<<"$text") lines"
done
for tool in rivuva-shred rivuva-store; do
    bash --norc --noprofile -c 'source "$1" && complete -p "$2" >/dev/null' _ \
        "$root/usr/share/bash-completion/completions/$tool" "$tool" ||
        fail "the completion file of $tool does not register a completion"
done

echo "== installed on a clean system"
# A clean system is one with only Debian's required and essential packages
# and what they depend on, as installed here: apt resolves each package's
# dependencies against that (from this machine's package lists) and says
# what it would install.
clean="$work/clean"
mkdir -p "$clean/cache/archives/partial"
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" { print $2 }' | sort)
queue=$(dpkg-query -W -f='${Package} ${Priority} ${Essential}\n' |
    awk '$2 == "required" || $3 == "yes" { print $1 }' | sort -u)
base=""
while [ -n "$queue" ]; do
    base=$(printf '%s\n%s\n' "$base" "$queue" | sed '/^$/d' | sort -u)
    # The installed packages the queue depends on (every alternative that
    # is installed), not yet in the base.
    queue=$(xargs dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' <<<"$queue" |
        sed -E 's/\([^)]*\)//g; s/:[a-z0-9]+//g; s/[|,]/\n/g' | tr -d ' ' | sed '/^$/d' |
        sort -u | comm -12 - <(echo "$installed") | comm -23 - <(echo "$base"))
done
xargs dpkg-query -s <<<"$base" >"$clean/status"
echo "a clean system: $(wc -l <<<"$base") packages"
if [ -z "$(find /var/lib/apt/lists -maxdepth 1 -name '*_Packages*' -print -quit)" ]; then
    echo "package: no apt package lists (run apt-get update): the resolution is skipped"
else
    simulate() {
        apt-get install --simulate --no-install-recommends -q \
            -o Dir::State::status="$clean/status" -o Dir::Cache="$clean/cache" \
            -o Debug::NoLocking=1 "$@" 2>&1
    }
    if ! cli_plan=$(simulate "$cli_deb"); then
        echo "$cli_plan"
        fail "apt cannot install rivuva-cli on a clean system"
    fi
    cli_installs=$(awk '$1 == "Inst" { print $2 }' <<<"$cli_plan" | sort)
    echo "rivuva-cli brings: $(tr '\n' ' ' <<<"$cli_installs")"
    grep -qx rivuva-cli <<<"$cli_installs" || fail "apt would not install rivuva-cli"
    if grep -iE 'qt|fonts-|x11|xcb|wayland|gl' <<<"$cli_installs"; then
        fail "rivuva-cli would bring the packages above to a clean system"
    fi
    if ! gui_plan=$(simulate "$cli_deb" "$gui_deb"); then
        echo "$gui_plan"
        fail "apt cannot install rivuva on a clean system"
    fi
    gui_installs=$(awk '$1 == "Inst" { print $2 }' <<<"$gui_plan" | sort)
    echo "rivuva brings $(wc -l <<<"$gui_installs") packages"
    for package in rivuva rivuva-cli libqt6widgets6 qt6-qpa-plugins; do
        grep -qx "$package" <<<"$gui_installs" || fail "apt would not install $package with rivuva"
    done
    # rivuva alone needs rivuva-cli.
    alone=$(simulate "$gui_deb" || true)
    grep -qE '^Inst rivuva-cli |rivuva-cli.*(not installable|not going to be installed)' <<<"$alone" ||
        fail "rivuva installs without rivuva-cli"
fi
# Then both for real, into a file system tree of their own with its own
# package database: the packages unpack, register and remove as dpkg sees
# them. (Its dependencies are those of the machine, hence --force-depends.)
system="$work/system"
mkdir -p "$system/var/lib/dpkg/info" "$system/var/lib/dpkg/updates"
touch "$system/var/lib/dpkg/status" "$system/var/lib/dpkg/available"
in_system() { dpkg --root="$system" --log=/dev/null --force-depends --force-script-chrootless "$@"; }
in_system -i "$cli_deb" >"$work/dpkg.log" 2>&1 || fail "dpkg cannot install rivuva-cli: $(cat "$work/dpkg.log")"
[ -x "$system/usr/bin/rivuva-shred" ] || fail "rivuva-cli installed no rivuva-shred"
[ -e "$system/usr/bin/rivuva" ] && fail "rivuva-cli installed the window"
in_system -i "$gui_deb" >"$work/dpkg.log" 2>&1 || fail "dpkg cannot install rivuva: $(cat "$work/dpkg.log")"
[ -x "$system/usr/bin/rivuva" ] || fail "rivuva installed no rivuva"
in_system -r rivuva rivuva-cli >"$work/dpkg.log" 2>&1 || fail "dpkg cannot remove both: $(cat "$work/dpkg.log")"
left=$(find "$system" -path "$system/var" -prune -o -type f -print | head)
[ -z "$left" ] || fail "files left after removing both: $left"

echo "== lintian"
# Tags of severity error make lintian fail; the rest is shown.
for deb in "$cli_deb" "$gui_deb"; do
    log="$work/lintian-$(basename "$deb" .deb).log"
    if ! lintian --fail-on error --info --display-experimental "$deb" 2>&1 | tee "$log"; then
        fail "lintian reports errors on $(basename "$deb")"
    fi
    grep -q '^[EW]: ' "$log" && fail "lintian reports errors or warnings on $(basename "$deb")"
done

if [ "$failures" -ne 0 ]; then
    echo "package: $failures problem(s) with the packages" >&2
    exit 1
fi
echo "package: $(basename "$cli_deb") ($(du -k "$cli_deb" | cut -f1) KiB) and" \
    "$(basename "$gui_deb") ($(du -k "$gui_deb" | cut -f1) KiB) passed"
rm -rf "$work"
