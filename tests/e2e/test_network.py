"""LMUpdate over a slow or broken network: nginx behind the delaying proxy,
partial packages left by an earlier run, a package that is not there,
addresses and answers that are not fetched."""
import http.client
import os
import unittest

from e2e_support import (DelayProxy, Nginx, Sandbox, ScriptedServer, expected_installation, make_certs,
                         sample_release, tree)

RUN_TIMEOUT = 120
BIG = "data/big.bin"  # 3 MiB, so that half of its package is worth resuming


class NetworkRun(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
        self.client = sample_release(self.box)
        self.release = self.box.path("release")
        self.expected = expected_installation(self.box, self.client)

    def update(self, url, status=0, **env):
        code, out = self.box.run(url, "", "false", timeout=RUN_TIMEOUT, **env)
        self.assertEqual(code, status, out)
        if status == 0:
            self.assertEqual(tree(self.box.install), self.expected)
            self.assertEqual(self.box.work_files(), [])

    def statuses(self, server, name):
        """The statuses nginx answered the requests for the package `name` with."""
        with open(os.path.join(server.prefix, "access.log"), encoding="latin-1") as f:
            return [line.split('"')[2].split()[0] for line in f if f'"GET /up/{name} ' in line]

    def leave_partial(self, server, version=None):
        """Half of the big package and its tag (version, whole length, bytes
        flushed), as a run that broke off leaves them."""
        package = os.path.join(self.release, os.path.basename(BIG) + ".acm")
        if version is None:
            connection = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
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

    def test_a_slow_https_link_is_used_over_a_few_kept_connections(self):
        certs = self.box.path("certs")
        os.makedirs(certs)
        make_certs(certs)
        tls = (os.path.join(certs, "server.pem"), os.path.join(certs, "server.key"))
        # 20 ms each way and 4 MB/s per connection; schemes know no letter case.
        with Nginx(self.release, *tls) as server, DelayProxy(server.port, 20, 4_000_000) as proxy:
            self.update(f"HTTPS://127.0.0.1:{proxy.port}/up", SSL_CERT_FILE=os.path.join(certs, "ca.pem"))
            # The manifest's own connection, one for the list of deltas (the
            # release has none) and two opened ahead beside them with a HEAD
            # each, then at most four for the 7 packages.
            self.assertLessEqual(proxy.connections(), 6)
            self.assertEqual(server.heads(), ["/up/Update.ini"] * 2)
            self.assertEqual(len(server.access_log()), 9)

    def test_a_partial_package_of_an_earlier_run_is_resumed(self):
        with Nginx(self.release) as server:
            self.leave_partial(server)
            self.update(server.base_url)
            self.assertEqual(self.statuses(server, "big.bin.acm"), ["206"])

    def test_a_partial_package_of_another_version_is_fetched_whole(self):
        with Nginx(self.release) as server:
            self.leave_partial(server, version='"5f0d2c1a-300000"')
            self.update(server.base_url)
            self.assertEqual(self.statuses(server, "big.bin.acm"), ["200"])

    def test_a_missing_package_is_asked_for_once(self):
        os.remove(os.path.join(self.release, "readme.txt.acm"))
        before = tree(self.box.install)
        with Nginx(self.release) as server:
            self.update(server.base_url, status=2)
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
