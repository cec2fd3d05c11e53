#!/usr/bin/env bash
# Fails when a C++ file of the project is not in the house format (.clang-format); prints
# the files to run clang-format -i on.
set -u
cd "$(dirname "$0")/.." || exit 2
command -v clang-format >/dev/null || { echo "clang-format is missing (tools/setup.sh installs it)"; exit 1; }
mapfile -t files < <(git ls-files -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' 'bench/*.h' 'bench/*.cpp')
[ "${#files[@]}" -gt 0 ] || { echo "no files to check"; exit 1; }
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ "${#bad[@]}" -gt 0 ]; then
  echo "not in the house format (clang-format -i these):"; printf '  %s\n' "${bad[@]}"; exit 1
fi
echo "format: ${#files[@]} files checked"
