#!/usr/bin/env bash
# Builds and runs the install benchmark; prints one ratio per figure.
# Quick run: BENCH_FILES=2000 BENCH_VERIFY_MIB=256 BENCH_ARCHIVE_MIB=128 bench/run_install.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
[ -f "$here/build/linux/build.ninja" ] || cmake --preset linux >/dev/null
cmake --build "$here/build/linux" --target install_bench -j4 >/dev/null
"$here/build/linux/bench/install_bench" "$here"
