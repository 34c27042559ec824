"""The Windows binaries under Wine: LMUpdate.exe in mode "false" against nginx on
127.0.0.1, with its setup path in the registry of the run's Wine prefix
(scripts/test-windows makes one per run), and acm.exe and lmpublish.exe against
the Linux tools."""
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
import zipfile
from urllib.parse import unquote

from e2e_support import (AS_NOBODY, BINARY_DIR, SOURCE_DIR, Nginx, log_messages, make_certs, own_wine_prefix,
                         summary_of, tree, trust_in_wine_prefix, wait_until, wineserver_beside)
from release import make_release

WINE = os.environ.get("LMU_WINE", "")
WINDOWS_BIN = os.path.join(BINARY_DIR, "bin")
TESTS_BIN = os.path.join(BINARY_DIR, "tests")
LINUX_BIN = os.path.join(os.environ.get("LMU_LINUX_BINARY_DIR", os.path.join(SOURCE_DIR, "build")), "bin")
SETUP_KEY = r"HKLM\SOFTWARE\QUILLON\WORKDESK"
RUN_TIMEOUT = 180
RUN_ACTION = "@filename@ --server IP/x false"


def windows_path(path):
    """Wine's drive Z: is the Linux root."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def wine(*args, timeout=RUN_TIMEOUT, env=None, cwd=None):
    """A Windows program in the run's prefix (with `env` added to the
    environment, started in `cwd`): (exit code, output)."""
    result = subprocess.run([WINE, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout,
                            env={**os.environ, **(env or {})}, cwd=cwd)
    return result.returncode, result.stdout.decode("utf-8", "replace")


def read_started(folder, timeout=20):
    """(working folder, [arguments]) that the recorder program wrote in `folder`."""
    record = os.path.join(folder, "started")
    wait_until(lambda: os.path.exists(record), timeout, f"record {record}")
    with open(record, encoding="utf-8") as f:
        lines = f.read().split("\n")[:-1]
    return lines[0], lines[1:]


def packages_among(fetched):
    """What a run fetched beyond the manifest and the list of deltas (which
    only some builds and installations ask for)."""
    assert "Update.ini" in fetched, fetched
    return [name for name in fetched if name not in ("Update.ini", "Update.delta")]


class WindowsPrefix(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not WINE or not os.path.isdir(os.path.join(os.environ.get("WINEPREFIX", ""), "drive_c")):
            raise RuntimeError("run through scripts/test-windows, which prepares a Wine prefix")


class WindowsUpdate(WindowsPrefix):
    """A release of a small client, an older installation of it, and the updater."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="lmu-e2e-win-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.install = os.path.join(self.root, "setup", "lumora")
        self.client = os.path.join(self.root, "client")
        self.release = os.path.join(self.root, "release")
        os.makedirs(self.install)
        # The working folder below Documents, which scripts/test-windows keeps in the prefix.
        self.work = os.path.join(os.environ["HOME"], "quillon directory")
        self.log = os.path.join(self.work, "log", "LMUpdate.log")
        shutil.rmtree(self.work, ignore_errors=True)
        self.addCleanup(shutil.rmtree, self.work, True)

        recorder = os.path.join(TESTS_BIN, "lmu_folder_recorder.exe")
        files = {"readme.txt": "版本 2\n".encode("utf-8"), "unchanged.txt": b"same in both versions\n",
                 "skin/皮肤.dat": bytes(range(256)) * 40, "data/big.bin": os.urandom(3 * 1024 * 1024 + 17)}
        for rel, data in files.items():
            os.makedirs(os.path.dirname(os.path.join(self.client, rel)), exist_ok=True)
            with open(os.path.join(self.client, rel), "wb") as f:
                f.write(data)
        os.makedirs(os.path.join(self.client, "tools"))
        shutil.copy(recorder, os.path.join(self.client, "tools", "setup.exe"))
        make_release(os.path.join(LINUX_BIN, "acm"), self.client, self.release, {"tools/setup.exe": RUN_ACTION})
        with open(os.path.join(self.install, "readme.txt"), "w", encoding="utf-8") as f:
            f.write("版本 1\n")
        shutil.copy(os.path.join(self.client, "unchanged.txt"), self.install)

        self.store_setup_path("/reg:32")
        for view in ("/reg:32", "/reg:64"):
            self.addCleanup(wine, "reg", "delete", r"HKLM\SOFTWARE\QUILLON", "/f", view, timeout=60)

    def store_setup_path(self, view, setup=None):
        """As an installer does; the 32-bit client's writes to the 32-bit view."""
        code, out = wine("reg", "add", SETUP_KEY, "/v", "setup_path", "/t", "REG_SZ",
                         "/d", windows_path(setup or os.path.join(self.root, "setup")), "/f", view, timeout=60)
        self.assertEqual(code, 0, out)

    def update(self, server):
        return wine(os.path.join(WINDOWS_BIN, "LMUpdate.exe"), server.base_url, "x", "false")

    def test_a_full_update_installs_every_file_and_starts_the_run_program(self):
        expected = tree(self.install)
        expected.update(tree(self.client))
        with Nginx(self.release) as server:
            code, out = self.update(server)
            self.assertEqual(code, 0, out)
            # The run program starts in the installation folder.
            folder, args = read_started(self.install)
            expected["started"] = (folder + "\n" + "\n".join(args) + "\n").encode("utf-8")
            self.assertEqual(tree(self.install), expected)
            self.assertEqual(folder.lower(), windows_path(self.install).lower())
            self.assertEqual(args, ["--server", server.base_url.rsplit("/", 1)[0] + "/x"])  # IP replaced
            fetched = sorted(unquote(line.split()[1].rsplit("/", 1)[1]) for line in server.access_log())
        # Update.delta: asked for since files are installed; the release has no deltas.
        self.assertEqual(fetched, ["Update.delta", "Update.ini", "big.bin.acm", "readme.txt.acm", "setup.exe.acm",
                                   "皮肤.dat.acm"])
        # The log of the run, in the documents folder.
        summary = summary_of(log_messages(self.log))
        served = sum(os.path.getsize(os.path.join(self.release, name)) for name in fetched
                     if os.path.exists(os.path.join(self.release, name)))
        self.assertEqual((summary["status"], summary["installed"]), ("0", 4))
        self.assertGreaterEqual(summary["bytes"], served)

    def registry_value(self, name):
        code, out = wine("reg", "query", SETUP_KEY, "/v", name, "/reg:32", timeout=60)
        found = [line.split()[-1] for line in out.splitlines() if line.strip().startswith(name)]
        return found[0] if code == 0 and found else None

    def test_a_halted_rollout_holds_back_with_an_identifier_kept_in_the_registry(self):
        key_file = os.path.join(self.root, "release.key")
        made = subprocess.run([os.path.join(LINUX_BIN, "lmpublish"), "keygen", key_file], capture_output=True,
                              text=True, timeout=30, check=True)
        staged = os.path.join(self.root, "staged")
        for args in ([self.client, staged, "--quiet", "--sign", key_file, "--serial", "7", "--rollout", "30"],
                     ["rollout", staged, "0", "--sign", key_file, "--serial", "8"]):
            subprocess.run([os.path.join(LINUX_BIN, "lmpublish"), *args], check=True, timeout=120)
        code, out = wine("reg", "add", SETUP_KEY, "/v", "update_public_key", "/t", "REG_SZ", "/d",
                         made.stdout.strip(), "/f", "/reg:32", timeout=60)
        self.assertEqual(code, 0, out)
        before = tree(self.install)
        ids = []
        with Nginx(staged) as server:
            for _ in range(2):
                code, out = self.update(server)
                self.assertEqual(code, 0, out)
                summary = summary_of(log_messages(self.log))
                self.assertTrue(summary["held_back"])
                self.assertEqual((summary["serial"], summary["installed"]), ("8", 0))
                ids.append(self.registry_value("update_install_id"))
            fetched = [unquote(line.split()[1].rsplit("/", 1)[1]) for line in server.access_log()]
        self.assertRegex(ids[0] or "", r"\A[0-9a-f]{32}\Z")
        self.assertEqual(ids[1], ids[0])
        self.assertEqual(fetched, ["Update.sig", "Update.sig"])
        self.assertEqual(tree(self.install), before)
        self.assertIsNone(self.registry_value("update_serial"))

    def test_a_release_under_a_root_key_installs_and_its_statement_version_is_kept_in_the_registry(self):
        lmpublish = os.path.join(LINUX_BIN, "lmpublish")
        public = {}
        for name, kind in (("root", ["--root"]), ("release", [])):
            made = subprocess.run([lmpublish, "keygen", *kind, os.path.join(self.root, name + ".key")],
                                  capture_output=True, text=True, timeout=30, check=True)
            public[name] = made.stdout.strip()
        statement = os.path.join(self.root, "v1.keys")
        subprocess.run([lmpublish, "certify", os.path.join(self.root, "root.key"), "--key", public["release"],
                        "--version", "1", "--out", statement], check=True, timeout=30)
        code, out = wine("reg", "add", SETUP_KEY, "/v", "update_root_key", "/t", "REG_SZ", "/d", public["root"],
                         "/f", "/reg:32", timeout=60)
        self.assertEqual(code, 0, out)
        bare, certified = os.path.join(self.root, "bare"), os.path.join(self.root, "certified")
        sign = ["--quiet", "--sign", os.path.join(self.root, "release.key"), "--serial", "9", "--run",
                "tools/setup.exe=" + RUN_ACTION]
        subprocess.run([lmpublish, self.client, bare, *sign], check=True, timeout=120)
        subprocess.run([lmpublish, self.client, certified, *sign, "--keys", statement], check=True, timeout=120)
        before = tree(self.install)
        # With a root, the signing key alone is no way in.
        with Nginx(bare) as server:
            code, out = self.update(server)
        self.assertEqual(code, 1, out)
        self.assertIn("cause: Update.sig: names no Update.keys; with update_root_key every release needs a key "
                      "statement", log_messages(self.log))
        self.assertEqual(tree(self.install), before)
        self.assertIsNone(self.registry_value("update_keys_version"))
        with Nginx(certified) as server:
            installed, fetched = self.update_to_the_end(server)
        self.assertIn("Update.keys", fetched)
        self.assertEqual(installed["readme.txt"], "版本 2\n".encode("utf-8"))
        self.assertEqual([self.registry_value(name) for name in ("update_serial", "update_keys_version",
                                                                 "update_root_key")], ["9", "1", public["root"]])

    def update_to_the_end(self, server):
        """A run that succeeds: (the installation less the run program's record, the names fetched)."""
        code, out = self.update(server)
        self.assertEqual(code, 0, "\n".join([out, *(log_messages(self.log) or ["no log"])]))
        read_started(self.install)
        fetched = sorted(unquote(line.split()[1].rsplit("/", 1)[1]) for line in server.access_log())
        installed = tree(self.install)
        del installed["started"]
        return installed, fetched

    def trust_in_prefix(self, ca_pem):
        """Adds `ca_pem` to the machine's root store of the run's prefix."""
        self.addCleanup(wine, "reg", "delete", trust_in_wine_prefix(WINE, ca_pem), "/f", timeout=60)

    def test_a_dll_a_helper_holds_is_replaced_and_its_aside_copy_goes_at_the_next_start(self):
        with open(os.path.join(WINDOWS_BIN, "hook.dll"), "rb") as f:
            image = f.read()
        with open(os.path.join(self.install, "helper.dll"), "wb") as f:
            f.write(image)
        with open(os.path.join(self.client, "helper.dll"), "wb") as f:
            f.write(image + b"release 2")
        make_release(os.path.join(LINUX_BIN, "acm"), self.client, self.release, {"tools/setup.exe": RUN_ACTION})
        marker = os.path.join(self.root, "holding")
        helper = subprocess.Popen([WINE, os.path.join(TESTS_BIN, "lmu_sleeper.exe"), windows_path(marker),
                                   windows_path(os.path.join(self.install, "helper.dll"))],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_until(lambda: os.path.exists(marker) or helper.poll() is not None, 30, "the helper")
            self.assertIsNone(helper.poll())
            with Nginx(self.release) as server:
                code, out = self.update(server)
                self.assertEqual(code, 0, out)
                with open(os.path.join(self.install, "helper.dll"), "rb") as f:
                    self.assertEqual(f.read(), image + b"release 2")
                aside = [name for name in os.listdir(self.install) if name.endswith(".old")]
                self.assertEqual(len(aside), 1, os.listdir(self.install))
        finally:
            helper.kill()
            helper.wait(30)
        # The next start, with nothing to fetch, removes the copy no longer in use.
        with Nginx(self.release) as server:
            code, out = self.update(server)
        self.assertEqual(code, 0, out)
        self.assertEqual([name for name in os.listdir(self.install) if name.endswith(".old")], [])

    def test_an_update_over_https_is_refused_until_the_ca_is_trusted(self):
        certs = os.path.join(self.root, "certs")
        published = os.path.join(self.root, "published")
        os.makedirs(certs)
        os.makedirs(published)
        before = tree(self.install)
        expected = dict(before)
        expected.update(tree(self.client))
        # The certificate names a revocation list on loopback, as Windows wants
        # one checked (Wine's client asks for none of a trusted chain).
        with Nginx(published, release_conf=False) as lists:
            make_certs(certs, lists.base_url + "/ca.crl")
            shutil.copy(os.path.join(certs, "ca.crl"), published)
            with Nginx(self.release, os.path.join(certs, "server.pem"), os.path.join(certs, "server.key")) as server:
                code, out = self.update(server)
                self.assertEqual(code, 1, out)
                self.assertEqual(summary_of(log_messages(self.log))["phase"], "manifest")
                self.assertEqual(tree(self.install), before)
                self.trust_in_prefix(os.path.join(certs, "ca.pem"))
                installed, fetched = self.update_to_the_end(server)
        self.assertEqual(installed, expected)
        self.assertIn("Update.ini", fetched)
        self.assertIn("big.bin.acm", fetched)

    def test_an_installed_file_is_updated_through_its_delta(self):
        # The installed big.bin is an earlier build's; the release (made by the Linux lmpublish) has its delta.
        old_build = os.path.join(self.root, "old-build")
        shutil.copytree(self.client, old_build)
        big = os.path.join(self.client, "data", "big.bin")
        with open(big, "rb") as f:
            old = f.read()
        os.makedirs(os.path.join(self.install, "data"))
        shutil.copy(big, os.path.join(self.install, "data", "big.bin"))
        with open(big, "wb") as f:
            f.write(old[:1000] + b"new code" + old[1000:])
        shutil.rmtree(self.release)
        subprocess.run([os.path.join(LINUX_BIN, "lmpublish"), self.client, self.release, "--quiet", "--delta-from",
                        old_build, "--run", "tools/setup.exe=" + RUN_ACTION], check=True, timeout=120)
        delta = [name for name in os.listdir(self.release) if name.endswith(".delta") and name != "Update.delta"]
        self.assertEqual(len(delta), 1)
        expected = tree(self.install)
        expected.update(tree(self.client))
        with Nginx(self.release) as server:
            installed, fetched = self.update_to_the_end(server)
        self.assertEqual(installed, expected)
        self.assertIn(delta[0], fetched)
        self.assertNotIn("big.bin.acm", fetched)

    def test_a_component_below_a_folder_with_a_blank_is_registered_by_the_system_folders_regsvr32(self):
        # The recorder stands in for the 32-bit regsvr32.exe of the client's
        # system folder (this prefix's may be missing or unable to run); it
        # starts in the updater's own folder, where it writes its record.
        regsvr32 = os.path.join(os.environ["WINEPREFIX"], "drive_c", "windows", "syswow64", "regsvr32.exe")
        if os.path.exists(regsvr32):
            shutil.copy(regsvr32, os.path.join(self.root, "regsvr32.exe"))
            self.addCleanup(shutil.copy, os.path.join(self.root, "regsvr32.exe"), regsvr32)
        else:
            self.addCleanup(os.remove, regsvr32)
        shutil.copy(os.path.join(TESTS_BIN, "lmu_folder_recorder.exe"), regsvr32)
        component = os.path.join(self.client, "plug ins", "组件.dll")
        os.makedirs(os.path.dirname(component))
        with open(component, "wb") as f:
            f.write(b"MZ component\r\n")
        shutil.rmtree(self.release)
        make_release(os.path.join(LINUX_BIN, "acm"), self.client, self.release,
                     {"tools/setup.exe": RUN_ACTION, "plug ins/组件.dll": "regsvr32 /s @filename@"})
        started_in = os.path.join(self.root, "updater folder")
        os.makedirs(started_in)
        with Nginx(self.release) as server:
            code, out = wine(os.path.join(WINDOWS_BIN, "LMUpdate.exe"), server.base_url, "x", "false",
                             cwd=started_in)
        self.assertEqual(code, 0, out)
        folder, args = read_started(started_in)
        self.assertEqual(folder.lower(), windows_path(started_in).lower())
        self.assertEqual(args, ["/s", windows_path(os.path.join(self.install, "plug ins", "组件.dll"))])

    def test_without_the_clients_setup_path_nothing_is_fetched_or_written(self):
        log = os.path.join(self.root, "run.log")
        cause = r"cause: cannot open HKEY_LOCAL_MACHINE\SOFTWARE\QUILLON\WORKDESK (32-bit view)"
        before = tree(self.install)
        for view in (None, "/reg:64"):  # no value at all; one in the 64-bit view only
            with self.subTest(view=view):
                wine("reg", "delete", r"HKLM\SOFTWARE\QUILLON", "/f", "/reg:32", timeout=60)
                if view:
                    self.store_setup_path(view)
                if os.path.exists(log):
                    os.remove(log)
                with Nginx(self.release) as server:
                    code, out = wine(os.path.join(WINDOWS_BIN, "LMUpdate.exe"), server.base_url, "x", "false",
                                     env={"LMUPDATE_LOG": windows_path(log)})
                    self.assertEqual(server.access_log(), [])
                self.assertEqual(code, 1, out)
                with open(log, encoding="utf-16-le") as f:
                    self.assertIn(cause, f.read())
                self.assertEqual(tree(self.install), before)
                self.assertFalse(os.path.exists(os.path.join(self.work, "lumora")))
                self.assertFalse(os.path.exists(os.path.join(os.environ["WINEPREFIX"], "drive_c", "lumora")))

    def test_a_local_manifest_below_chinese_folders_is_found_under_another_code_page(self):
        # A release of what is installed: found, it changes nothing (0); a
        # path through the ANSI code page (1252 here) is not found (1).
        release = os.path.join(self.root, "用户", "发布")
        make_release(os.path.join(LINUX_BIN, "acm"), self.install, release, {})
        before = tree(self.install)
        code, out = wine(os.path.join(WINDOWS_BIN, "LMUpdate.exe"),
                         "&&" + windows_path(os.path.join(release, "Update.ini")), "x", "false",
                         env={"LC_ALL": "C.UTF-8"})
        self.assertEqual(code, 0, out)
        self.assertEqual(tree(self.install), before)

    def refused_before_fetching(self, release, cause):
        """A run of `release` that fails with status 1 and `cause`, having fetched only the manifest."""
        before = tree(self.install)
        with Nginx(release) as server:
            code, out = self.update(server)
            fetched = sorted(line.split()[1].rsplit("/", 1)[1] for line in server.access_log())
        self.assertEqual(code, 1, out)
        self.assertEqual(packages_among(fetched), [])
        messages = log_messages(self.log)
        self.assertIn(cause, messages)
        self.assertEqual(summary_of(messages)["phase"], "manifest")
        self.assertEqual(tree(self.install), before)

    def test_a_230_character_installation_folder_takes_files_up_to_259_characters(self):
        # Every temporary beside the file must fit as well: it is longer than
        # the file's own name here, and the folder it goes to is new.
        base = windows_path(self.root) + "\\"
        setup = os.path.join(self.root, "s" * (230 - len("\\lumora") - len(base)))
        self.install = os.path.join(setup, "lumora")
        self.assertEqual(len(windows_path(self.install)), 230)
        os.makedirs(self.install)
        self.store_setup_path("/reg:32", setup)
        for depth, installs in ((24, True), (40, False)):
            with self.subTest(depth=depth):
                rel = "deep/" + "f" * (depth - len("deep/") - len(".txt")) + ".txt"
                client, release = os.path.join(self.root, f"client{depth}"), os.path.join(self.root, f"release{depth}")
                os.makedirs(os.path.join(client, "deep"))
                with open(os.path.join(client, rel), "wb") as f:
                    f.write(os.urandom(70000))
                shutil.copy(os.path.join(self.client, "readme.txt"), client)
                make_release(os.path.join(LINUX_BIN, "acm"), client, release, {})
                shutil.rmtree(self.work, ignore_errors=True)
                if not installs:
                    target = "@appdir@\\" + rel.replace("/", "\\")
                    self.refused_before_fetching(
                        release, f"cause: the task({target}) cannot be installed: the installed path would be "
                                 f"{230 + 1 + depth} characters (Windows takes at most 259)")
                    continue
                self.assertEqual(len(windows_path(os.path.join(self.install, rel))), 255)
                with Nginx(release) as server:
                    code, out = self.update(server)
                self.assertEqual(code, 0, out)
                self.assertEqual(tree(self.install), tree(client))

    def test_names_windows_treats_specially(self):
        # A device name or a stream is refused before anything is fetched; the
        # running program's name in another letter case still goes beside it.
        acm = os.path.join(LINUX_BIN, "acm")
        for rel, cause in (("nul.txt", '"nul.txt" is a device name on Windows'),
                           ("skin/Com1/a.dll", '"Com1" is a device name on Windows'),
                           ("a.txt:evil", '"a.txt:evil" holds ":", which Windows does not allow in a name'),
                           ("LMUpdate.exe.", '"LMUpdate.exe." ends with a dot, which Windows drops')):
            with self.subTest(rel=rel):
                client, release = os.path.join(self.root, "bad-client"), os.path.join(self.root, "bad-release")
                shutil.rmtree(client, ignore_errors=True)
                shutil.rmtree(release, ignore_errors=True)
                os.makedirs(os.path.dirname(os.path.join(client, rel)), exist_ok=True)
                with open(os.path.join(client, rel), "wb") as f:
                    f.write(b"not on Windows\n")
                shutil.copy(os.path.join(self.client, "readme.txt"), client)
                make_release(acm, client, release, {})
                shutil.rmtree(self.work, ignore_errors=True)
                target = "@appdir@\\" + rel.replace("/", "\\")
                self.refused_before_fetching(release, f"cause: the task({target}) cannot be installed: {cause}")
        client, release = os.path.join(self.root, "case-client"), os.path.join(self.root, "case-release")
        os.makedirs(os.path.join(client, "bin"))
        for rel in ("lmupdate.exe", "bin/LUMORA.EXE"):
            with open(os.path.join(client, rel), "wb") as f:
                f.write(b"MZ " + rel.encode() + b"\n")
        make_release(acm, client, release, {})
        shutil.rmtree(self.work, ignore_errors=True)
        expected = tree(self.install)
        expected.update({"lmupdate.exe.tmp": b"MZ lmupdate.exe\n", os.path.join("bin", "LUMORA.EXE.tmp"): b"MZ bin/LUMORA.EXE\n"})
        with Nginx(release) as server:
            code, out = self.update(server)
        self.assertEqual(code, 0, out)
        self.assertEqual(tree(self.install), expected)

    def test_only_a_client_of_the_exact_name_stops_a_silent_run(self):
        # Wine gives every process of one prefix the same session, so another
        # session's client cannot be shown here (the Linux tests show it).
        before = tree(self.install)
        for name, expected in (("lumora(x32).exe", 1), ("LUMORA(X32).EXE", 1), ("oldlumora(x32).exe", 0)):
            with self.subTest(name=name):
                folder = tempfile.mkdtemp(prefix="running-", dir=self.root)
                image, marker = os.path.join(folder, name), os.path.join(folder, "running")
                shutil.copy(os.path.join(TESTS_BIN, "lmu_sleeper.exe"), image)
                process = subprocess.Popen([WINE, image, windows_path(marker)], stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL)
                try:
                    wait_until(lambda: os.path.exists(marker), 30, "the fake client")
                    with Nginx(self.release) as server:
                        code, out = self.update(server)
                finally:
                    process.kill()
                    process.wait(30)
                self.assertEqual(code, expected, out)
                messages = log_messages(self.log)
                blocked = [m for m in messages if m.startswith(f"cause: the client runs in this session: {name} ")]
                self.assertEqual(len(blocked), expected, messages)
                if expected:
                    self.assertEqual(tree(self.install), before)

    def test_failures_end_with_their_exit_code(self):
        def no_manifest():
            os.remove(os.path.join(self.release, "Update.ini"))

        def package_missing():
            os.remove(os.path.join(self.release, "big.bin.acm"))

        def package_broken():
            with open(os.path.join(self.release, "readme.txt.acm"), "wb") as f:
                f.write(b"PK\x03\x04 this is no archive" * 20)

        def target_is_a_folder():
            os.remove(os.path.join(self.install, "readme.txt"))
            os.makedirs(os.path.join(self.install, "readme.txt", "inside"))

        client = {}

        def client_running():
            folder = os.path.join(self.root, "running")
            os.makedirs(folder)
            image = os.path.join(folder, "lumora(x32).exe")
            shutil.copy(os.path.join(TESTS_BIN, "lmu_sleeper.exe"), image)
            marker = os.path.join(folder, "running")
            client["process"] = subprocess.Popen([WINE, image, windows_path(marker)], stdout=subprocess.DEVNULL,
                                                 stderr=subprocess.DEVNULL)
            wait_until(lambda: os.path.exists(marker), 30, "the fake client")

        cases = [  # (what breaks, exit code, the phase the log's summary names)
            (no_manifest, 1, "manifest"),
            (client_running, 1, "copy"),
            (package_missing, 2, "download"),
            (package_broken, 3, "unpack"),
            (target_is_a_folder, 4, "copy"),
        ]
        original = tree(self.release)
        before = tree(self.install)
        for breakage, expected, phase in cases:
            with self.subTest(breakage.__name__):
                for name, data in original.items():
                    with open(os.path.join(self.release, name), "wb") as f:
                        f.write(data)
                shutil.rmtree(self.work, ignore_errors=True)
                shutil.rmtree(self.install)
                os.makedirs(self.install)
                for rel, data in before.items():
                    with open(os.path.join(self.install, rel), "wb") as f:
                        f.write(data)
                breakage()
                broken = tree(self.install)
                try:
                    with Nginx(self.release) as server:
                        code, out = self.update(server)
                finally:
                    if "process" in client:
                        process = client.pop("process")
                        process.kill()
                        process.wait(30)
                self.assertEqual(code, expected, out)
                summary = summary_of(log_messages(self.log))
                self.assertEqual((summary["status"], summary["phase"]), (str(expected), phase))
                # The old installation exactly as the breakage left it, a failed install too.
                self.assertEqual(tree(self.install), broken)
                # Nothing is run after a failed run.
                self.assertFalse(os.path.exists(os.path.join(self.install, "started")))


@unittest.skipUnless(os.geteuid() == 0, "only root can run Wine as the user nobody")
class StandardUser(WindowsPrefix):
    """LMUpdate.exe as the unprivileged user "nobody", in a prefix of its own,
    against folders it may or may not change, as a standard user meets a
    machine-wide installation."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.work = tempfile.mkdtemp(prefix="lmu-e2e-nobody-")
        os.chmod(cls.work, 0o755)
        home = os.path.join(cls.work, "home")
        os.makedirs(home)
        for path in (cls.work, home):
            shutil.chown(path, "nobody", "nogroup")
        cls.env = own_wine_prefix(WINE, cls.work, "", AS_NOBODY)
        # The first start of a prefix goes on after wineboot returns.
        subprocess.run([*AS_NOBODY, wineserver_beside(WINE), "-w"], env=cls.env, timeout=120)
        cls.syswow64 = os.path.join(cls.env["WINEPREFIX"], "drive_c", "windows", "syswow64")

    @classmethod
    def tearDownClass(cls):
        subprocess.run([*AS_NOBODY, wineserver_beside(WINE), "-k"], env=cls.env, timeout=60)
        shutil.rmtree(cls.work, True)

    def as_nobody(self, *args, **env):
        result = subprocess.run([*AS_NOBODY, WINE, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=RUN_TIMEOUT, env=dict(self.env, **env))
        return result.returncode, result.stdout.decode("utf-8", "replace")

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="case-", dir=self.work)
        os.chmod(self.root, 0o755)
        self.install = os.path.join(self.root, "setup", "lumora")
        os.makedirs(self.install)  # root's, as an administrator installed it
        self.log = os.path.join(self.root, "run.log")
        open(self.log, "w").close()
        shutil.chown(self.log, "nobody", "nogroup")
        code, out = self.as_nobody("reg", "add", SETUP_KEY, "/v", "setup_path", "/t", "REG_SZ", "/d",
                                   windows_path(os.path.join(self.root, "setup")), "/f", "/reg:32")
        self.assertEqual(code, 0, out)
        shutil.rmtree(os.path.join(self.env["HOME"], "quillon directory"), ignore_errors=True)

    def release_of(self, files, actions):
        client, release = os.path.join(self.root, "client"), os.path.join(self.root, "release")
        os.makedirs(client)
        for rel, data in files.items():
            with open(os.path.join(client, rel), "wb") as f:
                f.write(data)
        make_release(os.path.join(LINUX_BIN, "acm"), client, release, actions)
        return release

    def test_a_folder_the_user_may_not_change_fails_the_run_before_anything_is_fetched(self):
        release = self.release_of({"a.txt": b"new a\n", "comp.dll": b"MZ component\n"},
                                  {"comp.dll": "@system32@"})
        os.chmod(self.syswow64, 0o555)
        self.addCleanup(os.chmod, self.syswow64, 0o755)
        refusals = [  # (what nobody may change, the folder the cause names)
            (lambda: None, windows_path(self.install)),
            (lambda: shutil.chown(self.install, "nobody", "nogroup"), "C:\\windows\\syswow64"),
        ]
        for allow, folder in refusals:
            allow()
            with self.subTest(folder=folder):
                with Nginx(release) as server:
                    code, out = self.run_update(server)
                    fetched = sorted(line.split()[1].rsplit("/", 1)[1] for line in server.access_log())
                self.assertEqual(code, 4, out)
                self.assertEqual(packages_among(fetched), [])
                messages = log_messages(self.log)
                causes = [m for m in messages if m.startswith("cause: ")]
                self.assertEqual(len(causes), 1, messages)
                self.assertTrue(causes[0].lower().startswith(
                    "cause: the installation needs administrative rights: cannot create a file in "
                    + folder.lower() + ": "), causes[0])
                self.assertEqual(os.listdir(self.install), [])
        # Allowed everywhere, the same run installs.
        os.chmod(self.syswow64, 0o755)
        with Nginx(release) as server:
            code, out = self.run_update(server)
        self.assertEqual(code, 0, out)
        self.assertEqual(tree(self.install), {"a.txt": b"new a\n"})
        with open(os.path.join(self.syswow64, "comp.dll"), "rb") as f:
            self.assertEqual(f.read(), b"MZ component\n")

    def run_update(self, server):
        open(self.log, "w").close()
        return self.as_nobody(os.path.join(WINDOWS_BIN, "LMUpdate.exe"), server.base_url, "x", "false",
                              LMUPDATE_LOG=windows_path(self.log))


def pe_subsystem(path):
    """The subsystem field of a PE file's optional header: 2 windowed, 3 console."""
    with open(path, "rb") as f:
        head = f.read(4096)
    header = struct.unpack_from("<I", head, 0x3C)[0]
    return struct.unpack_from("<H", head, header + 24 + 68)[0]


class ProgramFiles(WindowsPrefix):
    def test_only_the_updater_is_a_windowed_program(self):
        for name, subsystem in (("LMUpdate.exe", 2), ("acm.exe", 3), ("lmpublish.exe", 3)):
            with self.subTest(name):
                self.assertEqual(pe_subsystem(os.path.join(WINDOWS_BIN, name)), subsystem)

    def test_help_and_version_reach_a_redirected_standard_error(self):
        for option, text in (("--version", "LMUpdate 1.0.0\n"), ("--help", "usage: LMUpdate SOURCE SECOND MODE\n")):
            with self.subTest(option):
                result = subprocess.run([WINE, os.path.join(WINDOWS_BIN, "LMUpdate.exe"), option],
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual(result.returncode, 0)
                self.assertIn(text, result.stderr.decode("utf-8", "replace").replace("\r\n", "\n"))


class SignedZip(unittest.TestCase):
    """make dist SIGN_CERT=... SIGN_KEY=...: every program file in the zip is signed."""

    def test_the_zipped_binaries_are_signed_and_verify(self):
        root = tempfile.mkdtemp(prefix="lmu-sign-")
        self.addCleanup(shutil.rmtree, root, True)
        cert, key = os.path.join(root, "cert.pem"), os.path.join(root, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "2", "-subj", "/CN=LMUpdate throwaway signer",
                        "-addext", "extendedKeyUsage=codeSigning"], check=True, capture_output=True, timeout=60)
        subprocess.run(["cpack", "--config", os.path.join(BINARY_DIR, "CPackConfig.cmake"), "-B", root],
                       check=True, capture_output=True, timeout=300,
                       env={**os.environ, "LMU_SIGN_CERT": cert, "LMU_SIGN_KEY": key})
        [archive] = [name for name in os.listdir(root) if name.endswith(".zip")]
        unpacked = os.path.join(root, "unpacked")
        with zipfile.ZipFile(os.path.join(root, archive)) as z:
            z.extractall(unpacked)
        binaries = sorted(name for name in os.listdir(unpacked) if name.endswith((".exe", ".dll")))
        self.assertTrue({"LMUpdate.exe", "acm.exe", "lmpublish.exe", "lmpublish-fetch.exe",
                         "hook.dll"} <= set(binaries), binaries)

        def verify(path):
            return subprocess.run(["osslsigncode", "verify", "-CAfile", cert, "-in", path],
                                  capture_output=True, text=True, timeout=60)

        for name in binaries:
            with self.subTest(name):
                result = verify(os.path.join(unpacked, name))
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # A changed byte breaks the signature.
        changed = os.path.join(unpacked, "LMUpdate.exe")
        with open(changed, "r+b") as f:
            f.seek(1024)
            byte = f.read(1)
            f.seek(1024)
            f.write(bytes([byte[0] ^ 0xFF]))
        self.assertNotEqual(verify(changed).returncode, 0)


class SameBytesAsLinux(WindowsPrefix):
    """acm.exe and lmpublish.exe write what acm and lmpublish write."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="lmu-e2e-tools-")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.client = os.path.join(self.root, "client")
        for rel, data in {"lumora.exe": b"MZ client\n" * 1000, "readme.txt": "说明\n".encode("utf-8"),
                          "skin/theme.ini": b"[theme]\r\nname=grey\r\n", "data/emoji.dat": os.urandom(200000),
                          "empty.txt": b""}.items():
            os.makedirs(os.path.dirname(os.path.join(self.client, rel)), exist_ok=True)
            with open(os.path.join(self.client, rel), "wb") as f:
                f.write(data)
        # Packages record the access time, which the first read after writing
        # moves on; both tools must see it after that read.
        tree(self.client)

    def test_acm_packs_the_same_bytes(self):
        for rel in ("lumora.exe", "readme.txt", "data/emoji.dat", "empty.txt"):
            with self.subTest(rel):
                source = os.path.join(self.client, rel)
                linux = os.path.join(self.root, "linux.acm")
                windows = os.path.join(self.root, "windows.acm")
                subprocess.run([os.path.join(LINUX_BIN, "acm"), "pack", linux, source], check=True, timeout=60,
                               stdout=subprocess.DEVNULL)
                code, out = wine(os.path.join(WINDOWS_BIN, "acm.exe"), "pack", windows_path(windows),
                                 windows_path(source))
                self.assertEqual(code, 0, out)
                with open(linux, "rb") as a, open(windows, "rb") as b:
                    self.assertEqual(b.read(), a.read())

    def test_lmpublish_makes_the_same_release(self):
        options = ["--run", "lumora.exe", "--exclude", "*.txt"]
        linux, windows = os.path.join(self.root, "linux"), os.path.join(self.root, "windows")
        subprocess.run([os.path.join(LINUX_BIN, "lmpublish"), self.client, linux, *options], check=True,
                       timeout=120, stdout=subprocess.DEVNULL)
        code, out = wine(os.path.join(WINDOWS_BIN, "lmpublish.exe"), windows_path(self.client),
                         windows_path(windows), *options)
        self.assertEqual(code, 0, out)
        self.assertEqual(sorted(os.listdir(windows)), ["Update.ini", "emoji.dat.acm", "lumora.exe.acm",
                                                        "theme.ini.acm"])
        self.assertEqual(tree(windows), tree(linux))

    def test_lmpublish_refuses_what_the_updater_refuses(self):
        for rel, problem in (("nul.txt", '"nul.txt" is a device name on Windows'),
                             ("skin/aux/a.dll", '"aux" is a device name on Windows'),
                             ("a.txt:evil", '"a.txt:evil" holds ":", which Windows does not allow in a name')):
            with self.subTest(rel=rel):
                build, out_folder = os.path.join(self.root, "bad-build"), os.path.join(self.root, "bad-out")
                shutil.rmtree(build, ignore_errors=True)
                shutil.copytree(self.client, build)
                os.makedirs(os.path.dirname(os.path.join(build, rel)), exist_ok=True)
                with open(os.path.join(build, rel), "wb") as f:
                    f.write(b"x")
                code, out = wine(os.path.join(WINDOWS_BIN, "lmpublish.exe"), windows_path(build),
                                 windows_path(out_folder))
                self.assertEqual(code, 1, out)
                self.assertIn(f"lmpublish: {rel}: {problem}", out)
                self.assertFalse(os.path.exists(out_folder))

    def test_lmpublish_verifies_a_served_release(self):
        key, release = os.path.join(self.root, "release.key"), os.path.join(self.root, "release")
        lmpublish = os.path.join(LINUX_BIN, "lmpublish")
        public = subprocess.run([lmpublish, "keygen", key], check=True, timeout=60, stdout=subprocess.PIPE,
                                text=True).stdout.strip()
        subprocess.run([lmpublish, self.client, release, "--run", "lumora.exe", "--sign", key], check=True,
                       timeout=120, stdout=subprocess.DEVNULL)
        with Nginx(release) as server:
            verify = [os.path.join(WINDOWS_BIN, "lmpublish.exe"), "verify", server.base_url, "--key", public]
            code, out = wine(*verify)
            self.assertEqual(code, 0, out)
            with open(os.path.join(release, "readme.txt.acm"), "r+b") as f:
                f.seek(40)
                f.write(b"\xff")
            code, out = wine(*verify)
            self.assertEqual(code, 1, out)
            self.assertIn("readme.txt.acm", out)


if __name__ == "__main__":
    unittest.main()
