#!/usr/bin/env bash
# Sets up when needed, builds the Linux launcher and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh >&2
if [ ! -f build/linux/build.ninja ]; then cmake --preset linux >/dev/null; fi
cmake --build build/linux -j "$(nproc)" --target orvandel >&2
exec build/linux/orvandel "$@"
