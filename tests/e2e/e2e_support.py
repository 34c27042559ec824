"""What the end-to-end tests share: releases, servers on 127.0.0.1, a sandboxed
LMUpdate run, fake programs, an X server of our own.

Every wait is bounded; every server and process started here is stopped here."""
import contextlib
import hashlib
import os
import re
import select
import shutil
import signal
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("LMU_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))
BINARY_DIR = os.environ.get("LMU_BINARY_DIR", os.path.join(SOURCE_DIR, "build"))
LMUPDATE = os.path.join(BINARY_DIR, "bin", "LMUpdate")
ACM = os.path.join(BINARY_DIR, "bin", "acm")
LMPUBLISH = os.path.join(BINARY_DIR, "bin", "lmpublish")
ARTIFACTS = os.path.join(BINARY_DIR, "artifacts")
TEST_SERVER = os.path.join(SOURCE_DIR, "tests", "support", "http_test_server.py")
# The headers docs/publishing.md's hosting section gives: every nginx of the tests serves with them.
RELEASE_CONF = os.path.join(SOURCE_DIR, "deploy", "nginx-release.conf")
DELAY_PROXY = os.path.join(SOURCE_DIR, "tests", "support", "delay_proxy.py")
FORWARD_PROXY = os.path.join(SOURCE_DIR, "tests", "support", "forward_proxy.py")

sys.path.insert(0, HERE)
from release import make_release  # noqa: E402

PROXY_VARIABLES = ("http_proxy", "https_proxy", "all_proxy", "no_proxy")
# The names the program installs beside themselves, with ".tmp" appended.
SPECIAL_NAMES = ("LMUpdate.exe", "lumora.exe")
CLIENT_IMAGE = "lumora(x32).exe"


def wait_until(condition, timeout, what, step=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(step)
    raise TimeoutError(f"gave up after {timeout} s waiting for {what}")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


@contextlib.contextmanager
def refusing_port():
    """A port of 127.0.0.1 that refuses connections while the block runs:
    bound, so that no other server takes it meanwhile, but not listening."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        yield s.getsockname()[1]


def port_open(port):
    with socket.socket() as s:
        s.settimeout(0.2)
        return s.connect_ex(("127.0.0.1", port)) == 0


def stop_process(process, grace=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(grace)


def start_service(command, folder, what):
    """A Python service of tests/support (its script and arguments) that tells
    its port through --port-file in `folder`: (process, port) once it listens."""
    port_file = os.path.join(folder, "port")
    process = subprocess.Popen([sys.executable, *command, "--port-file", port_file])
    try:
        wait_until(lambda: os.path.exists(port_file) or process.poll() is not None, 10, what)
    except TimeoutError:
        stop_process(process)
        raise
    if process.poll() is not None:
        raise RuntimeError(f"{what} did not start")
    with open(port_file) as f:
        return process, int(f.read())


def client_named_process():
    """Whether any process of the machine has a name the updater takes for the
    client's: its check sees the whole machine, other test runs included."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/comm") as f:
                if CLIENT_IMAGE in f.read().lower():
                    return True
        except OSError:
            pass
    return False


def write_script(path, body):
    """A /bin/sh script, executable."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write("#!/bin/sh\n" + body)
    os.chmod(path, 0o755)


def recorder_body(record):
    """Script text that writes its working folder and then each argument, one a
    line, to `record` (whole, through a rename)."""
    return ('{ pwd; for a in "$@"; do printf \'%s\\n\' "$a"; done; } > "' + record + '.part"'
            ' && mv "' + record + '.part" "' + record + '"\n')


def read_record(record, timeout=10):
    """(working folder, [arguments]) of a recorder's run, waiting for it."""
    wait_until(lambda: os.path.exists(record), timeout, f"record {record}")
    with open(record, encoding="utf-8") as f:
        lines = f.read().split("\n")[:-1]
    return lines[0], lines[1:]


def make_certs(folder, crl_url=None):
    """A test CA (ca.pem) and a server certificate for 127.0.0.1 (server.pem, server.key);
    with `crl_url`, the certificate names that revocation list and ca.crl is it."""
    extra = ["--crl-url", crl_url] if crl_url else []
    subprocess.run([sys.executable, TEST_SERVER, "--make-certs", folder, *extra], check=True, timeout=60)


def tree(folder):
    """{relative path: bytes} of every file below `folder`."""
    found = {}
    for parent, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


LOG_LINE = re.compile(r"\[\]:\[[0-9a-f]+\] --- (.*)")
SUMMARY = re.compile(r"summary: status (\d+|none) (\S+|\(.*\)), failed phase (.+), wall time (\d+) ms, "
                     r"(\d+) bytes downloaded, (\d+) files installed(?:, release serial (\d+|none))?"
                     r"(, held back by the rollout)?")


def log_messages(path):
    """The messages of a log file (UTF-16LE lines "[]:[thread] --- message"), or
    None when there is no file."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        text = f.read().decode("utf-16-le")
    assert text.endswith("\n"), text[-200:]
    messages = []
    for line in text[:-1].split("\n"):
        match = LOG_LINE.fullmatch(line)
        assert match, line
        messages.append(match.group(1))
    return messages


def console_messages(output):
    """The messages of the log lines in a run's output (LMUPDATE_LOG=console)."""
    return [match.group(1) for match in map(LOG_LINE.fullmatch, output.splitlines()) if match]


def summary_of(messages):
    """The fields of the summary line that must end `messages`: status, name,
    failed phase, wall time in ms, bytes downloaded, files installed, serial,
    held back by a staged rollout."""
    match = SUMMARY.fullmatch(messages[-1])
    assert match, messages[-1]
    status, name, phase, ms, downloaded, installed, serial, held_back = match.groups()
    return {"status": status, "name": name, "phase": phase, "ms": int(ms), "bytes": int(downloaded),
            "installed": int(installed), "serial": serial, "held_back": held_back is not None}


class Nginx:
    """Debian's nginx serving `root` at /up/ on 127.0.0.1 with deploy/'s release
    configuration, in the foreground, with every path of its own in a temporary
    folder; TLS when `cert` is given, with HTTP/2 offered there unless
    `http2=False` (an HTTP/1.1-only server), `streams` at once on one
    connection when given (nginx's own bound is 128). With `cache_for` (a base address)
    instead of `root` it is a cache in front of that server, as a CDN would be,
    keeping an answer for an hour when the server does not say otherwise.
    `release_conf=False` leaves deploy/'s configuration out."""

    def __init__(self, root=None, cert=None, key=None, cache_for=None, release_conf=True, http2=True, streams=None):
        self.root, self.cert, self.key, self.cache_for = root, cert, key, cache_for
        self.release_conf, self.http2, self.streams = release_conf, http2, streams
        self.prefix = tempfile.mkdtemp(prefix="lmu-nginx-")
        self.process = None
        self.port = None

    @property
    def base_url(self):
        return f"{'https' if self.cert else 'http'}://127.0.0.1:{self.port}/up"

    def access_log(self):
        """Every request line ("GET /up/NAME HTTP/1.1"), in the order answered."""
        with open(os.path.join(self.prefix, "access.log"), encoding="latin-1") as f:
            return [line.split('"')[1] for line in f if '"' in line]

    def remote_ports(self):
        """The client port of each request, in the log's order."""
        with open(os.path.join(self.prefix, "access.log"), encoding="latin-1") as f:
            return [int(line.split()[-3]) for line in f if '"' in line]

    def bytes_carried(self):
        """The bytes of every request and of every answer so far, heads included."""
        with open(os.path.join(self.prefix, "access.log"), encoding="latin-1") as f:
            return sum(int(n) for line in f if '"' in line for n in line.split()[-2:])

    def _location(self):
        if self.cache_for:
            return f"proxy_pass {self.cache_for}/; proxy_cache release; proxy_cache_valid 200 1h;"
        return f"alias {self.root}/;" + (f" include {RELEASE_CONF};" if self.release_conf else "")

    def _config(self):
        p = self.prefix
        tls = f"ssl_certificate {self.cert}; ssl_certificate_key {self.key};" if self.cert else ""
        user = "user root root;" if os.getuid() == 0 else ""  # workers read our temp folders
        return f"""{user}
daemon off;
worker_processes 1;
pid {p}/nginx.pid;
error_log {p}/error.log warn;
events {{ worker_connections 64; }}
http {{
  # The combined format, then the client's port and the bytes of each request
  # and of its answer (head included).
  log_format counted '$remote_addr - $remote_user [$time_local] "$request" $status $body_bytes_sent '
                     '"$http_referer" "$http_user_agent" $remote_port $request_length $bytes_sent';
  access_log {p}/access.log counted;
  client_body_temp_path {p}/body; proxy_temp_path {p}/proxy; fastcgi_temp_path {p}/fastcgi;
  uwsgi_temp_path {p}/uwsgi; scgi_temp_path {p}/scgi;
  default_type application/octet-stream;
  sendfile on;
  proxy_cache_path {p}/cache keys_zone=release:1m;
  server {{
    listen 127.0.0.1:{self.port}{' ssl' if self.cert else ''}{' http2' if self.cert and self.http2 else ''};
    {tls}
    {f"http2_max_concurrent_streams {self.streams};" if self.streams else ""}
    location /up/ {{ {self._location()} }}
  }}
}}
"""

    def __enter__(self):
        for _ in range(5):  # the free port may be taken before nginx binds it
            self.port = free_port()
            conf = os.path.join(self.prefix, "nginx.conf")
            with open(conf, "w") as f:
                f.write(self._config())
            self.process = subprocess.Popen(
                ["nginx", "-p", self.prefix + "/", "-e", self.prefix + "/error.log", "-c", conf],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                wait_until(lambda: port_open(self.port) or self.process.poll() is not None, 10, "nginx")
            except TimeoutError:
                stop_process(self.process)
                raise
            if self.process.poll() is None:
                return self
        raise RuntimeError("nginx did not start: " + open(os.path.join(self.prefix, "error.log")).read())

    def __exit__(self, *exc):
        self.process.send_signal(signal.SIGQUIT)  # graceful stop of master and workers
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            stop_process(self.process)
        shutil.rmtree(self.prefix, ignore_errors=True)


class DelayProxy:
    """tests/support/delay_proxy.py in front of the server on `target` (a port):
    `delay_ms` each way, at most `rate` bytes a second per connection and
    direction when given, each connection reset once it has carried
    `reset_after` bytes to the client when given; `connections()` counts what
    it accepted."""

    def __init__(self, target, delay_ms, rate=0, reset_after=None):
        self.target, self.delay_ms, self.rate, self.reset_after = target, delay_ms, rate, reset_after
        self.folder = tempfile.mkdtemp(prefix="lmu-proxy-")
        self.process = None
        self.port = None

    def connections(self):
        with open(os.path.join(self.folder, "log")) as f:
            return len(f.readlines())

    def __enter__(self):
        self.process, self.port = start_service(
            [DELAY_PROXY, "--target", str(self.target), "--delay-ms", str(self.delay_ms), "--rate", str(self.rate),
             *(["--reset-after", str(self.reset_after)] if self.reset_after else []),
             "--log", os.path.join(self.folder, "log")], self.folder, "the proxy")
        return self

    def __exit__(self, *exc):
        stop_process(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)


class ForwardProxy:
    """tests/support/forward_proxy.py: a forward proxy on 127.0.0.1 (CONNECT
    too); with `user` ("name:password") it wants basic credentials, with
    `refuse` it answers 403 to everything."""

    def __init__(self, user=None, refuse=False):
        self.user, self.refuse = user, refuse
        self.folder = tempfile.mkdtemp(prefix="lmu-fwproxy-")
        self.log = os.path.join(self.folder, "log")
        self.process = None
        self.port = None

    @property
    def address(self):
        return f"http://127.0.0.1:{self.port}"

    def _lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log) as f:
            return f.read().splitlines()

    def requests(self):
        """(method, target, auth) of each request it was asked, auth one of none, ok, bad."""
        return [tuple([*line.split(" auth=")[0].split(" ", 1), line.split(" auth=")[1]])
                for line in self._lines() if not line.startswith("upstream ")]

    def upstream_ports(self):
        """The local port of each connection it made to a server."""
        return [int(line.split()[1]) for line in self._lines() if line.startswith("upstream ")]

    def __enter__(self):
        extra = (["--user", self.user] if self.user else []) + (["--refuse"] if self.refuse else [])
        self.process, self.port = start_service([FORWARD_PROXY, "--log", self.log, *extra], self.folder,
                                                "the forward proxy")
        return self

    def __exit__(self, *exc):
        stop_process(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)


class ScriptedServer:
    """tests/support/http_test_server.py: /files/NAME from `root`, fault paths,
    and a log of every request line."""

    def __init__(self, root):
        self.root = root
        self.folder = tempfile.mkdtemp(prefix="lmu-server-")
        self.port_file = os.path.join(self.folder, "port")
        self.log = os.path.join(self.folder, "requests.log")
        self.process = None
        self.port = None

    @property
    def base_url(self):
        return f"http://127.0.0.1:{self.port}/files"

    def request_lines(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="latin-1") as f:
            return [line.strip() for line in f if line.startswith("GET ")]

    def __enter__(self):
        self.process = subprocess.Popen(
            [sys.executable, TEST_SERVER, "--port-file", self.port_file, "--root", self.root,
             "--log", self.log], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: os.path.exists(self.port_file), 10, "the scripted server")
        except TimeoutError:
            stop_process(self.process)
            raise
        with open(self.port_file) as f:
            self.port = int(f.read())
        return self

    def __exit__(self, *exc):
        stop_process(self.process)
        shutil.rmtree(self.folder, ignore_errors=True)


class FakeClient:
    """A running process whose image is named like the chat client's; with
    `own_session`, in a process session of its own, as another login's
    client is where the system keeps no login sessions."""

    def __init__(self, folder, name=CLIENT_IMAGE, own_session=False):
        self.path = os.path.join(folder, name)
        shutil.copy("/bin/sleep", self.path)
        self.process = None
        self.own_session = own_session

    def __enter__(self):
        self.process = subprocess.Popen([self.path, "120"], start_new_session=self.own_session)
        link = f"/proc/{self.process.pid}/exe"
        wait_until(lambda: os.path.exists(link) and os.readlink(link) == self.path, 5, "the fake client")
        return self

    def running(self):
        return self.process.poll() is None

    def __exit__(self, *exc):
        stop_process(self.process)


class Sandbox:
    """One LMUpdate run's own folders and environment: documents, configuration
    (setup_path), system folder, runtime folder (the single-instance lock), the
    installation, and a folder for fake programs put first on PATH."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="lmu-e2e-")
        for name in ("docs", "config/QUILLON", "system", "runtime", "setup/lumora", "bin", "records"):
            os.makedirs(os.path.join(self.root, name))
        os.chmod(os.path.join(self.root, "runtime"), 0o700)
        with open(os.path.join(self.root, "config/QUILLON/WORKDESK.conf"), "w") as f:
            f.write(f"setup_path={self.root}/setup\n")

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    @property
    def install(self):
        return self.path("setup", "lumora")

    @property
    def work(self):
        return self.path("docs", "quillon directory", "lumora")

    @property
    def system(self):
        return self.path("system")

    def configure(self, name, value):
        """Adds the line name=value to the installation's key (its file)."""
        with open(self.path("config/QUILLON/WORKDESK.conf"), "a") as f:
            f.write(f"{name}={value}\n")

    def record(self, name):
        return self.path("records", name)

    def env(self, **extra):
        # Proxies too: a run goes direct unless a test names one.
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "LMUPDATE_")) and k not in ("DISPLAY", "SSL_CERT_FILE")
               and k.lower() not in PROXY_VARIABLES}
        env.update(XDG_DOCUMENTS_DIR=self.path("docs"), XDG_CONFIG_HOME=self.path("config"),
                   XDG_CONFIG_DIRS=self.path("no-such-folder"), LMUPDATE_SYSTEM_DIR=self.system,
                   XDG_RUNTIME_DIR=self.path("runtime"),
                   PATH=self.path("bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
        env.update(extra)
        return env

    def start(self, *args, prefix=(), **env):
        """LMUpdate with `args`, not waited for; `prefix` is a command that runs it."""
        return subprocess.Popen([*prefix, LMUPDATE, *args], env=self.env(**env),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def run(self, *args, timeout=120, prefix=(), **env):
        """LMUpdate with `args`, waited for: (exit code, output)."""
        process = self.start(*args, prefix=prefix, **env)
        try:
            out, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            raise
        return process.returncode, out.decode("utf-8", "replace")

    def work_files(self):
        return sorted(tree(self.work)) if os.path.isdir(self.work) else []

    def cleanup(self):
        shutil.rmtree(self.root, ignore_errors=True)


def installed_name(rel):
    """Where the program puts the release file `rel` in the installation."""
    return rel + ".tmp" if os.path.basename(rel) in SPECIAL_NAMES else rel


def wineserver_beside(wine):
    """The wineserver of the Wine whose loader is `wine` (Debian keeps it off PATH)."""
    return os.path.join(os.path.dirname(os.path.realpath(wine)), "wineserver")


WINE_ROOT_STORE = r"HKLM\Software\Microsoft\SystemCertificates\Root\Certificates"


def trust_in_wine_prefix(wine, ca_pem, env=None):
    """Adds `ca_pem` to the machine's root store of a prefix (the one of `env`,
    else the environment's), where Windows and Wine keep it: a key named by
    the certificate's SHA-1 with the certificate as a serialized property
    (CERT_CERT_PROP_ID) in "Blob". Gives the key, for its removal."""
    with open(ca_pem, encoding="ascii") as f:
        der = ssl.PEM_cert_to_DER_cert(f.read())
    key = WINE_ROOT_STORE + "\\" + hashlib.sha1(der).hexdigest().upper()
    blob = struct.pack("<III", 32, 1, len(der)) + der
    subprocess.run([wine, "reg", "add", key, "/v", "Blob", "/t", "REG_BINARY", "/d", blob.hex(), "/f"],
                   env=env, check=True, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return key


# Runs a command as the unprivileged user "nobody" (from root).
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def own_wine_prefix(wine, work, display, user_command=()):
    """A 64-bit Wine prefix of its own, booted, in `work` (its home folder
    there too: Wine links Documents and Desktop to it), drawing on `display`
    (None: on no display). Gives the environment that runs programs in it. With `user_command`
    (AS_NOBODY), booted as that user, who then owns it: Wine takes a prefix
    only from its owner."""
    env = dict(os.environ, WINEPREFIX=os.path.join(work, "prefix"), WINEARCH="win64", WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=", XDG_DATA_HOME=os.path.join(work, "data"),
               XDG_CONFIG_HOME=os.path.join(work, "config"), HOME=os.path.join(work, "home"), TZ="CST-8",
               DISPLAY=display or "")
    if display is None:
        del env["DISPLAY"]
    os.makedirs(env["HOME"], exist_ok=True)
    subprocess.run([*user_command, wine, "wineboot", "--init"], env=env, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=300, check=True)
    # The boot's server ends a few seconds later, saving the registry: a
    # program started meanwhile would meet it shutting down.
    subprocess.run([*user_command, wineserver_beside(wine), "-w"], env=env, timeout=120, check=True)
    return env


@contextlib.contextmanager
def xvfb():
    """An X server of our own on a display it picks itself (-displayfd: no race
    with servers others start at the same time); yields its DISPLAY text."""
    server = subprocess.Popen(["Xvfb", "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    try:
        ready, _, _ = select.select([server.stdout], [], [], 20)
        number = server.stdout.readline().strip() if ready else b""
        if not number.isdigit():
            raise RuntimeError("Xvfb gave no display")
        yield f":{number.decode()}"
    finally:
        stop_process(server)
        server.stdout.close()


# The sample release of the tests: a client with files in sub-folders, a
# Chinese name, both special names, a program run after the copy and a
# component registered in the system folder.
RUN_ACTION = "@filename@ --server IP/x false"
REGISTER_ACTION = "regsvr32 /s @filename@ @system32@"


def sample_release(box):
    """Makes the client, its release (served from `box`/release) and an older
    installation with one file already current. Gives the client folder."""
    client = box.path("client")
    write_script(os.path.join(client, "lumora.exe"), recorder_body(box.record("client-new")))
    write_script(os.path.join(client, "tools", "setup.sh"), recorder_body(box.record("setup")))
    files = {
        "LMUpdate.exe": b"\x7fELF new updater\n",
        "readme.txt": "版本 2\n".encode("utf-8"),
        "unchanged.txt": b"same in both versions\n",
        "comp.dll": b"MZ component\n",
        "skin/皮肤.dat": bytes(range(256)) * 40,
        "data/big.bin": os.urandom(3 * 1024 * 1024 + 17),
    }
    for rel, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(client, rel)), exist_ok=True)
        with open(os.path.join(client, rel), "wb") as f:
            f.write(data)
    make_release(ACM, client, box.path("release"),
                 {"tools/setup.sh": RUN_ACTION, "comp.dll": REGISTER_ACTION})
    write_script(os.path.join(box.install, "lumora.exe"), recorder_body(box.record("client")))
    with open(os.path.join(box.install, "readme.txt"), "w") as f:
        f.write("版本 1\n")
    shutil.copy(os.path.join(client, "unchanged.txt"), box.install)
    write_script(box.path("bin", "regsvr32.exe"), recorder_body(box.record("regsvr32")))
    return client


def install_current(box, client):
    """Every file of the sample's release already installed, as a run of it leaves them."""
    for rel, data in tree(client).items():
        target = os.path.join(box.system if rel == "comp.dll" else box.install, rel)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)


def expected_installation(box, client):
    """{path below the installation: content} after a full update of the sample."""
    expected = tree(box.install)
    for rel, data in tree(client).items():
        if rel != "comp.dll":
            expected[installed_name(rel)] = data
    return expected


class Screen:
    """Finding, photographing and clicking LMUpdate's windows on an X display."""

    def __init__(self, display):
        self.env = dict(os.environ, DISPLAY=display)

    def _xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                              timeout=10).stdout

    def geometry(self, window):
        fields = dict(line.split("=", 1) for line in self._xdotool("getwindowgeometry", "--shell", window).split())
        return int(fields["X"]), int(fields["Y"]), int(fields["WIDTH"]), int(fields["HEIGHT"])

    def find_window(self, pid=None, width=None, height=None, timeout=20, program=None):
        """The visible window of process `pid`, or of the Windows program
        `program` (its X class under Wine; a 32-bit one shows its windows
        from a process of WOW64's, not the one started), with that size;
        with no size, the first one wider than 100 pixels (not a helper window)."""
        found = []
        criterion = ["--pid", str(pid)] if program is None else ["--classname", "^" + re.escape(program) + "$"]

        def fits(size):
            return size == (width, height) if width is not None else size[0] > 100

        def look():
            for window in self._xdotool("search", "--onlyvisible", *criterion).split():
                if fits(self.geometry(window)[2:]):
                    found.append(window)
                    return True
            return False

        wait_until(look, timeout, f"a {width or 'wide'}x{height or 'any'} window of {program or f'process {pid}'}",
                   step=0.2)
        return found[0]

    def shoot(self, window, name):
        """Saves the window's picture as build/artifacts/NAME; gives its path."""
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, name)
        subprocess.run(["import", "-window", window, path], env=self.env, check=True, timeout=30)
        return path

    def pixels(self, window):
        """The window's picture: (width, height, bytes R G B row by row)."""
        ppm = subprocess.run(["import", "-window", window, "-depth", "8", "ppm:-"], env=self.env, check=True,
                             capture_output=True, timeout=30).stdout
        # P6, width, height, maximum value, one blank, then the samples.
        fields = ppm.split(maxsplit=4)
        width, height = int(fields[1]), int(fields[2])
        return width, height, fields[4][-3 * width * height:]

    def click(self, window, x, y):
        """A left click at (x, y) inside the window."""
        self._xdotool("mousemove", "--window", window, str(x), str(y))
        time.sleep(0.2)  # let the button see the pointer arrive
        self._xdotool("click", "1")


def serve(root):
    """Serves `root` with nginx until stopped (SIGTERM or SIGINT); prints the
    base address first. For scripts: `python3 e2e_support.py serve ROOT`."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    with Nginx(os.path.abspath(root)) as server:
        print(server.base_url, flush=True)
        try:
            while server.process.poll() is None:
                time.sleep(0.5)
        except KeyboardInterrupt:
            pass


if __name__ == "__main__" and len(sys.argv) == 3 and sys.argv[1] == "serve":
    serve(sys.argv[2])
