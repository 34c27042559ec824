#!/usr/bin/env bash
# Peak resident memory of FileCrc on a 1 GiB file (must stay under 16 MiB).
set -euo pipefail
build=${LMU_BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((1 << 30)) /dev/urandom > "$work/big"
/usr/bin/time -v "$build/bench/file_crc_memory" "$work/big" 2> "$work/time" > "$work/out"
kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
expected=$(python3 -c "import zlib,sys; c=0
with open(sys.argv[1],'rb') as f:
    for b in iter(lambda: f.read(1<<20), b''): c=zlib.crc32(b,c)
print('%08x'%c)" "$work/big")
echo "FileCrc of 1 GiB: crc $(cat "$work/out") (python zlib: $expected), peak RSS ${kib} KiB ($((kib / 1024)) MiB)"
[ "$(cat "$work/out")" = "$expected" ] && [ "$kib" -lt $((16 * 1024)) ]
