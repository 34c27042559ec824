"""Read-only files as a standard user under Wine: LMUpdate.exe run as the
unprivileged user `nobody` in a Wine prefix of its own (Wine then refuses to
open a read-only file for writing, as Windows does) installs a release whose
file carries the read-only attribute, then the next release of it."""
import os
import shutil
import subprocess
import tempfile
import unittest

from e2e_support import BINARY_DIR, SOURCE_DIR, Nginx, tree

WINE = os.environ.get("LMU_WINE", "")
LMUPDATE_EXE = os.path.join(BINARY_DIR, "bin", "LMUpdate.exe")
LMPUBLISH = os.path.join(os.environ.get("LMU_LINUX_BINARY_DIR", os.path.join(SOURCE_DIR, "build")), "bin", "lmpublish")
SETUP_KEY = r"SOFTWARE\QUILLON\WORKDESK"
TIMEOUT = 180


class ReadOnlyAsStandardUser(unittest.TestCase):
    def setUp(self):
        if not WINE or os.getuid() != 0 or not shutil.which("runuser"):
            self.skipTest("needs Wine (scripts/test-windows) and root to run as nobody")
        top = tempfile.mkdtemp(prefix="lmu-e2e-nobody-")
        self.addCleanup(shutil.rmtree, top, True)
        os.chmod(top, 0o755)
        self.root = os.path.join(top, "n")
        os.makedirs(os.path.join(self.root, "setup", "lumora"))
        self.install = os.path.join(self.root, "setup", "lumora")
        for version in (1, 2):
            client = os.path.join(self.root, f"client{version}")
            os.makedirs(client)
            for name in ("ro.txt", "a.txt"):
                with open(os.path.join(client, name), "w") as f:
                    f.write(f"{name} of release {version}\n")
            os.chmod(os.path.join(client, "ro.txt"), 0o444)  # lmpublish keeps the bit
            subprocess.run([LMPUBLISH, client, os.path.join(self.root, f"release{version}"), "--quiet"], check=True,
                           timeout=60)
        subprocess.run(["chown", "-R", "nobody:nogroup", self.root], check=True, timeout=30)
        self.env = {"HOME": os.path.join(self.root, "home"), "WINEPREFIX": os.path.join(self.root, "prefix"),
                    "WINEARCH": "win64", "WINEDEBUG": "-all", "WINEDLLOVERRIDES": "mscoree,mshtml=",
                    "XDG_CONFIG_HOME": os.path.join(self.root, "config"),
                    "XDG_DATA_HOME": os.path.join(self.root, "data"), "TZ": "CST-8", "PATH": os.environ["PATH"]}
        self.addCleanup(self.as_nobody, os.path.join(os.path.dirname(os.path.realpath(WINE)), "wineserver"), "-k")
        self.as_nobody(WINE, "wineboot", "--init")
        setup = "Z:" + os.path.join(self.root, "setup").replace("/", "\\")
        for hive in ("HKLM", "HKCU"):
            for view in ("/reg:32", "/reg:64"):
                self.as_nobody(WINE, "reg", "add", hive + "\\" + SETUP_KEY, "/v", "setup_path", "/t", "REG_SZ",
                               "/d", setup, "/f", view)

    def as_nobody(self, *command):
        """The command as `nobody`, in the test's own prefix: (exit code, output)."""
        result = subprocess.run(["runuser", "-u", "nobody", "--", "env", "-i",
                                 *[f"{k}={v}" for k, v in self.env.items()], *command],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)
        return result.returncode, result.stdout.decode("utf-8", "replace")

    def test_a_read_only_file_installs_and_updates_again(self):
        for version in (1, 2):
            with self.subTest(release=version):
                with Nginx(os.path.join(self.root, f"release{version}")) as server:
                    code, out = self.as_nobody(WINE, LMUPDATE_EXE, server.base_url, "x", "false")
                self.assertEqual(code, 0, out)
                # Nothing beside the two files: no temporary, no aside copy.
                self.assertEqual(tree(self.install), tree(os.path.join(self.root, f"client{version}")))
                self.assertFalse(os.stat(os.path.join(self.install, "ro.txt")).st_mode & 0o222)
                self.assertTrue(os.stat(os.path.join(self.install, "a.txt")).st_mode & 0o200)


if __name__ == "__main__":
    unittest.main()
