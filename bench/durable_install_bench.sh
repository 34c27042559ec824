#!/usr/bin/env bash
# What durability costs: a whole update of 200 files (1 KiB to 1 MiB, about
# 25 MiB) from nginx on 127.0.0.1, LMUpdate in mode "false" as it is against
# the same run under eatmydata (every fsync and sync a no-op), alternating,
# best of ROUNDS each. Bar: the whole run as it is <= 1.15 times the run
# without flushes. The ratio of the runs less their fixed pauses (2 s at the
# start, 10 ms after each extraction, the same in both) is printed beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${LMU_BUILD_DIR:-$PWD/build}
LMUPDATE=$BUILD/bin/LMUpdate
LMPUBLISH=$BUILD/bin/lmpublish
FILES=200
ROUNDS=${ROUNDS:-3}
for tool in "$LMUPDATE" "$LMPUBLISH" eatmydata nginx; do
  command -v "$tool" >/dev/null || { echo "durable_install_bench: missing $tool" >&2; exit 1; }
done

# The benchmark's files live below the working folder, on the disk under test.
tmp=$(mktemp -d "$PWD/build/lmu-durable-bench.XXXXXX")
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

python3 - "$tmp" "$FILES" <<'PY'
import os, random, sys
tmp, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(5)
low, high = 1024, 1024 * 1024
for i in range(count):
    size = int(low + (high - low) * (i / (count - 1)) ** 3)
    folder = os.path.join(tmp, "client", f"part{i % 8}")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, f"file{i:03d}.bin"), "wb") as f:
        f.write(rng.randbytes(size // 2) + b"x" * (size - size // 2))
PY
"$LMPUBLISH" "$tmp/client" "$tmp/release" --quiet
python3 tests/e2e/e2e_support.py serve "$tmp/release" >"$tmp/url" &
server=$!
for _ in $(seq 100); do [ -s "$tmp/url" ] && break; sleep 0.1; done
url=$(cat "$tmp/url")

seconds() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", ($1) }"; }
# run ROOT [eatmydata]: one whole update into $took (seconds), checked.
run() {
  local root=$1
  shift
  mkdir -p "$root/docs" "$root/config/QUILLON" "$root/system" "$root/runtime" "$root/setup"
  echo "setup_path=$root/setup" >"$root/config/QUILLON/WORKDESK.conf"
  sync
  local start status=0
  start=$(seconds)
  env -u DISPLAY XDG_DOCUMENTS_DIR="$root/docs" XDG_CONFIG_HOME="$root/config" XDG_CONFIG_DIRS="$root/none" \
    LMUPDATE_SYSTEM_DIR="$root/system" XDG_RUNTIME_DIR="$root/runtime" "$@" "$LMUPDATE" "$url" "" false ||
    status=$?
  took=$(calc "$(seconds) - $start")
  [ "$status" -eq 0 ] || { echo "durable_install_bench: LMUpdate failed with $status" >&2; exit 1; }
  diff -r "$tmp/client" "$root/setup/lumora" >/dev/null ||
    { echo "durable_install_bench: the installation is not the client" >&2; exit 1; }
  rm -rf "$root"
  sync
}

best_durable="" best_loose=""
for round in $(seq "$ROUNDS"); do
  run "$tmp/loose$round" eatmydata
  loose=$took
  run "$tmp/durable$round" env
  durable=$took
  echo "durable_install_bench: round $round: $durable s as it is, $loose s without flushes" >&2
  best_durable=$(calc "${best_durable:-$durable} < $durable ? ${best_durable:-$durable} : $durable")
  best_loose=$(calc "${best_loose:-$loose} < $loose ? ${best_loose:-$loose} : $loose")
done
pauses=$(calc "2 + $FILES * 0.010")
whole=$(calc "$best_durable / $best_loose")
work=$(calc "($best_durable - $pauses) / ($best_loose - $pauses)")
echo "update of $FILES files (best of $ROUNDS): $best_durable s as it is, $best_loose s under eatmydata:" \
  "ratio $whole (bar <= 1.15); less $pauses s of pauses: ratio $work"
if [ "$(calc "$whole <= 1.15")" = "1.000" ]; then
  echo "durable_install_bench: PASS"
else
  echo "durable_install_bench: FAIL"
  exit 1
fi
