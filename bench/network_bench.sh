#!/usr/bin/env bash
# A whole update over a slow network: a release of 300 files (about 30 MiB)
# served by nginx behind tests/support/delay_proxy.py (25 ms each way), over
# HTTP (HTTP/1.1) and over HTTPS (nginx offers HTTP/2). Times LMUpdate URL ""
# false (manifest, download, unpack, check, install; less only its fixed start
# delay of 2 s: the 10 ms pauses after the extractions count) against curl
# fetching the same packages in one process, the two taking turns ROUNDS
# times; the medians are compared. HTTP: the whole update against
# `curl --parallel --parallel-max 4`. HTTPS: the download phase (the log's
# first "begin to download file(" to its last "download success!"; also from
# "the ini file download success", which counts the first package's own
# time) against `curl --http2 --parallel --parallel-max 100`, the whole update
# beside it. The download phase alone (build/bench/download_release) and where
# the whole update spends its time (from its log's lines) are shown too. Then
# an up-to-date check: its requests and bytes (request and answer, heads
# included), and those of BASELINE_LMUPDATE (an earlier build) when given; and
# the peak memory of one 512 MiB file over HTTP/2 (build/bench/download_file).
# Bars: ratio <= 1.10, peak resident memory < 64 MiB.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${LMU_BUILD_DIR:-$PWD/build}
ROUNDS=${ROUNDS:-5}
for tool in "$BUILD/bin/LMUpdate" "$BUILD/bench/download_release" "$BUILD/bench/download_file" "$BUILD/bin/acm" \
    /usr/bin/time curl nginx openssl; do
  command -v "$tool" >/dev/null || { echo "network_bench: missing $tool" >&2; exit 1; }
done
curl -V | grep -q HTTP2 || { echo "network_bench: curl has no HTTP/2" >&2; exit 1; }
exec python3 - "$BUILD" "$ROUNDS" "${BASELINE_LMUPDATE:-}" <<'PY'
import os, random, shutil, statistics, subprocess, sys, tempfile, time
sys.path.insert(0, "tests/e2e")
from e2e_support import DelayProxy, Nginx, make_certs, make_release

build, rounds, baseline = sys.argv[1], int(sys.argv[2]), sys.argv[3]
FILES, DELAY_MS = 300, 25
tmp = tempfile.mkdtemp(prefix="lmu-network-bench-")


def log(*words):
    print("network_bench:", *words, file=sys.stderr, flush=True)


client = os.path.join(tmp, "client")


def make():
    rng = random.Random(17)
    for i in range(FILES):
        # Mostly small files and a few large ones, about 30 MiB in all.
        size = int(2048 + 720_000 * (i / (FILES - 1)) ** 6)
        folder = os.path.join(client, f"part{i % 5}")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"file{i:03d}.bin"), "wb") as f:
            f.write(rng.randbytes(size))
    release = os.path.join(tmp, "release")
    make_release(os.path.join(build, "bin", "acm"), client, release)
    return release


