#!/usr/bin/env bash
# Sets up when needed, builds both targets and runs every test (Linux natively, Windows under Wine).
set -uo pipefail
cd "$(dirname "$0")"
./tools/setup.sh || exit 1
jobs="${JOBS:-$(nproc)}"
# build PRESET [TARGET...]: the whole preset, or only the targets named.
build() {
  local preset="$1"; shift
  if [ ! -f "build/$preset/build.ninja" ]; then cmake --preset "$preset" >/dev/null || return 1; fi
  cmake --build "build/$preset" -j "$jobs" ${1:+--target "$@"} || return 1
}
# The Linux suite is built and run once, with AddressSanitizer and UndefinedBehaviorSanitizer:
# any memory error or undefined behaviour ends the test that met it. The plain Linux build is
# the launcher itself, whose window the screenshots check.
build linux orvandel || { echo "linux build failed"; exit 1; }
build windows || { echo "windows build failed"; exit 1; }
build linux-asan || { echo "linux-asan build failed"; exit 1; }

status=0
echo "== Linux suite (sanitizers)"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
  timeout 1800 ctest --test-dir build/linux-asan -j "$jobs" --timeout 600 --output-on-failure | tail -n 30
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

echo "== Window screenshots (Linux)"
timeout 600 python3 tools/check_screenshots.py build/linux || status=1

echo "== Windows suite (Wine)"
./tools/wine-session start
timeout 1800 ctest --test-dir build/windows --timeout 1500 -V 2>&1 | grep -v "^[0-9]*: Test command\|^UpdateCTestConfiguration\|^Parse Config\|^Constructing\|^Checking test\|^Test timeout\|^Internal ctest" | tail -n 60
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
./tools/wine-session stop

echo "== Window screenshots (Windows build under Wine)"
timeout 1200 python3 tools/check_screenshots.py build/windows --wine || status=1
exit $status
