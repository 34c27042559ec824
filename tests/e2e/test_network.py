"""LMUpdate over a slow or broken network: nginx behind the delaying proxy,
over HTTP/2 and HTTP/1.1, the requests each kind of run makes, partial
packages left by an earlier run, a package that is not there, addresses and
answers that are not fetched."""
import http.client
import os
import shutil
import ssl
import subprocess
import unittest
import urllib.parse

from e2e_support import (LMPUBLISH, RUN_ACTION, DelayProxy, Nginx, Sandbox, ScriptedServer, client_named_process,
                         console_messages, expected_installation, install_current, make_certs, sample_release,
                         summary_of, tree, wait_until)

RUN_TIMEOUT = 120
BIG = "data/big.bin"  # 3 MiB, so that half of its package is worth resuming


class StoppedByAnotherRun(Exception):
    """A run ended before its copy by the updater's check for a running
    client, which sees the client-named processes of other test runs too."""


class NetworkRun(unittest.TestCase):
    def setUp(self):
        self.fresh()

    def fresh(self):
        """A sandbox of its own with the sample release and its older installation."""
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
        self.client = sample_release(self.box)
        self.release = self.box.path("release")
        self.expected = expected_installation(self.box, self.client)

    def update(self, url, status=0, **env):
        code, out = self.box.run(url, "", "false", timeout=RUN_TIMEOUT, LMUPDATE_LOG="console", **env)
        messages = console_messages(out)
        if code == 1 != status and messages and summary_of(messages)["phase"] == "copy":
            raise StoppedByAnotherRun(out)
        self.assertEqual(code, status, out)
        if status == 0:
            self.assertEqual(tree(self.box.install), self.expected)
            self.assertEqual(self.box.work_files(), [])

    def again_if_stopped(self, case):
        """`case()`, from a fresh sandbox again (twice at most) when another
        test run's client-named process stopped its update."""
        for attempt in range(3):
            try:
                return case()
            except StoppedByAnotherRun:
                if attempt == 2:
                    raise
                wait_until(lambda: not client_named_process(), 60, "another test's client process to end")
                self.fresh()

    def statuses(self, server, name):
        """The statuses nginx answered the requests for the package `name` with."""
        with open(os.path.join(server.prefix, "access.log"), encoding="latin-1") as f:
            return [line.split('"')[2].split()[0] for line in f if f'"GET /up/{name} ' in line]

    def leave_partial(self, server, version=None, ca=None):
        """Half of the big package and its tag (version, whole length, bytes
        flushed), as a run that broke off leaves them."""
        package = os.path.join(self.release, os.path.basename(BIG) + ".acm")
        if version is None:
            connection = (http.client.HTTPSConnection("127.0.0.1", server.port, timeout=10,
                                                      context=ssl.create_default_context(cafile=ca)) if ca else
                          http.client.HTTPConnection("127.0.0.1", server.port, timeout=10))
            connection.request("HEAD", "/up/" + os.path.basename(package))
            version = connection.getresponse().getheader("ETag")
            connection.close()
        target = os.path.join(self.box.work, BIG + ".acm")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(package, "rb") as f:
            data = f.read()
        with open(target + ".tmp", "wb") as f:
            f.write(data[:len(data) // 2])
        with open(target + ".tag", "w") as f:
            f.write(f"{version}\n{len(data)}\n{len(data) // 2}\n")

    def test_a_slow_https_link_multiplexes_where_the_server_speaks_http2(self):
        certs = self.box.path("certs")
        os.makedirs(certs)
        make_certs(certs)
        tls = (os.path.join(certs, "server.pem"), os.path.join(certs, "server.key"))
        ca = os.path.join(certs, "ca.pem")
        # The certificates stay in the first sandbox, cleaned up last.
        # What the server speaks over TLS, the streams it allows at once on a
        # connection, the most connections a run may take.
        cases = [("HTTP/2", True, None, 1), ("HTTP/2", True, 2, 4), ("HTTP/1.1", False, None, 4)]
        for protocol, http2, streams, connections in cases:
            def case():
                # 20 ms each way and 4 MB/s per connection; schemes know no letter case.
                with Nginx(self.release, *tls, http2=http2, streams=streams) as server, \
                        DelayProxy(server.port, 20, 4_000_000) as proxy:
                    self.leave_partial(server, ca=ca)
                    # nginx logs the HEAD that read the version once it has answered: wait for its line.
                    wait_until(lambda: server.access_log(), 10, "nginx's line for the HEAD")
                    ours = len(server.access_log())
                    self.update(f"HTTPS://127.0.0.1:{proxy.port}/up", SSL_CERT_FILE=ca)
                    requests = server.access_log()[ours:]
                    # The manifest, the list of deltas (the release has none) and the 7
                    # packages, each asked for once, the big one resumed.
                    self.assertEqual(len(requests), 9, requests)
                    self.assertEqual({request.rsplit(" ", 1)[1] for request in requests},
                                     {protocol + (".0" if http2 else "")})
                    self.assertEqual(self.statuses(server, "big.bin.acm"), ["206"])
                    self.assertLessEqual(proxy.connections(), connections)

            with self.subTest(protocol=protocol, streams=streams):
                self.fresh()
                self.again_if_stopped(case)

    def test_streams_cut_by_a_reset_connection_resume_on_the_next_one(self):
        certs = self.box.path("certs")
        os.makedirs(certs)
        make_certs(certs)
        ca = os.path.join(certs, "ca.pem")
        # Every connection is reset after 1.5 MB: the big package needs three,
        # each attempt going on from what the one before it flushed.
        def case():
            with Nginx(self.release, os.path.join(certs, "server.pem"), os.path.join(certs, "server.key")) as server, \
                    DelayProxy(server.port, 10, reset_after=1_500_000) as proxy:
                self.update(f"https://127.0.0.1:{proxy.port}/up", SSL_CERT_FILE=ca)
                self.assertEqual({request.rsplit(" ", 1)[1] for request in server.access_log()}, {"HTTP/2.0"})
                self.assertEqual(self.statuses(server, "big.bin.acm")[1:], ["206"] * (proxy.connections() - 1))
                self.assertGreaterEqual(proxy.connections(), 3)

        self.again_if_stopped(case)

    def signed_release_with_a_delta(self):
        """The sample signed by lmpublish, the installed big.bin the source of a
        delta to the new one (the client trusts the key). Gives the release."""
        big = os.path.join(self.client, BIG)
        with open(big, "rb") as f:
            old = f.read()
        old_build = self.box.path("old-build")
        shutil.copytree(self.client, old_build)
        os.makedirs(os.path.join(self.box.install, "data"))
        shutil.copy(big, os.path.join(self.box.install, BIG))
        with open(big, "wb") as f:
            f.write(old[:100_000] + b"changed by the new build" + old[100_000:])
        self.expected = expected_installation(self.box, self.client)
        key = self.box.path("release.key")
        made = subprocess.run([LMPUBLISH, "keygen", key], capture_output=True, text=True, check=True, timeout=30)
        with open(self.box.path("config", "QUILLON", "WORKDESK.conf"), "a") as f:
            f.write(f"update_public_key={made.stdout.strip()}\n")
        release = self.box.path("signed")
        subprocess.run([LMPUBLISH, self.client, release, "--quiet", "--sign", key, "--delta-from", old_build,
                        "--run", "tools/setup.sh=" + RUN_ACTION, "--register", "comp.dll", "--system32", "comp.dll"],
                       check=True, timeout=120)
        return release

    def test_each_kind_of_run_asks_for_each_file_once_and_nothing_else(self):
        def packages(*left_out):
            return {name for name in os.listdir(self.release) if name.endswith(".acm")} - set(left_out)

        def up_to_date(signed):
            if signed:
                self.release = self.signed_release_with_a_delta()
            install_current(self.box, self.client)
            self.expected = tree(self.box.install)
            return {"Update.ini"} | ({"Update.sig"} if signed else set())

        def first_installation():
            shutil.rmtree(self.box.install)
            self.expected = expected_installation(self.box, self.client)
            return {"Update.ini"} | packages()

        def without_deltas():
            # The installed readme is an older one: the list is asked for and not found.
            return {"Update.ini", "Update.delta"} | packages("unchanged.txt.acm")

        def delta_update():
            self.release = self.signed_release_with_a_delta()
            deltas = {name for name in os.listdir(self.release) if name.endswith(".delta") and name != "Update.delta"}
            self.assertEqual(len(deltas), 1)
            return {"Update.sig", "Update.ini", "Update.delta"} | deltas | packages("unchanged.txt.acm", "big.bin.acm")

        cases = [("up to date, unsigned", lambda: up_to_date(False)), ("up to date, signed", lambda: up_to_date(True)),
                 ("first installation", first_installation), ("update, release without deltas", without_deltas),
                 ("delta update", delta_update)]
        def case(prepare):
            wanted = prepare()
            with Nginx(self.release) as server:
                self.update(server.base_url)
                requests = server.access_log()
            self.assertTrue(all(request.startswith("GET /up/") for request in requests), requests)
            asked = [urllib.parse.unquote(request.split()[1][len("/up/"):]) for request in requests]
            self.assertEqual(sorted(asked), sorted(wanted))

        for what, prepare in cases:
            with self.subTest(what):
                self.fresh()
                self.again_if_stopped(lambda: case(prepare))

    def test_a_partial_package_is_resumed_only_against_its_version(self):
        # The version the partial package's tag names; the status its rest is fetched with.
        for version, status in [(None, "206"), ('"5f0d2c1a-300000"', "200")]:
            def case():
                with Nginx(self.release) as server:
                    self.leave_partial(server, version=version)
                    self.update(server.base_url)
                    self.assertEqual(self.statuses(server, "big.bin.acm"), [status])

            with self.subTest(version=version or "the served one"):
                self.fresh()
                self.again_if_stopped(case)

    def test_a_missing_package_is_asked_for_once_and_stops_the_run(self):
        certs = self.box.path("certs")
        os.makedirs(certs)
        make_certs(certs)
        tls = (os.path.join(certs, "server.pem"), os.path.join(certs, "server.key"))
        # Over HTTP/1.1, and over HTTP/2 where the transfers behind it are streams of its connection.
        for tls_files in ((), tls):
            with self.subTest(tls=bool(tls_files)):
                self.fresh()
                os.remove(os.path.join(self.release, "readme.txt.acm"))
                before = tree(self.box.install)
                with Nginx(self.release, *tls_files) as server:
                    self.update(server.base_url, status=2, SSL_CERT_FILE=os.path.join(certs, "ca.pem"))
                    self.assertEqual(self.statuses(server, "readme.txt.acm"), ["404"])
                self.assertEqual(tree(self.box.install), before)

    def test_addresses_and_answers_that_are_not_fetched_end_the_run_with_status_1(self):
        before = tree(self.box.install)
        with Nginx(self.release) as server, ScriptedServer(self.release) as scripted:
            port = server.port
            cases = [
                (f"ftp://127.0.0.1:{port}/up", "cause: the address's scheme is neither http nor https"),
                (f"http://user:secret@127.0.0.1:{port}/up", "cause: the address names a user"),
                (f"http://127.0.0.1:{port}x/up", "cause: the address's port is not a number"),
                # A redirect without a place to go is not the manifest.
                (f"http://127.0.0.1:{scripted.port}/status/302", "cause: the server answered 302"),
            ]
            for url, cause in cases:
                with self.subTest(url=url):
                    code, out = self.box.run(url, "", "false", timeout=RUN_TIMEOUT, LMUPDATE_LOG="console")
                    self.assertEqual(code, 1, out)
                    self.assertIn(cause, out)
            self.assertEqual(server.access_log(), [])
        self.assertEqual(tree(self.box.install), before)


if __name__ == "__main__":
    unittest.main()
