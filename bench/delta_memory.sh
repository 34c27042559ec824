#!/usr/bin/env bash
# Applying a delta to a 512 MiB file: peak resident memory (must stay under
# 64 MiB) and wall time against `acm unpack` of the full package, in one run.
set -euo pipefail
build=${LMU_BUILD_DIR:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
head -c $((512 << 20)) /dev/urandom > "$work/old"
# The new file is the old one's halves swapped with 1 MiB of new bytes between
# them and the first byte of every MiB raised by one; the delta is written
# directly in its format (control, difference and extra streams).
python3 - "$work" <<'PY'
import os, struct, sys, zlib
work = sys.argv[1]
half, chunk = 256 << 20, 1 << 20
old = open(os.path.join(work, "old"), "rb").read()
inserted = os.urandom(chunk)
diff_chunk = b"\x01" + bytes(chunk - 1)
records = [(half, half, len(inserted)), (-2 * half, half, 0)]
new_crc = 0
diff = zlib.compressobj(9)
diff_bytes = []
with open(os.path.join(work, "new"), "wb") as out:
    def put(piece):
        global new_crc
        new_crc = zlib.crc32(piece, new_crc)
        out.write(piece)
    def copy(start):
        for at in range(start, start + half, chunk):
            piece = bytearray(old[at:at + chunk])
            piece[0] = (piece[0] + 1) & 0xFF
            put(piece)
            diff_bytes.append(diff.compress(diff_chunk))
    copy(half)
    put(inserted)
    copy(0)
diff_bytes.append(diff.flush())
control = zlib.compress(b"".join(struct.pack("<qQQ", *r) for r in records), 9)
diff_stream = b"".join(diff_bytes)
extra = zlib.compress(inserted, 9)
header = (b"LMUDELTA" + struct.pack("<IIQQII", 1, 0, len(old), half * 2 + len(inserted), zlib.crc32(old), new_crc)
          + struct.pack("<QQQ", len(control), len(diff_stream), len(extra)))
with open(os.path.join(work, "new.delta"), "wb") as f:
    f.write(header + control + diff_stream + extra)
PY
mkdir "$work/unpacked"
"$build/bin/acm" pack "$work/new.acm" "$work/new"
start=$(date +%s.%N)
"$build/bin/acm" unpack "$work/new.acm" "$work/unpacked/new"
unpack=$(echo "$(date +%s.%N) - $start" | bc)
start=$(date +%s.%N)
/usr/bin/time -v "$build/bench/delta_apply_file" "$work/new.delta" "$work/old" "$work/applied" 2> "$work/time"
apply=$(echo "$(date +%s.%N) - $start" | bc)
kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
cmp "$work/applied" "$work/new"
echo "delta on 512 MiB: peak RSS ${kib} KiB ($((kib / 1024)) MiB, bar 64 MiB); apply ${apply} s, acm unpack ${unpack} s," \
     "ratio $(echo "scale=2; $apply / $unpack" | bc) (bar <= 1)"
[ "$kib" -lt $((64 * 1024)) ]
