#!/usr/bin/env bash
# acm against Info-ZIP on a 256 MiB file of mixed text-like and random bytes:
#   acm pack   vs zip -8     (time ratio, bar 1.10)
#   acm unpack vs unzip -o   (time ratio, bar 1.10), same archive
#   peak resident memory of acm (bar 16 MiB)
# usage: bench/archive_bench.sh [BUILD_DIR] [SIZE_MIB]
set -euo pipefail

build=${1:-build}
mib=${2:-256}
acm=$(realpath "$build/bin/acm")
work=$(mktemp -d "${TMPDIR:-/tmp}/archive-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work/data.bin" "$mib" <<'PY'
import os, random, sys
path, mib = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
words = [b"update", b"manifest", b"client", b"version", b"lumora", b"package", b"entry", b"value"]
with open(path, "wb") as f:
    for block in range(mib):
        parts = []
        size = 0
        while size < 1 << 20:
            if rng.random() < 0.7:
                line = b" ".join(rng.choice(words) for _ in range(rng.randint(3, 12)))
                part = line + b" %d\n" % rng.randint(0, 99999)
            else:
                part = os.urandom(rng.randint(16, 96))
            parts.append(part)
            size += len(part)
        f.write(b"".join(parts)[: 1 << 20])
PY

# run NAME COMMAND...: CPU seconds (user + system) and peak RSS (KiB) into $secs
# and $rss. CPU time, not wall time: the machine is shared, and waiting for a
# core says nothing about either program.
run() {
  local name=$1
  shift
  /usr/bin/time -v -o "$work/$name.time" "$@" >/dev/null
  secs=$(awk -F': ' '/User time|System time/ {s += $2} END {print s}' "$work/$name.time")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/$name.time")
}

cd "$work"
run zip zip -q -8 ref.zip data.bin
zip_s=$secs
run pack "$acm" pack ours.acm data.bin
pack_s=$secs pack_rss=$rss
mkdir -p out-unzip out-acm
run unzip unzip -o -q ref.zip -d out-unzip
unzip_s=$secs
run unpack "$acm" unpack ref.zip out-acm/data.bin
unpack_s=$secs unpack_rss=$rss
cmp -s data.bin out-acm/data.bin || { echo "acm unpack wrote other bytes" >&2; exit 1; }

status=0
report() {  # report LABEL OURS THEIRS
  local ratio
  ratio=$(awk -v a="$2" -v b="$3" 'BEGIN {printf "%.3f", a / b}')
  local verdict=ok
  awk -v r="$ratio" 'BEGIN {exit !(r > 1.10)}' && verdict=SLOW && status=1
  printf '%-28s %7.2fs vs %7.2fs CPU  ratio %s  %s\n' "$1" "$2" "$3" "$ratio" "$verdict"
}
echo "data: ${mib} MiB; packed by zip -8 to $(stat -c %s ref.zip) bytes, by acm to $(stat -c %s ours.acm) bytes"
report "acm pack / zip -8" "$pack_s" "$zip_s"
report "acm unpack / unzip -o" "$unpack_s" "$unzip_s"
for m in "pack $pack_rss" "unpack $unpack_rss"; do
  set -- $m
  verdict=ok
  [ "$2" -ge 16384 ] && verdict=HIGH && status=1
  printf 'peak RSS of acm %-12s %6d KiB  %s\n' "$1" "$2" "$verdict"
done
exit $status
