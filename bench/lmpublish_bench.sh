#!/usr/bin/env bash
# lmpublish against Info-ZIP on a build folder of 2,000 files, 512 MiB in all
# (sizes varied, text-like and random bytes mixed):
#   lmpublish BUILD OUT  vs  zip -8 -r  (time ratio, bar 0.75)
#   lmpublish BUILD OUT --sign KEY  vs  lmpublish BUILD OUT  (signing's cost, bar 1.05)
# usage: bench/lmpublish_bench.sh [BUILD_DIR] [FILES] [TOTAL_MIB]
set -euo pipefail

build=${1:-${LMU_BUILD_DIR:-build}}
files=${2:-2000}
mib=${3:-512}
lmpublish=$(realpath "$build/bin/lmpublish")
work=$(mktemp -d "${TMPDIR:-/tmp}/lmpublish-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work/client" "$files" "$mib" <<'PY'
import os, random, sys
root, count, mib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
rng = random.Random(11)
words = [b"update", b"manifest", b"client", b"version", b"lumora", b"package", b"entry", b"value"]
# A pool of mixed bytes; each file is a slice of it from its own offset.
parts, size = [], 0
while size < 24 << 20:
    if rng.random() < 0.7:
        part = b" ".join(rng.choice(words) for _ in range(rng.randint(3, 12))) + b" %d\n" % rng.randint(0, 99999)
    else:
        part = os.urandom(rng.randint(16, 96))
    parts.append(part)
    size += len(part)
pool = b"".join(parts)
weights = [rng.lognormvariate(0, 1.5) for _ in range(count)]
total = mib << 20
sizes = [int(w / sum(weights) * total) for w in weights]
sizes[0] += total - sum(sizes)
for i, n in enumerate(sizes):
    folder = os.path.join(root, "module%02d" % (i % 40), "part%d" % (i % 3))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "file%04d.dat" % i), "wb") as f:
        at = rng.randrange(len(pool))
        while n > 0:
            piece = pool[at:at + n]
            f.write(piece)
            n -= len(piece)
            at = 0
PY

# seconds COMMAND...: wall and CPU seconds of the command into $secs and $cpu.
seconds() {
  /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null
  read -r secs user sys <"$work/time"
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}')
}

cd "$work"
seconds zip -q -8 -r ref.zip client
zip_s=$secs zip_cpu=$cpu
seconds "$lmpublish" client out --quiet
ours_s=$secs ours_cpu=$cpu
[ "$(ls out | wc -l)" -eq $((files + 1)) ] || { echo "lmpublish wrote $(ls out | wc -l) files" >&2; exit 1; }
"$lmpublish" keygen release.key >public.key
seconds "$lmpublish" client signed --quiet --sign release.key
signed_s=$secs signed_cpu=$cpu
"$lmpublish" verify signed --key public.key || { echo "the signed release does not verify" >&2; exit 1; }

ratio=$(awk -v a="$ours_s" -v b="$zip_s" 'BEGIN {printf "%.3f", a / b}')
verdict=ok
awk -v r="$ratio" 'BEGIN {exit !(r > 0.75)}' && verdict=SLOW
signing=$(awk -v a="$signed_s" -v b="$ours_s" 'BEGIN {printf "%.3f", a / b}')
signing_cpu=$(awk -v a="$signed_cpu" -v b="$ours_cpu" 'BEGIN {printf "%.3f", a / b}')
signing_verdict=ok
awk -v r="$signing" 'BEGIN {exit !(r > 1.05)}' && signing_verdict=SLOW
echo "data: $files files, $mib MiB; zip -8 -r made $(stat -c %s ref.zip) bytes, lmpublish $(du -cb out/*.acm | tail -1 | cut -f1) bytes of packages on $(nproc) cores"
printf '%-28s %7.2fs vs %7.2fs  ratio %s  %s\n' "lmpublish / zip -8 -r" "$ours_s" "$zip_s" "$ratio" "$verdict"
# On a busy machine the wall times say little: the CPU time shows the work.
printf '%-28s %7.2fs vs %7.2fs  (load average %s)\n' "CPU time" "$ours_cpu" "$zip_cpu" "$(cut -d' ' -f1 /proc/loadavg)"
printf '%-28s %7.2fs vs %7.2fs  ratio %s  %s\n' "--sign / unsigned" "$signed_s" "$ours_s" "$signing" "$signing_verdict"
printf '%-28s %7.2fs vs %7.2fs  ratio %s\n' "CPU time" "$signed_cpu" "$ours_cpu" "$signing_cpu"
[ "$verdict" = ok ] && [ "$signing_verdict" = ok ]
