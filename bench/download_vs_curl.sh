#!/usr/bin/env bash
# Downloads a 512 MiB body from a loopback server with our client
# (build/bench/download_file) and with `curl -s -o`, alternately, and prints
# the best time of each, their ratio and our peak resident memory.
# Bars: ratio <= 1.10, peak memory < 16 MiB.
#   bench/download_vs_curl.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-3}
work=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

mkdir "$work/root"
head -c $((512 << 20)) /dev/urandom > "$work/root/body.bin"
python3 "$here/../tests/support/http_test_server.py" --port-file "$work/port" --root "$work/root" &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
url="http://127.0.0.1:$(cat "$work/port")/files/body.bin"

seconds() { # command... -> elapsed seconds of one run
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }'
}

smaller() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a < b) ? a : b }'; }

best_ours=""; best_curl=""; peak_kib=0
for _ in $(seq "$rounds"); do
  rm -f "$work/ours.bin" "$work/curl.bin"
  t=$(seconds /usr/bin/time -f %M -o "$work/rss" "$build/bench/download_file" "$url" "$work/ours.bin")
  rss=$(cat "$work/rss"); [ "$rss" -gt "$peak_kib" ] && peak_kib=$rss
  best_ours=$(smaller "$t" "$best_ours")
  t=$(seconds curl -s -o "$work/curl.bin" "$url")
  best_curl=$(smaller "$t" "$best_curl")
  cmp -s "$work/ours.bin" "$work/root/body.bin" || { echo "ours: wrong body" >&2; exit 1; }
done

ratio=$(awk -v a="$best_ours" -v b="$best_curl" 'BEGIN { printf "%.3f", a / b }')
printf 'download 512 MiB: ours %.3f s, curl %.3f s, ratio %.3f (bar 1.10); peak RSS %d KiB (bar 16384)\n' \
  "$best_ours" "$best_curl" "$ratio" "$peak_kib"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.10) }' && [ "$peak_kib" -lt 16384 ]
