#!/usr/bin/env bash
# Applying a delta to a 512 MiB file: peak resident memory (must stay under
# 64 MiB) and time against `acm unpack` of the full package, in one run.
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
def count(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)
# Per MiB one changed byte (difference 1), then the rest unchanged.
diff_chunk = count(0) + count(1) + b"\x01" + count(chunk - 1) + count(0)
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
header = (b"LMUDELTA" + struct.pack("<IIQQII", 2, 0, len(old), half * 2 + len(inserted), zlib.crc32(old), new_crc)
          + struct.pack("<QQQ", len(control), len(diff_stream), len(extra)))
with open(os.path.join(work, "new.delta"), "wb") as f:
    f.write(header + control + diff_stream + extra)
PY
mkdir "$work/unpacked"
"$build/bin/acm" pack "$work/new.acm" "$work/new"
# Both write the whole file and flush it; on a shared machine the flush
# dominates and varies, so the two alternate ROUNDS times and the medians
# count, of the wall time and of the processor time (user + system).
rounds=${ROUNDS:-3}
# Writing back the 1.5 GiB just made, or the other's output, would land on
# whichever runs next: each starts after a sync.
for round in $(seq "$rounds"); do
  sync
  /usr/bin/time -f "unpack %e %U %S" "$build/bin/acm" unpack "$work/new.acm" "$work/unpacked/new" 2>> "$work/times"
  rm -f "$work/unpacked/new"
  sync
  /usr/bin/time -v "$build/bench/delta_apply_file" "$work/new.delta" "$work/old" "$work/applied" 2> "$work/time"
  awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, t, ":"); s = t[n] + 60 * t[n - 1]} /User time/ {u = $2}
              /System time/ {y = $2} END {print "apply", s, u, y}' "$work/time" >> "$work/times"
  kib=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  cmp "$work/applied" "$work/new"
  rm -f "$work/applied"
done
python3 - "$work/times" "$kib" <<'PY'
import statistics, sys
runs = {}
for line in open(sys.argv[1]):
    kind, wall, user, system = line.split()
    runs.setdefault(kind, []).append((float(wall), float(user) + float(system)))
wall = {k: statistics.median(w for w, _ in v) for k, v in runs.items()}
cpu = {k: statistics.median(c for _, c in v) for k, v in runs.items()}
kib = int(sys.argv[2])
print(f"delta on 512 MiB: peak RSS {kib} KiB ({kib // 1024} MiB, bar 64 MiB); median of {len(runs['apply'])}: "
      f"apply {wall['apply']:.2f} s, acm unpack {wall['unpack']:.2f} s, ratio {wall['apply'] / wall['unpack']:.2f} "
      f"(bar <= 1); processor time {cpu['apply']:.2f} s / {cpu['unpack']:.2f} s = {cpu['apply'] / cpu['unpack']:.2f}")
PY
[ "$kib" -lt $((64 * 1024)) ]
