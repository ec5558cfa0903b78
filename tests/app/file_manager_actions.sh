#!/usr/bin/env bash
# Checks that the desktop entry and every file-manager action parse in their
# own format and hand the selection to rivuva. Usage: file_manager_actions.sh SOURCE_DIR
set -euo pipefail
app="$1/src/app"
fm="$app/file-manager"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$app/rivuva.desktop" 2>&1) || fail "rivuva.desktop: $out"
  [ -z "$out" ] || fail "rivuva.desktop: $out"
else
  echo "desktop-file-validate missing (desktop-file-utils): desktop entry not validated"
fi

# Key files of the desktop-entry family that desktop-file-validate does not
# know: groups, keys and the command line.
python3 - "$app/rivuva.desktop" "$fm/dolphin-servicemenu.desktop" "$fm/rivuva.nemo_action" \
    "$fm/caja-action.desktop" <<'PY' || failures=$((failures + 1))
import configparser, sys
want = {
    "rivuva.desktop": ("Desktop Entry", "rivuva %F", ["Name", "Icon", "MimeType"]),
    "dolphin-servicemenu.desktop": ("Desktop Action rivuvaErase", "rivuva -- %F", ["Name", "Icon"]),
    "rivuva.nemo_action": ("Nemo Action", "rivuva -- %F", ["Name", "Selection", "Extensions"]),
    "caja-action.desktop": ("X-Action-Profile paths", "rivuva -- %F", ["MimeTypes"]),
}
bad = 0
for path in sys.argv[1:]:
    name = path.rsplit("/", 1)[-1]
    group, command, keys = want[name]
    parser = configparser.RawConfigParser(strict=True, delimiters=("=",))
    parser.optionxform = str
    try:
        with open(path, encoding="utf-8") as f:
            parser.read_file(f)
    except Exception as error:
        print(f"FAIL: {name}: {error}"); bad += 1; continue
    if parser.get(group, "Exec", fallback=None) != command:
        print(f"FAIL: {name}: Exec is not '{command}'"); bad += 1
    for key in keys:
        if not any(parser.has_option(g, key) for g in parser.sections()):
            print(f"FAIL: {name}: no {key}"); bad += 1
sys.exit(1 if bad else 0)
PY

if command -v xmllint >/dev/null; then
  xmllint --noout "$fm/thunar-uca.xml" || fail "thunar-uca.xml does not parse"
fi
grep -q '<command>rivuva -- %F</command>' "$fm/thunar-uca.xml" || fail "thunar-uca.xml: command"
python3 -c "import ast,sys; ast.parse(open(sys.argv[1]).read())" "$fm/nautilus-rivuva.py" ||
  fail "nautilus-rivuva.py does not parse"
grep -q '"rivuva", "--"' "$fm/nautilus-rivuva.py" || fail "nautilus-rivuva.py: command"

[ "$failures" -eq 0 ] && echo "all file-manager actions parse"
exit "$failures"
