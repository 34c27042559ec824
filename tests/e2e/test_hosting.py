"""A release served with deploy/nginx-release.conf, the configuration every
nginx of these tests uses: the headers it sends, and a client that gets the
newest release through a cache that would otherwise keep the old one."""
import http.client
import os
import unittest
import urllib.parse

from e2e_support import (ACM, RUN_ACTION, REGISTER_ACTION, Nginx, Sandbox, expected_installation, sample_release,
                         tree)
from release import make_release

RUN_TIMEOUT = 120
REVALIDATE = "no-cache, no-transform"


def get(base_url, name, **headers):
    """(status, headers, body) of GET base_url/name."""
    address = urllib.parse.urlsplit(base_url + "/" + urllib.parse.quote(name))
    connection = http.client.HTTPConnection(address.hostname, address.port, timeout=30)
    try:
        connection.request("GET", address.path, headers=headers)
        answer = connection.getresponse()
        return answer.status, answer.headers, answer.read()
    finally:
        connection.close()


class Hosting(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
        self.client = sample_release(self.box)
        self.release = self.box.path("release")

    def test_every_answer_is_revalidated_and_a_package_resumes_by_its_etag(self):
        with Nginx(self.release) as server:
            for name, status in [("Update.ini", 200), ("big.bin.acm", 200), ("皮肤.dat.acm", 200),
                                 ("Update.sig", 404), ("missing.acm", 404)]:
                with self.subTest(name):
                    code, headers, _ = get(server.base_url, name)
                    self.assertEqual(code, status)
                    self.assertEqual(headers["Cache-Control"], REVALIDATE)
            code, headers, body = get(server.base_url, "big.bin.acm")
            etag = headers["ETag"]
            self.assertFalse(etag.startswith("W/"), etag)  # a resume needs a strong one
            self.assertEqual(get(server.base_url, "big.bin.acm", **{"If-None-Match": etag})[0], 304)
            code, headers, rest = get(server.base_url, "big.bin.acm", Range="bytes=1000-", **{"If-Range": etag})
            self.assertEqual((code, rest), (206, body[1000:]))
            code, _, whole = get(server.base_url, "big.bin.acm", Range="bytes=1000-", **{"If-Range": '"other"'})
            self.assertEqual((code, whole), (200, body))

    def test_a_cache_in_front_passes_the_newest_release_on(self):
        """An earlier client has filled the cache with release 1; the server
        has release 2 by the time this client runs through the cache."""
        actions = {"tools/setup.sh": RUN_ACTION, "comp.dll": REGISTER_ACTION}
        rows = [("served with the release configuration", True, "版本 3\n"),
                ("served without it, the cache keeps release 1", False, "版本 2\n")]
        installation = tree(self.box.install)
        for number, (what, release_conf, installed) in enumerate(rows):
            with self.subTest(what):
                self.restore(installation)
                self.write_readme("版本 2\n")
                release = self.box.path(f"release-{number}")
                make_release(ACM, self.client, release, actions)
                with Nginx(release, release_conf=release_conf) as origin, Nginx(cache_for=origin.base_url) as cache:
                    for name in os.listdir(release):
                        self.assertEqual(get(cache.base_url, name)[0], 200)
                    self.write_readme("版本 3\n")
                    make_release(ACM, self.client, release, actions)
                    expected = expected_installation(self.box, self.client)
                    code, out = self.box.run(cache.base_url, "", "false", timeout=RUN_TIMEOUT, LMUPDATE_LOG="console")
                self.assertEqual(code, 0, out)
                with open(os.path.join(self.box.install, "readme.txt"), encoding="utf-8") as f:
                    self.assertEqual(f.read(), installed)
                if release_conf:
                    self.assertEqual(tree(self.box.install), expected)

    def write_readme(self, text):
        with open(os.path.join(self.client, "readme.txt"), "w", encoding="utf-8") as f:
            f.write(text)

    def restore(self, installation):
        """The installation as sample_release left it, and no run's traces."""
        for name in tree(self.box.install):
            if name not in installation:
                os.remove(os.path.join(self.box.install, name))
        for name, data in installation.items():
            with open(os.path.join(self.box.install, name), "wb") as f:
                f.write(data)
        for record in os.listdir(self.box.path("records")):
            os.remove(self.box.record(record))


if __name__ == "__main__":
    unittest.main()
