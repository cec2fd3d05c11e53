#!/usr/bin/env bash
# Sets up when needed, builds both targets and runs every test (Linux natively, Windows under Wine).
set -uo pipefail
cd "$(dirname "$0")"
./tools/setup.sh || exit 1
setup_time=$SECONDS
jobs="${JOBS:-$(nproc)}"
# Each phase's time, printed at the end: phase NAME SECONDS.
phases=()
phase() { phases+=("$(printf '%-34s %4d:%02d' "$1" $(($2 / 60)) $(($2 % 60)))"); }
report_phases() {
  echo "== Phases (minutes:seconds; the Windows checks ran beside the sanitizer build)"
  printf '  %s\n' "${phases[@]}"
  phase_total=$SECONDS
  printf '  %-34s %4d:%02d\n' "whole run" $((phase_total / 60)) $((phase_total % 60))
}
# build PRESET [TARGET...]: the whole preset, or only the targets named.
build() {
  local preset="$1"; shift
  if [ ! -f "build/$preset/build.ninja" ]; then cmake --preset "$preset" >/dev/null || return 1; fi
  cmake --build "build/$preset" -j "$jobs" ${1:+--target "$@"} || return 1
}
# The Linux suite is built once, with AddressSanitizer and UndefinedBehaviorSanitizer, and run
# test by test and then as one shuffled process: any memory error or undefined behaviour ends
# the test that met it. The plain Linux build is
# the launcher itself, whose window the screenshots check.
phase "Setup" "$setup_time"
start=$SECONDS
build linux orvandel || { echo "linux build failed"; exit 1; }
phase "Linux build" $((SECONDS - start)); start=$SECONDS
build windows || { echo "windows build failed"; exit 1; }
phase "Windows build" $((SECONDS - start))

# The Windows checks run under Wine while the sanitizer build compiles: they mostly wait on
# Wine and on the programs they start. Nothing of the Linux suite runs beside them (its
# stand-in games and Wine's would see each other).
windows_checks() {
  local status=0 start=$SECONDS
  echo "== Windows suite (Wine)"
  ./tools/wine-session start
  timeout 1800 ctest --test-dir build/windows --timeout 1500 -V 2>&1 | grep -v "^[0-9]*: Test command\|^UpdateCTestConfiguration\|^Parse Config\|^Constructing\|^Checking test\|^Test timeout\|^Internal ctest" | tail -n 60
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
  ./tools/wine-session stop
  echo "windows-phase Windows suite (Wine) $((SECONDS - start))"; start=$SECONDS
  echo "== Window screenshots (Windows build under Wine)"
  timeout 1200 python3 tools/check_screenshots.py build/windows --wine || status=1
  echo "windows-phase Windows screenshots $((SECONDS - start))"
  return $status
}
windows_log="$(mktemp)"
windows_checks >"$windows_log" 2>&1 &
windows_pid=$!
start=$SECONDS
# At low priority, so that the time-outs of the Windows checks see the machine they expect.
(renice -n 15 -p "$BASHPID" >/dev/null; build linux-asan)
asan_built=$?
phase "Sanitizer build" $((SECONDS - start))
wait "$windows_pid"
status=$?
grep -v '^windows-phase ' "$windows_log"
while read -r _ name; do
  phase "${name% *}" "${name##* }"
done < <(grep '^windows-phase ' "$windows_log")
rm -f "$windows_log"
[ "$asan_built" -eq 0 ] || { echo "linux-asan build failed"; exit 1; }

start=$SECONDS
echo "== Linux suite (sanitizers)"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
  timeout 1800 ctest --test-dir build/linux-asan -j "$jobs" --timeout 600 --output-on-failure | tail -n 30
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1

phase "Linux suite (sanitizers)" $((SECONDS - start)); start=$SECONDS

# The same suite once more as one process, its tests in an order drawn anew each run: a test
# that passes only after another, or only on a fresh process, fails here. The printed seed
# repeats the order (SHUFFLE_SEED=N ./test.sh, or the test program with --gtest_shuffle
# --gtest_random_seed=N). Nothing runs beside it: its stand-in games would meet others'.
seed="${SHUFFLE_SEED:-$(((RANDOM * 32768 + RANDOM) % 99999 + 1))}"
echo "== Linux suite as one shuffled process (sanitizers, seed $seed)"
ASAN_OPTIONS="detect_leaks=0:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1" \
  timeout 1500 build/linux-asan/orvandel_tests --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 \
  >build/linux-asan/one-process.log 2>&1
one_process=$?
tail -n 30 build/linux-asan/one-process.log
[ "$one_process" -eq 0 ] || { echo "failed (seed $seed); the whole output: build/linux-asan/one-process.log"; status=1; }
phase "Linux one process (seed $seed)" $((SECONDS - start)); start=$SECONDS

echo "== Window screenshots (Linux)"
timeout 600 python3 tools/check_screenshots.py build/linux || status=1
phase "Linux screenshots" $((SECONDS - start)); start=$SECONDS

echo "== Format"
./tools/check_format.sh || status=1
phase "Format" $((SECONDS - start))
report_phases
exit $status
