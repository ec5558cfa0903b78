#!/usr/bin/env bash
# Builds the store's fuzz target with clang and runs it for SECONDS seconds on
# a copy of the seed corpus. Exits non-zero when the fuzzer finds a crash, a
# hang or a memory error; the input that caused it is left in the build
# folder as crash-*, timeout-* or leak-*.
#
#   bash scripts/fuzz-store.sh SECONDS
set -euo pipefail

seconds="${1:-60}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${RIVUVA_FUZZ_BUILD_DIR:-$root/build-fuzz-store}"
sanitizers="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DRIVUVA_FUZZ=ON -DRIVUVA_GUI=OFF -DRIVUVA_TESTS=OFF -DRIVUVA_BENCH=OFF \
    -DCMAKE_C_FLAGS="$sanitizers" -DCMAKE_CXX_FLAGS="$sanitizers" >/dev/null
cmake --build "$build" --target store_fuzzer -j2

corpus="$build/corpus-run"
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$root"/fuzz/corpus/store/* "$corpus"/

UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
ASAN_OPTIONS=detect_leaks=1 \
"$build/fuzz/store_fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=8192 -artifact_prefix="$build/" -print_final_stats=1 "$corpus"
