#!/usr/bin/env bash
# A whole update of 500 files (1 KiB to 4 MiB, about 300 MiB) from nginx on
# 127.0.0.1: LMUpdate in mode "false" against curl + unzip + cp doing the same
# (each package fetched, unpacked and copied into place), in the same run.
# The release is signed; LMUpdate runs once without and once with
# update_public_key (Update.sig checked, every package hashed as it arrives).
# LMUpdate's time excludes its fixed pauses (2 s at the start, 10 ms after
# each extraction). Bars: ratio <= 0.8, peak resident memory < 64 MiB,
# verifying run <= 1.05 times the plain one.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${LMU_BUILD_DIR:-$PWD/build}
LMUPDATE=$BUILD/bin/LMUpdate
LMPUBLISH=$BUILD/bin/lmpublish
FILES=500
ROUNDS=${ROUNDS:-2}
for tool in "$LMUPDATE" "$LMPUBLISH" /usr/bin/time curl unzip nginx; do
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
python3 - "$tmp" "$FILES" <<'PY'
import os, random, sys
tmp, count = sys.argv[1], int(sys.argv[2])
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
PY
public_key=$("$LMPUBLISH" keygen "$tmp/release.key")
"$LMPUBLISH" "$tmp/client" "$tmp/release" --quiet --sign "$tmp/release.key"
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

# lmupdate ROOT [PUBLIC_KEY]
lmupdate() {
  local root=$1
  mkdir -p "$root/docs" "$root/config/QUILLON" "$root/system" "$root/runtime" "$root/setup"
  echo "setup_path=$root/setup" >"$root/config/QUILLON/WORKDESK.conf"
  [ -z "${2:-}" ] || echo "update_public_key=$2" >>"$root/config/QUILLON/WORKDESK.conf"
  env -u DISPLAY XDG_DOCUMENTS_DIR="$root/docs" XDG_CONFIG_HOME="$root/config" \
    XDG_CONFIG_DIRS="$root/none" LMUPDATE_SYSTEM_DIR="$root/system" XDG_RUNTIME_DIR="$root/runtime" \
    /usr/bin/time -v -o "$root/time.txt" "$LMUPDATE" "$url" "" false
}

seconds() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.3f\", ($1) }"; }
# timed_lmupdate ROOT [PUBLIC_KEY]: one run into $lmu (seconds), checked.
timed_lmupdate() {
  sync
  local start status=0
  start=$(seconds); lmupdate "$@" || status=$?; lmu=$(calc "$(seconds) - $start")
  [ "$status" -eq 0 ] || { echo "update_bench: LMUpdate failed with $status" >&2; exit 1; }
  diff -r "$tmp/ref$round/install" "$1/setup/lumora" >/dev/null ||
    { echo "update_bench: the two installations differ" >&2; exit 1; }
  kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$1/time.txt")
  (( kib > peak_kib )) && peak_kib=$kib
  rm -rf "$1"
}

best_ref="" best_lmu="" best_signed="" peak_kib=0
for round in $(seq "$ROUNDS"); do
  sync
  start=$(seconds); reference "$tmp/ref$round"; ref=$(calc "$(seconds) - $start")
  timed_lmupdate "$tmp/lmu$round"
  plain=$lmu
  timed_lmupdate "$tmp/signed$round" "$public_key"
  signed=$lmu
  echo "update_bench: round $round: curl+unzip+cp $ref s, LMUpdate $plain s, verifying $signed s with its pauses," \
    "peak $peak_kib KiB" >&2
  best_ref=$(calc "${best_ref:-$ref} < $ref ? ${best_ref:-$ref} : $ref")
  best_lmu=$(calc "${best_lmu:-$plain} < $plain ? ${best_lmu:-$plain} : $plain")
  best_signed=$(calc "${best_signed:-$signed} < $signed ? ${best_signed:-$signed} : $signed")
  rm -rf "$tmp/ref$round"
done

pauses=$(calc "2 + $FILES * 0.010")
work=$(calc "$best_lmu - $pauses")
ratio=$(calc "$work / $best_ref")
signed_work=$(calc "$best_signed - $pauses")
cost=$(calc "$signed_work / $work")
echo "update of $FILES files (best of $ROUNDS): LMUpdate $work s ($best_lmu s less $pauses s of pauses)," \
  "curl+unzip+cp $best_ref s, ratio $ratio (bar <= 0.8)"
echo "verifying a signed release: $signed_work s against $work s, ratio $cost (bar <= 1.05)"
echo "LMUpdate peak resident memory: $(calc "$peak_kib / 1024") MiB (bar < 64)"
if [ "$(calc "$ratio <= 0.8 && $cost <= 1.05 && $peak_kib < 65536")" = "1.000" ]; then
  echo "update_bench: PASS"
else
  echo "update_bench: FAIL"
  exit 1
fi
