#!/usr/bin/env bash
# Installs what is missing, builds the tree the test command uses and makes
# the Debian packages from it: build/deb/rivuva-cli_<version>_<arch>.deb (the
# command-line tools) and build/deb/rivuva_<version>_<arch>.deb (the window).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cpack --config build/CPackConfig.cmake -B build/deb > build/deb.log 2>&1 || {
    cat build/deb.log
    exit 1
}
ls build/deb/*.deb
