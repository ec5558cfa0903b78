#!/usr/bin/env bash
# Installs what is missing, builds Rivuva and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo

if [ -x build/src/app/rivuva ] && [ -f scripts/run-gui.sh ]; then
  exec bash scripts/run-gui.sh build/src/app/rivuva "$@"
fi
exec build/src/cli/shred/rivuva-shred --help
