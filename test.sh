#!/usr/bin/env bash
# Sets up when needed, builds both targets and runs every test (Linux natively, Windows under Wine).
set -uo pipefail
cd "$(dirname "$0")"
./tools/setup.sh || exit 1
jobs="${JOBS:-$(nproc)}"
build() {
  if [ ! -f "build/$1/build.ninja" ]; then cmake --preset "$1" >/dev/null || return 1; fi
  cmake --build "build/$1" -j "$jobs" || return 1
}
build linux || { echo "linux build failed"; exit 1; }
build windows || { echo "windows build failed"; exit 1; }
build linux-asan || { echo "linux-asan build failed"; exit 1; }

status=0
echo "== Linux suite"
timeout 1800 ctest --test-dir build/linux -j "$jobs" --timeout 300 --output-on-failure | tail -n 30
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

# The Linux suite once more, built with AddressSanitizer and UndefinedBehaviorSanitizer:
# any memory error or undefined behaviour ends the test that met it.
echo "== Linux suite (sanitizers)"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
  timeout 1800 ctest --test-dir build/linux-asan -j "$jobs" --timeout 600 --output-on-failure | tail -n 30
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
exit $status