def timed(argv, env=None):
    start = time.monotonic()
    result = subprocess.run(argv, env=env, capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{argv[0]} failed: {result.stderr}")
    return time.monotonic() - start, result.stdout


def same_packages(folder, release):
    names = [n for n in os.listdir(release) if n.endswith(".acm")]
    # The download phase puts each package into its sub-folder.
    found = {n: os.path.join(d, n) for d, _, files in os.walk(folder) for n in files}
    for name in names:
        with open(found[name], "rb") as a, open(os.path.join(release, name), "rb") as b:
            if a.read() != b.read():
                raise RuntimeError(f"{name} differs from the release")
    return len(names)


START_DELAY = 2.0
BIG_FILE = 512 << 20
# The first line of each stage in the log; the run's end closes the last.
STAGES = (("manifest and first package", "begin to download the ini file"), ("other packages", "begin to download file("),
          ("unpack", "begin to uncompress the file("), ("install", "begin to copy the file("),
          ("end", "summary: "))


def stage_times(lines):
    """Seconds from each stage's first log line to the next stage's."""
    starts = {}
    for at, line in lines:
        for name, text in STAGES:
            if name not in starts and text in line:
                starts[name] = at
    named = [name for name, _ in STAGES if name in starts]
    return {a: starts[b] - starts[a] for a, b in zip(named, named[1:])}


def span(lines, first, last):
    """Seconds from the first line holding `first` to the last holding `last`."""
    return max(at for at, line in lines if last in line) - min(at for at, line in lines if first in line)


def sandbox_for(env):
    """An installation root of its own, and LMUpdate's environment for it."""
    root = tempfile.mkdtemp(dir=tmp)
    for name in ("docs", "config/QUILLON", "system", "runtime", "setup"):
        os.makedirs(os.path.join(root, name))
    with open(os.path.join(root, "config/QUILLON/WORKDESK.conf"), "w") as f:
        f.write(f"setup_path={root}/setup\n")
    run_env = {k: v for k, v in env.items() if k != "DISPLAY"}
    run_env.update(XDG_DOCUMENTS_DIR=f"{root}/docs", XDG_CONFIG_HOME=f"{root}/config",
                   XDG_CONFIG_DIRS=f"{root}/none", LMUPDATE_SYSTEM_DIR=f"{root}/system",
                   XDG_RUNTIME_DIR=f"{root}/runtime", LMUPDATE_LOG="console")
    os.chmod(f"{root}/runtime", 0o700)
    return root, run_env


def whole_update(url, env):
    """LMUpdate's whole run into an installation of its own: seconds less
    its start delay, peak resident KiB, seconds of each stage, and of the
    download phase from the log (its first package reported, and the manifest's arrival, to its last)."""
    root, run_env = sandbox_for(env)
    subprocess.run(["sync"], check=True)
    argv = ["/usr/bin/time", "-f", "%M", "-o", os.path.join(root, "rss"),
            os.path.join(build, "bin", "LMUpdate"), url, "", "false"]
    start = time.monotonic()
    program = subprocess.Popen(argv, env=run_env, stdout=subprocess.PIPE, text=True)
    lines = [(time.monotonic() - start, line) for line in program.stdout]
    if program.wait() != 0:
        raise RuntimeError("LMUpdate failed: " + "".join(line for _, line in lines[-5:]))
    seconds = time.monotonic() - start
    installed = os.path.join(root, "setup", "lumora")
    for rel in client_files:
        with open(os.path.join(installed, rel), "rb") as a, open(os.path.join(client, rel), "rb") as b:
            if a.read() != b.read():
                raise RuntimeError(f"{rel} is not installed as published")
    rss = int(open(os.path.join(root, "rss")).read().split()[-1])
    shutil.rmtree(root)
    phase = (span(lines, "begin to download file(", "download success!"),
             span(lines, "the ini file download success", "download success!"))
    return seconds - START_DELAY, rss, stage_times(lines), phase


def up_to_date_check(server, url, env, program):
    """`program` updates an installation of its own, then checks it again:
    the requests and the bytes of that second run."""
    root, run_env = sandbox_for(env)
    for _ in range(2):
        before = (len(server.access_log()), server.bytes_carried())
        subprocess.run([program, url, "", "false"], env=run_env, capture_output=True, check=True, timeout=300)
    shutil.rmtree(root)
    return server.access_log()[before[0]:], server.bytes_carried() - before[1]


def big_file_memory(url, ca):
    """Peak resident KiB of download_file fetching one 512 MiB file."""
    folder = tempfile.mkdtemp(dir=tmp)
    rss = os.path.join(folder, "rss")
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", rss, os.path.join(build, "bench", "download_file"), url,
                    os.path.join(folder, "big.bin")], env=dict(os.environ, SSL_CERT_FILE=ca), check=True, timeout=600)
    if os.path.getsize(os.path.join(folder, "big.bin")) != BIG_FILE:
        raise RuntimeError("the 512 MiB file is not whole")
    peak = int(open(rss).read().split()[-1])
    shutil.rmtree(folder)
    return peak


def download_phase(url, env):
    folder = tempfile.mkdtemp(dir=tmp)
    seconds, out = timed([os.path.join(build, "bench", "download_release"), url, folder], env)
    same_packages(os.path.join(folder, "base", "lumora"), release)
    shutil.rmtree(folder)
    return float(out)


def manifest_order(release):
    """The package names in the order of Update.ini, the order LMUpdate fetches them in."""
    with open(os.path.join(release, "Update.ini"), encoding="gbk") as f:
        paths = [line.strip().split("=", 1)[1] for line in f if line.lower().startswith("targetpath=")]
    return [p.replace("\\", "/").rsplit("/", 1)[-1] + ".acm" for p in paths]


def curl(url, ca):
    """curl's seconds for every package: over HTTP/2 with up to 100 at once on
    HTTPS, over HTTP/1.1 with 4 connections on HTTP."""
    folder = tempfile.mkdtemp(dir=tmp)
    config = os.path.join(folder, "urls")
    with open(config, "w") as f:
        for name in manifest_order(release):
            f.write(f'url = "{url}/{name}"\noutput = "{folder}/{name}"\n')
    argv = ["curl", "-sf", "--parallel", "--parallel-max", "100" if ca else "4", "-K", config]
    if ca:
        argv.insert(1, "--http2")
    seconds, _ = timed(argv + (["--cacert", ca] if ca else []))
    same_packages(folder, release)
    shutil.rmtree(folder)
    return seconds


