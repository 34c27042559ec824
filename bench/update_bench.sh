#!/usr/bin/env bash
# A whole update of 500 files (1 KiB to 4 MiB, about 300 MiB) from nginx on
# 127.0.0.1: LMUpdate in mode "false" against curl + unzip + cp doing the same
# (each package fetched, unpacked and copied into place), in the same run.
# LMUpdate's time excludes its fixed pauses (2 s at the start, 10 ms after
# each extraction). Bars: ratio <= 0.8, peak resident memory < 64 MiB.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${LMU_BUILD_DIR:-$PWD/build}
LMUPDATE=$BUILD/bin/LMUpdate
ACM=$BUILD/bin/acm
FILES=500
ROUNDS=${ROUNDS:-2}
for tool in "$LMUPDATE" "$ACM" /usr/bin/time curl unzip nginx; do
  command -v "$tool" >/dev/null || { echo "update_bench: missing $tool" >&2; exit 1; }
done

tmp=$(mktemp -d /tmp/lmu-update-bench.XXXXXX)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

echo "update_bench: making the release of $FILES files" >&2
python3 - "$ACM" "$tmp" "$FILES" <<'PY'
import os, random, sys
sys.path.insert(0, "tests/e2e")
from release import make_release
acm, tmp, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
rng = random.Random(9)
client = os.path.join(tmp, "client")
low, high = 1024, 4 * 1024 * 1024
for i in range(count):
    # Skewed toward small files as in a real client; about 300 MiB in all.
    size = int(low + (high - low) * (i / (count - 1)) ** 5.7)
    folder = os.path.join(client, f"part{i % 10}")
    os.makedirs(folder, exist_ok=True)
    # Half random, half text: packages that deflate somewhat.
    text = b"".join(b"line %d of file %d\n" % (rng.randrange(10**6), i) for _ in range(size // 40 + 1))
    with open(os.path.join(folder, f"file{i:03d}.bin"), "wb") as f:
        f.write((rng.randbytes(size // 2) + text)[:size])
make_release(acm, client, os.path.join(tmp, "release"))
PY
du -sm "$tmp/client" "$tmp/release" | sed 's/^/update_bench: MiB /' >&2

python3 tests/e2e/e2e_support.py serve "$tmp/release" >"$tmp/url" &
server=$!
for _ in $(seq 100); do [ -s "$tmp/url" ] && break; sleep 0.1; done
url=$(cat "$tmp/url")

# The reference: every package of the manifest with curl, unzip and cp.
reference() {
  local root=$1 work=$1/work install=$1/install
  mkdir -p "$work" "$install"
  curl -sf -o "$work/Update.ini" "$url/Update.ini"
  tr -d '\r' <"$work/Update.ini" | sed -n 's/^targetpath=@appdir@\\//p' | tr '\\' '/' |
  while read -r rel; do
    name=${rel##*/}
    curl -sf -o "$work/$name.acm" "$url/$name.acm"
    unzip -qo "$work/$name.acm" -d "$work"
    [ -d "$install/${rel%/*}" ] || mkdir -p "$install/${rel%/*}"
    cp "$work/$name" "$install/$rel"
    rm -f "$work/$name" "$work/$name.acm"
  done
}

lmupdate() {
  local root=$1
  mkdir -p "$root/docs" "$root/config/QUILLON" "$root/system" "$root/runtime" "$root/setup"
  echo "setup_path=$root/setup" >"$root/config/QUILLON/WORKDESK.conf"
  env -u DISPLAY XDG_DOCUMENTS_DIR="$root/docs" XDG_CONFIG_HOME="$root/config" \
    XDG_CONFIG_DIRS="$root/none" LMUPDATE_SYSTEM_DIR="$root/system" XDG_RUNTIME_DIR="$root/runtime" \
    /usr/bin/time -v -o "$root/time.txt" "$LMUPDATE" "$url" "" false
}

seconds() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", ($1) }"; }
best_ref="" best_lmu="" peak_kib=0
for round in $(seq "$ROUNDS"); do
  sync
  start=$(seconds); reference "$tmp/ref$round"; ref=$(calc "$(seconds) - $start")
  sync
  start=$(seconds); status=0; lmupdate "$tmp/lmu$round" || status=$?; lmu=$(calc "$(seconds) - $start")
  [ "$status" -eq 0 ] || { echo "update_bench: LMUpdate failed with $status" >&2; exit 1; }
  diff -r "$tmp/ref$round/install" "$tmp/lmu$round/setup/lumora" >/dev/null ||
    { echo "update_bench: the two installations differ" >&2; exit 1; }
  kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$tmp/lmu$round/time.txt")
  (( kib > peak_kib )) && peak_kib=$kib
  echo "update_bench: round $round: curl+unzip+cp $ref s, LMUpdate $lmu s with its pauses, peak $kib KiB" >&2
  best_ref=$(calc "${best_ref:-$ref} < $ref ? ${best_ref:-$ref} : $ref")
  best_lmu=$(calc "${best_lmu:-$lmu} < $lmu ? ${best_lmu:-$lmu} : $lmu")
  rm -rf "$tmp/ref$round" "$tmp/lmu$round"
done

pauses=$(calc "2 + $FILES * 0.010")
work=$(calc "$best_lmu - $pauses")
ratio=$(calc "$work / $best_ref")
echo "update of $FILES files (best of $ROUNDS): LMUpdate $work s ($best_lmu s less $pauses s of pauses)," \
  "curl+unzip+cp $best_ref s, ratio $ratio (bar <= 0.8)"
echo "LMUpdate peak resident memory: $(calc "$peak_kib / 1024") MiB (bar < 64)"
if [ "$(calc "$ratio <= 0.8 && $peak_kib < 65536")" = "1.000" ]; then
  echo "update_bench: PASS"
else
  echo "update_bench: FAIL"
  exit 1
fi
