#!/usr/bin/env bash
# Builds rivuva_<version>_<arch>.deb from a built tree and checks it: the file
# list, Depends, the unpacked programs and manual pages, and lintian.
# Usage: package_test.sh CPACK BUILD_DIR WORK_DIR VERSION
set -euo pipefail
cpack=$1
build=$2
work=$3
version=$4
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
deb="$work/out/rivuva_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || {
    ls "$work/out"
    echo "package: no $(basename "$deb")" >&2
    exit 1
}

echo "== file list"
expected_files="./usr/bin/rivuva
./usr/bin/rivuva-shred
./usr/bin/rivuva-store
./usr/share/applications/rivuva.desktop
./usr/share/bash-completion/completions/rivuva-shred
./usr/share/bash-completion/completions/rivuva-store
./usr/share/doc/rivuva/changelog.gz
./usr/share/doc/rivuva/copyright
./usr/share/icons/hicolor/scalable/apps/rivuva.svg
./usr/share/man/man1/rivuva-shred.1.gz
./usr/share/man/man1/rivuva-store.1.gz
./usr/share/man/man1/rivuva.1.gz"
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sort)
while read -r file; do
    fail "missing from the package: $file"
done < <(comm -23 <(sort <<<"$expected_files") <(echo "$files"))
while read -r file; do
    fail "not expected in the package: $file"
done < <(comm -13 <(sort <<<"$expected_files") <(echo "$files"))

echo "== control"
dpkg-deb --field "$deb" Package Version Architecture Section Depends
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "Version is not $version"
depends=$(dpkg-deb --field "$deb" Depends)
# Each alternative group, one a line, versions dropped: "libc6", "a | b".
groups=$(sed -E 's/ \([^)]*\)//g; s/, */\n/g' <<<"$depends")
for group in libc6 libstdc++6 libgcc-s1 libssl3 libqt6core6 libqt6gui6 libqt6widgets6 \
    libqt6svg6 qt6-qpa-plugins "fonts-noto-cjk | fonts-wqy-microhei"; do
    grep -qxF "$group" <<<"$groups" || fail "Depends lacks '$group'"
done
# The shared libraries' entries carry the versions dpkg-shlibdeps found.
grep -qE 'libqt6widgets6 \(>= [0-9]' <<<"$depends" || fail "Depends has no version for libqt6widgets6"

echo "== unpacked"
root="$work/root"
dpkg-deb -x "$deb" "$root"
for tool in rivuva-shred rivuva-store; do
    out=$("$root/usr/bin/$tool" --version) || fail "$tool --version failed"
    [ "$out" = "$tool $version" ] || fail "$tool --version printed '$out'"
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

echo "== lintian"
# Tags of severity error make lintian fail; the rest is shown.
if ! lintian --fail-on error --info --display-experimental "$deb" 2>&1 | tee "$work/lintian.log"; then
    fail "lintian reports errors"
fi
grep -q '^E: ' "$work/lintian.log" && fail "lintian reports errors"

if [ "$failures" -ne 0 ]; then
    echo "package: $failures problem(s) with $(basename "$deb")" >&2
    exit 1
fi
echo "package: $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB) passed"
rm -rf "$work"