try:
    log("making the release")
    release = make()
    client_files = [os.path.relpath(os.path.join(d, n), client) for d, _, files in os.walk(client) for n in files]
    mib = sum(os.path.getsize(os.path.join(release, n)) for n in os.listdir(release)) / 2**20
    log(f"{FILES} packages, {mib:.1f} MiB")
    certs = os.path.join(tmp, "certs")
    os.makedirs(certs)
    make_certs(certs)
    passed = True
    for scheme in ("http", "https"):
        tls = (os.path.join(certs, "server.pem"), os.path.join(certs, "server.key")) if scheme == "https" else ()
        ca = os.path.join(certs, "ca.pem") if tls else None
        with Nginx(release, *tls) as server, DelayProxy(server.port, DELAY_MS) as proxy:
            url = f"{scheme}://127.0.0.1:{proxy.port}/up"
            env = dict(os.environ, XDG_CONFIG_HOME=tmp, LMUPDATE_SYSTEM_DIR=tmp)
            if ca:
                env["SSL_CERT_FILE"] = ca
            times = {"update": [], "curl": [], "download": [], "phase": [], "phase from manifest": []}
            stages = {}
            peak = 0
            for r in range(rounds):
                # Taking turns, so that a change in the machine's load falls on both.
                first_ours = r % 2 == 0
                t_curl = None if first_ours else curl(url, ca)
                t_update, rss, stage, (t_phase, t_from_manifest) = whole_update(url, env)
                t_curl = t_curl if t_curl is not None else curl(url, ca)
                t_download = download_phase(url, env)
                peak = max(peak, rss)
                for key, value in stage.items():
                    stages.setdefault(key, []).append(value)
                log(f"{scheme} round {r + 1}: whole update {t_update:.2f} s (less the {START_DELAY:.0f} s start delay; "
                    + ", ".join(f"{k} {v:.2f}" for k, v in stage.items()) + f"), log's download phase {t_phase:.2f} s "
                    f"({t_from_manifest:.2f} s from the manifest), curl {t_curl:.2f} s, "
                    f"download_release {t_download:.2f} s, peak {rss} KiB")
                for key, value in (("update", t_update), ("curl", t_curl), ("download", t_download),
                                   ("phase", t_phase), ("phase from manifest", t_from_manifest)):
                    times[key].append(value)
            checks = {"ours": up_to_date_check(server, url, env, os.path.join(build, "bin", "LMUpdate"))}
            if baseline:
                checks["baseline"] = up_to_date_check(server, url, env, baseline)
        median = {key: statistics.median(values) for key, values in times.items()}
        if ca:
            ratio = median["phase"] / median["curl"]
            print(f"HTTPS (HTTP/2) {FILES} files, {mib:.1f} MiB, {DELAY_MS} ms each way (median of {rounds}): "
                  f"download phase {median['phase']:.2f} s, curl --http2 --parallel-max 100 {median['curl']:.2f} s, "
                  f"ratio {ratio:.3f} (bar 1.10); from the manifest's arrival {median['phase from manifest']:.2f} s "
                  f"(ratio {median['phase from manifest'] / median['curl']:.3f}); whole update {median['update']:.2f} s "
                  f"(ratio {median['update'] / median['curl']:.3f}); download_release {median['download']:.2f} s")
        else:
            ratio = median["update"] / median["curl"]
            print(f"HTTP (HTTP/1.1) {FILES} files, {mib:.1f} MiB, {DELAY_MS} ms each way (median of {rounds}): "
                  f"whole update {median['update']:.2f} s, curl --parallel-max 4 {median['curl']:.2f} s, "
                  f"ratio {ratio:.3f} (bar 1.10); log's download phase {median['phase']:.2f} s; "
                  f"download_release {median['download']:.2f} s (ratio {median['download'] / median['curl']:.3f})")
        print("  stages " + ", ".join(f"{k} {statistics.median(v):.2f} s" for k, v in stages.items())
              + f"; peak RSS {peak / 1024:.1f} MiB (bar 64)")
        for who, (requests, carried) in checks.items():
            print(f"  up-to-date check, {who}: {len(requests)} requests, {carried} bytes: " + ", ".join(requests))
        passed = passed and ratio <= 1.10 and peak < 64 * 1024
    # One large file over HTTP/2, straight from nginx on loopback: memory stays flat.
    big = os.path.join(tmp, "big")
    os.makedirs(big)
    with open(os.path.join(big, "big.bin"), "wb") as f:
        for _ in range(BIG_FILE >> 20):
            f.write(os.urandom(1 << 20))
    with Nginx(big, os.path.join(certs, "server.pem"), os.path.join(certs, "server.key")) as server:
        big_peak = big_file_memory(f"https://127.0.0.1:{server.port}/up/big.bin", os.path.join(certs, "ca.pem"))
        protocol = server.access_log()[-1].rsplit(" ", 1)[1]
    print(f"512 MiB file over {protocol}: peak RSS {big_peak / 1024:.1f} MiB (bar 64)")
    passed = passed and big_peak < 64 * 1024
    print("network_bench:", "PASS" if passed else "FAIL")
    sys.exit(0 if passed else 1)
finally:
    shutil.rmtree(tmp, ignore_errors=True)
PY
