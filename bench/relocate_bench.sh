#!/usr/bin/env bash
# Moving the install, measured through `orvandel --move-install`, against standalone tools.
#   1. Same-volume move (rename mode) of installs of 1k, 10k and 50k files: the time should
#      not grow with the file count beyond the planning walk (one metadata call per file).
#      Baseline: `mv` of the same top-level entries.
#   2. Cross-volume copy move of 2 GiB (disk -> /dev/shm): against `cp -r` + `sync` +
#      `openssl dgst -sha256` over the copy, in one run. Goal: within 1.15x.
# Sizes can be made smaller: BENCH_COPY_MIB=256 bench/relocate_bench.sh
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
[ -f "$here/build/linux/build.ninja" ] || cmake --preset linux >/dev/null
cmake --build "$here/build/linux" --target orvandel -j4 >/dev/null
copy_mib="${BENCH_COPY_MIB:-2048}"
work="$(mktemp -d /tmp/orvandel-relocate-bench.XXXXXX)"
shm="$(mktemp -d /dev/shm/orvandel-relocate-bench.XXXXXX)"
trap 'rm -rf "$work" "$shm"' EXIT

now() { date +%s.%N; }
secs() { python3 -c "print(f'{$2 - $1:.3f}')"; }
ratio() { python3 -c "print(f'{$1 / $2:.2f}')"; }

# A launcher folder of its own (a hard link to the build), an install beside LOCALAPPDATA.
setup_world() {
  local root="$1"
  mkdir -p "$root/launcher" "$root/local/Programs/Orvandel/.orvandel"
  ln -f "$here/build/linux/orvandel" "$root/launcher/orvandel" 2>/dev/null || cp "$here/build/linux/orvandel" "$root/launcher/orvandel"
  echo '{"components":{"core":{"version":"1","files":{"mod/a":"00"}}}}' >"$root/local/Programs/Orvandel/.orvandel/state.json"
}

# N small files spread over 100 folders under mod/ and natives/.
fill_files() {
  python3 - "$1" "$2" <<'PY'
import os, sys
root, n = sys.argv[1], int(sys.argv[2])
for i in range(n):
    d = os.path.join(root, "mod" if i % 2 else "natives", f"d{i % 100:02d}")
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, f"f{i}.bin"), "wb") as f:
        f.write(b"x" * 64)
PY
}

echo "== same-volume move (rename mode)"
for n in 1000 10000 50000; do
  w="$work/rename-$n"
  setup_world "$w"
  fill_files "$w/local/Programs/Orvandel" "$n"
  t0=$(now)
  LOCALAPPDATA="$w/local" "$w/launcher/orvandel" --move-install "$w/target" >/dev/null
  t1=$(now)
  mkdir -p "$w/mv-target"
  t2=$(now)
  mv "$w/target/mod" "$w/target/natives" "$w/target/.orvandel" "$w/mv-target/"
  t3=$(now)
  ours=$(secs "$t0" "$t1"); theirs=$(secs "$t2" "$t3")
  echo "files=$n  orvandel=${ours}s  mv=${theirs}s  (planning walk included in orvandel)"
  rm -rf "$w"
done

echo "== cross-volume copy move of ${copy_mib} MiB"
w="$work/copy"
setup_world "$w"
python3 - "$w/local/Programs/Orvandel" "$copy_mib" <<'PY'
import os, sys
root, mib = sys.argv[1], int(sys.argv[2])
block = os.urandom(1 << 20)
# A few big files and many middle-sized ones, like a real release.
os.makedirs(os.path.join(root, "mod"), exist_ok=True)
left = mib
i = 0
while left > 0:
    size = min(left, 256 if i < 4 else 8)
    with open(os.path.join(root, "mod", f"part{i}.bin"), "wb") as f:
        for _ in range(size):
            f.write(block)
    left -= size
    i += 1
PY
sync
# Same source, same target volume: the baseline first (it leaves the source in place).
cat "$w/local/Programs/Orvandel/mod/"* >/dev/null
t0=$(now)
cp -r "$w/local/Programs/Orvandel/mod" "$shm/baseline"
sync
find "$shm/baseline" -type f -print0 | xargs -0 openssl dgst -sha256 >/dev/null
t1=$(now)
rm -rf "$shm/baseline"
t2=$(now)
LOCALAPPDATA="$w/local" "$w/launcher/orvandel" --move-install "$shm/target" >/dev/null
t3=$(now)
theirs=$(secs "$t0" "$t1"); ours=$(secs "$t2" "$t3")
echo "orvandel=${ours}s  cp+sync+openssl=${theirs}s  ratio=$(ratio "$ours" "$theirs") (goal <= 1.15)"
