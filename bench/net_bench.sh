#!/usr/bin/env bash
# Download and hashing throughput against the usual tools, on a 1 GiB file served from
# loopback: download_file vs `curl -s -o` + `sha256sum`, and sha256_file vs `sha256sum`.
# Prints both ratios (ours / baseline; below 1 is faster). Needs a Linux build.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="$here/build/linux"
size_mib="${SIZE_MIB:-1024}"
cmake --build "$build" --target download_bench >/dev/null
tool="$(find "$build" -name download_bench -type f -perm -u+x | head -n1)"
work="$(mktemp -d)"
trap 'curl -s "http://127.0.0.1:$port/_/quit" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir -p "$work/site"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$work/site/big.bin"
python3 "$here/tests/fixtures/server.py" --root "$work/site" --port-file "$work/port.json" --lifetime 900 &
for _ in $(seq 100); do [ -f "$work/port.json" ] && break; sleep 0.1; done
port="$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["http"])' "$work/port.json")"
url="http://127.0.0.1:$port/big.bin"
sha="$(sha256sum "$work/site/big.bin" | cut -d' ' -f1)"

seconds() { python3 -c 'import sys,time; print(time.monotonic())'; }
t0=$(seconds); curl -s -o "$work/curl.bin" "$url"; sha256sum "$work/curl.bin" >/dev/null; t1=$(seconds)
base_dl=$(python3 -c "print($t1 - $t0)")
ours_dl=$("$tool" download "$url" "$work/ours.bin" "$sha")
t0=$(seconds); sha256sum "$work/site/big.bin" >/dev/null; t1=$(seconds)
base_hash=$(python3 -c "print($t1 - $t0)")
ours_hash=$("$tool" hash "$work/site/big.bin" 2>/dev/null)
python3 - "$size_mib" "$base_dl" "$ours_dl" "$base_hash" "$ours_hash" <<'PY'
import sys
mib, bd, od, bh, oh = int(sys.argv[1]), *map(float, sys.argv[2:])
print(f"download {mib} MiB: download_file {od:.2f} s ({mib/od:.0f} MiB/s), curl -s -o + sha256sum {bd:.2f} s ({mib/bd:.0f} MiB/s), ratio {od/bd:.2f}")
print(f"hash {mib} MiB: sha256_file {oh:.2f} s ({mib/oh:.0f} MiB/s), sha256sum {bh:.2f} s ({mib/bh:.0f} MiB/s), ratio {oh/bh:.2f}")
PY
