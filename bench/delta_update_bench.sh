#!/usr/bin/env bash
# A whole update of one changed file through its delta against the same update
# through the full package, in the same run: bytes on the wire (the bodies
# nginx sent) and wall time of `LMUpdate URL "" false`, on loopback and behind
# tests/support/delay_proxy.py (50 ms each way). The pairs: (a) the
# rebuild-like change of a 5 MiB library (build/bench/rebuild_pair), (b) two
# builds of a program: OLD and NEW as given (delta_update_bench.sh OLD NEW),
# else build-pair/{old,new}/LMUpdate.exe when `make bench-pair` made them.
# Bars: bytes <= 5 % for (a); time <= 1.0 on loopback, < 1.0 behind the proxy.
# The full update's release has no deltas, so the client asks for Update.delta
# in vain; for (a) a first installation (which asks for no list) shows what
# that costs. Kinds alternate within a round and their order turns from round
# to round; times are medians of ROUNDS (default 9), the time ratio the median
# of the rounds' ratios. They include LMUpdate's
# fixed pauses (2 s at the start, 10 ms after the extraction), the same in
# every run; the ratios are also given without them.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${LMU_BUILD_DIR:-$PWD/build}
ROUNDS=${ROUNDS:-9}
for tool in "$BUILD/bin/LMUpdate" "$BUILD/bin/lmpublish" "$BUILD/bench/rebuild_pair" nginx; do
  command -v "$tool" >/dev/null || { echo "delta_update_bench: missing $tool" >&2; exit 1; }
