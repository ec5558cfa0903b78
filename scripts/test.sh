#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test: the whole
# suite (with the Debian package test, label "package", which builds the
# package from this build tree), the non-GUI suite again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short run of the
# store fuzzer.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

bash scripts/setup.sh

echo "== build"
bash scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== tests"
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j 2) | tee build/ctest.log

echo "== build (sanitizers)"
bash scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DRIVUVA_SANITIZE=ON \
  -DRIVUVA_GUI=OFF -DRIVUVA_BENCH=OFF -DRIVUVA_LONG_TESTS=OFF
echo "== tests (sanitizers)"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j 2) | tee build-asan/ctest.log

if [ -f scripts/fuzz-store.sh ]; then
  echo "== fuzz (60 s)"
  bash scripts/fuzz-store.sh 60
fi

# One closing line for both suites.
summary() { grep -Eo '[0-9]+ tests failed out of [0-9]+' "$1" | tail -1 | awk '{print $6 - $1, $1}'; }
read -r passed failed < <(summary build/ctest.log)
read -r passed_asan failed_asan < <(summary build-asan/ctest.log)
echo "$((passed + passed_asan)) passed, $((failed + failed_asan)) failed"
