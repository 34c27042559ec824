"""Delta updates end to end: lmpublish --delta-from and --sign, nginx, and
LMUpdate updating an installed file through its delta, or through the
package when the delta cannot be used."""
import os
import shutil
import subprocess
import unittest

from e2e_support import LMPUBLISH, RUN_ACTION, Nginx, Sandbox, expected_installation, sample_release, tree

RUN_TIMEOUT = 120


class DeltaRelease(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
        self.client = sample_release(self.box)
        # The installed big.bin is the earlier build's; the new one differs in a few places.
        big = os.path.join(self.client, "data", "big.bin")
        with open(big, "rb") as f:
            old = f.read()
        self.old_build = self.box.path("old-build")
        shutil.copytree(self.client, self.old_build)
        os.makedirs(os.path.join(self.box.install, "data"))
        shutil.copy(big, os.path.join(self.box.install, "data", "big.bin"))
        with open(big, "wb") as f:
            f.write(old[:100_000] + b"inserted by the new build" + old[100_000:2_000_000] + b"\x01\x02" + old[2_000_002:])
        self.expected = expected_installation(self.box, self.client)
        made = subprocess.run([LMPUBLISH, "keygen", self.box.path("release.key")], capture_output=True, text=True,
                              check=True, timeout=30)
        with open(self.box.path("config", "QUILLON", "WORKDESK.conf"), "a") as f:
            f.write(f"update_public_key={made.stdout.strip()}\n")
        self.release = self.box.path("signed")
        subprocess.run([LMPUBLISH, self.client, self.release, "--quiet", "--sign", self.box.path("release.key"),
                        "--delta-from", self.old_build, "--run", "tools/setup.sh=" + RUN_ACTION, "--register",
                        "comp.dll", "--system32", "comp.dll"], check=True, timeout=120)
        self.delta = [name for name in os.listdir(self.release) if name.endswith(".delta") and name != "Update.delta"]

    def update(self):
        with Nginx(self.release) as server:
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT, LMUPDATE_LOG="console")
            fetched = sorted(line.split()[1].rsplit("/", 1)[1] for line in server.access_log())
        self.assertEqual(code, 0, out)
        self.assertEqual(tree(self.box.install), self.expected)
        self.assertEqual(self.box.work_files(), [])
        return out, fetched

    def test_the_installed_file_is_updated_through_its_signed_delta(self):
        self.assertEqual(len(self.delta), 1)
        self.assertTrue(self.delta[0].startswith("big.bin."))
        self.assertLess(os.path.getsize(os.path.join(self.release, self.delta[0])), 10_000)
        out, fetched = self.update()
        self.assertIn(f"file(big.bin) made from the delta {self.delta[0]}", out)
        self.assertIn(self.delta[0], fetched)
        self.assertNotIn("big.bin.acm", fetched)
        self.assertIn("Update.delta", fetched)

    def test_a_delta_that_is_not_the_signed_one_gives_way_to_the_package(self):
        path = os.path.join(self.release, self.delta[0])
        with open(path, "r+b") as f:
            f.seek(100)
            byte = f.read(1)
            f.seek(100)
            f.write(bytes([byte[0] ^ 1]))
        out, fetched = self.update()
        self.assertIn(f"file(big.bin) delta {self.delta[0]} unused (not the delta the signed release lists); "
                      "the package is fetched", out)
        self.assertIn("big.bin.acm", fetched)

    def test_deltas_removed_from_the_server_still_give_a_correct_update(self):
        for name in self.delta:
            os.remove(os.path.join(self.release, name))
        out, fetched = self.update()
        self.assertIn("big.bin.acm", fetched)
        self.assertNotIn("made from the delta", out)


if __name__ == "__main__":
    unittest.main()