done
if [ $# -eq 0 ] && [ -f build-pair/old/LMUpdate.exe ] && [ -f build-pair/new/LMUpdate.exe ]; then
  set -- build-pair/old/LMUpdate.exe build-pair/new/LMUpdate.exe
fi
[ $# -eq 2 ] || echo "delta_update_bench: no pair (b): give OLD NEW or run make bench-pair" >&2
exec python3 - "$BUILD" "$ROUNDS" "$@" <<'PY'
import filecmp, os, shutil, statistics, subprocess, sys, tempfile, time
sys.path.insert(0, "tests/e2e")
from e2e_support import DelayProxy, Nginx

build, rounds, pairs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
PAUSES = 2.01
tmp = tempfile.mkdtemp(prefix="lmu-delta-bench-")


def log(*words):
    print("delta_update_bench:", *words, file=sys.stderr, flush=True)


def publish(name, old, new):
    """Serves/NAME/full: the release without deltas; serves/NAME/delta: with them."""
    for which, path in (("old", old), ("new", new)):
        os.makedirs(os.path.join(tmp, name, which))
        shutil.copy(path, os.path.join(tmp, name, which, name))
    root = os.path.join(tmp, "serves", name)
    subprocess.run([os.path.join(build, "bin/lmpublish"), os.path.join(tmp, name, "new"), os.path.join(root, "delta"),
                    "--quiet", "--delta-from", os.path.join(tmp, name, "old")], check=True)
    os.makedirs(os.path.join(root, "full"))
    for file in ("Update.ini", name + ".acm"):
        shutil.copy(os.path.join(root, "delta", file), os.path.join(root, "full", file))
    deltas = [f for f in os.listdir(os.path.join(root, "delta")) if f.endswith(".delta") and f != "Update.delta"]
    if not deltas:
        sys.exit(f"delta_update_bench: no delta was made for {name}")


def body_bytes(server, since):
    """Bytes of the bodies nginx sent from line `since` of its access log on."""
    with open(os.path.join(server.prefix, "access.log"), encoding="latin-1") as f:
        lines = f.readlines()[since:]
    return sum(int(line.split('"')[2].split()[1]) for line in lines), len(lines)


def update(name, url, server, log_lines, installed, retries=3):
    root = tempfile.mkdtemp(dir=tmp)
    for folder in ("docs", "config/QUILLON", "system", "runtime", "setup"):
        os.makedirs(os.path.join(root, folder))
    with open(os.path.join(root, "config/QUILLON/WORKDESK.conf"), "w") as f:
        f.write(f"setup_path={root}/setup\n")
    if installed:
        os.makedirs(os.path.join(root, "setup/lumora"))
        shutil.copy(os.path.join(tmp, name, "old", name), os.path.join(root, "setup/lumora", name))
    env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
    env.update(XDG_DOCUMENTS_DIR=f"{root}/docs", XDG_CONFIG_HOME=f"{root}/config", XDG_CONFIG_DIRS=f"{root}/none",
               LMUPDATE_SYSTEM_DIR=f"{root}/system", XDG_RUNTIME_DIR=f"{root}/runtime")
    subprocess.run(["sync"])
    start = time.monotonic()
    status = subprocess.run([os.path.join(build, "bin/LMUpdate"), url, "", "false"], env=env).returncode
    seconds = time.monotonic() - start
    if status != 0:
        with open(os.path.join(root, "docs/quillon directory/log/LMUpdate.log"), encoding="utf-16-le") as f:
            summary = f.read().strip().splitlines()[-1]
        # A test elsewhere on the machine may run a process of the client's name then.
        if "failed phase copy" in summary and status == 1 and retries > 0:
            log(f"{url}: the client was seen running; the run is taken again")
            shutil.rmtree(root)
            return update(name, url, server, body_bytes(server, log_lines)[1] + log_lines, installed, retries - 1)
        sys.exit(f"delta_update_bench: {url}: LMUpdate ended with status {status}: {summary}")
    # The updater's own program is installed beside itself, as NAME.tmp.
    installed_as = name + ".tmp" if name in ("LMUpdate.exe", "lumora.exe") else name
    if not filecmp.cmp(os.path.join(root, "setup/lumora", installed_as), os.path.join(tmp, name, "new", name),
                       shallow=False):
        sys.exit(f"delta_update_bench: {url}: the installed {name} is not the new one")
    shutil.rmtree(root)
    sent, lines = body_bytes(server, log_lines)
    return seconds, sent, log_lines + lines


try:
    cases = [("lib.so", os.path.join(tmp, "lib-old.so"), os.path.join(tmp, "lib-new.so"), "rebuild-like change")]
    subprocess.run([os.path.join(build, "bench/rebuild_pair"), cases[0][1], cases[0][2]], check=True)
    if len(pairs) == 2:
        cases.append((os.path.basename(pairs[1]), pairs[0], pairs[1], "two builds of " + os.path.basename(pairs[1])))
    passed = True
    for name, old, new, what in cases:
        publish(name, old, new)
    with Nginx(os.path.join(tmp, "serves")) as server, DelayProxy(server.port, 50) as proxy:
        lines = 0
        for name, old, new, what in cases:
            # "first": the release without deltas on a first installation, which asks for no list.
            kinds = ("full", "delta", "first") if what == "rebuild-like change" else ("full", "delta")
            for network, port in (("loopback", server.port), ("50 ms proxy", proxy.port)):
                times = {kind: [] for kind in kinds}
                wire = {}
                for r in range(rounds):
                    for kind in kinds[r % len(kinds):] + kinds[:r % len(kinds)]:
                        release = "delta" if kind == "delta" else "full"
                        seconds, sent, lines = update(name, f"http://127.0.0.1:{port}/up/{name}/{release}", server,
                                                      lines, kind != "first")
                        times[kind].append(seconds)
                        wire[kind] = sent
                        log(f"{what}, {network}, round {r + 1}: {kind} {seconds:.3f} s, {sent} bytes")
                median = {kind: statistics.median(t) for kind, t in times.items()}
                bytes_ratio = wire["delta"] / wire["full"]
                # Each round's delta against the same round's full update, so that a change of the
                # machine's load between rounds does not count.
                time_ratio = statistics.median(d / f for d, f in zip(times["delta"], times["full"]))
                net_ratio = (median["delta"] - PAUSES) / (median["full"] - PAUSES)
                print(f"{what}, {network} (median of {rounds}): bytes {wire['delta']} / {wire['full']} = "
                      f"{bytes_ratio:.4f}; time {median['delta']:.3f} s / {median['full']:.3f} s, ratio {time_ratio:.3f} "
                      f"({net_ratio:.3f} without the fixed pauses)")
                if "first" in median:
                    print(f"{what}, {network}: the release without deltas, installed (asks for Update.delta) / "
                          f"first installation (asks for no list): {median['full']:.3f} s / {median['first']:.3f} s"
                          f" = {median['full'] / median['first']:.3f}")
                if what == "rebuild-like change":
                    passed = passed and bytes_ratio <= 0.05
                passed = passed and (time_ratio <= 1.0 if network == "loopback" else time_ratio < 1.0)
    print("delta_update_bench:", "PASS" if passed else "FAIL")
    sys.exit(0 if passed else 1)
finally:
    shutil.rmtree(tmp, ignore_errors=True)
PY
