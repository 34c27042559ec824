"""LMUpdate in its silent modes against real servers on 127.0.0.1: whole runs
through nginx (HTTP and HTTPS) and failures through a scripted server."""
import os
import re
import shutil
import subprocess
import time
import unittest

from e2e_support import (ACM, CLIENT_IMAGE, LMUPDATE, FakeClient, Nginx, Sandbox, ScriptedServer, expected_installation,
                         free_port, install_current, installed_name, make_certs, read_record, sample_release, tree,
                         wait_until)
from release import make_release
from syscall_trace import events, strace_prefix

RUN_TIMEOUT = 120


class SilentRun(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
        self.client = sample_release(self.box)
        self.release = self.box.path("release")

    def assert_nothing_installed(self, before):
        self.assertEqual(tree(self.box.install), before)
        self.assertEqual(os.listdir(self.box.system), [])

    def full_update(self, server, **env):
        expected = expected_installation(self.box, self.client)
        code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT, **env)
        self.assertEqual(code, 0, out)
        self.assertEqual(tree(self.box.install), expected)
        with open(os.path.join(self.client, "comp.dll"), "rb") as f:
            self.assertEqual(tree(self.box.system), {"comp.dll": f.read()})
        # Only empty folders may stay in the working folder.
        self.assertEqual(self.box.work_files(), [])

        folder, args = read_record(self.box.record("setup"))
        self.assertEqual(folder, self.box.install)
        server_text = server.base_url.rsplit("/", 1)[0]
        self.assertEqual(args, ["--server", server_text + "/x"])  # " false" removed, IP replaced
        # Registration is started, not waited for.
        folder, args = read_record(self.box.record("regsvr32"))
        self.assertEqual(args, ["/s", os.path.join(self.box.system, "comp.dll")])
        self.assertFalse(os.path.exists(self.box.record("client")))  # nobody starts the client here

        fetched = sorted(line.split()[1].rsplit("/", 1)[1] for line in server.access_log())
        self.assertNotIn("unchanged.txt.acm", fetched)
        self.assertIn("Update.delta", fetched)  # asked for, the release has no deltas
        self.assertEqual(len(fetched), 9)  # the manifest, the list of deltas and 7 changed files

    def test_full_update_over_http(self):
        with Nginx(self.release) as server:
            self.full_update(server)

    def test_full_update_over_https_with_a_trusted_test_ca(self):
        certs = self.box.path("certs")
        os.makedirs(certs)
        make_certs(certs)
        with Nginx(self.release, os.path.join(certs, "server.pem"), os.path.join(certs, "server.key")) as server:
            self.full_update(server, SSL_CERT_FILE=os.path.join(certs, "ca.pem"))

    def test_every_rename_onto_an_installed_name_follows_an_fsync_of_that_file(self):
        # After a power cut an installed name must never hold a torn file; a
        # rerun checks packages and unpacked files before it uses them.
        trace = self.box.path("trace.txt")
        before = tree(self.box.install)
        # The leak checker of a sanitizer build cannot run under ptrace.
        no_leak_check = os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
        with Nginx(self.release) as server:
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT,
                                     prefix=strace_prefix(trace), ASAN_OPTIONS=no_leak_check)
        self.assertEqual(code, 0, out)
        self.assertEqual(tree(self.box.install), expected_installation(self.box, self.client))

        def below(path, *folders):
            return any(path.startswith(folder + "/") for folder in folders)

        synced = set()
        renamed = {"package": 0, "unpacked": 0, "installed": 0, "aside": 0}
        journal = os.path.join(self.box.work, "install.journal")
        unsynced_folders = set()  # that received an installed file since their last fsync
        marker = os.path.join(self.box.work, "lmUpdateEnd.txt")
        marker_removed = False
        # The rights probes, made, renamed and deleted before anything is
        # fetched: names deleted again, never installed ones.
        probe, probes, fetched_before_probe = None, 0, False
        for call, paths in events(trace):
            if call in ("fsync", "fdatasync"):
                synced.add(paths[0])
                unsynced_folders.discard(paths[0])
            elif call.startswith("rename") and below(paths[1], self.box.work, self.box.install, self.box.system):
                old, new = paths
                # The journal is written through; working files are checked
                # again before any use: they need no flush.
                if new == journal:
                    continue
                if below(new, self.box.work):
                    renamed["package" if new.endswith(".acm") else "unpacked"] += 1
                    fetched_before_probe |= probes == 0
                elif re.fullmatch(r"lmu[0-9a-f]{16}\.old", os.path.basename(new)):
                    # An installed file kept aside until the whole set is in: its content stays.
                    self.assertIn(os.path.relpath(old, self.box.install), before)
                    renamed["aside"] += 1
                elif old not in synced and probe is None:
                    probe = new
                else:
                    self.assertIn(old, synced, f"{new} got its name from {old} without an fsync")
                    synced.discard(old)
                    renamed["installed"] += 1
                    unsynced_folders.add(os.path.dirname(new))
            elif call.startswith("unlink") and paths[-1] == probe:
                probe, probes = None, probes + 1
            elif call.startswith("unlink") and paths[-1] == marker:
                self.assertEqual(unsynced_folders, set(), "folders not flushed before the end marker went")
                marker_removed = True
        # One in the installation folder, one in the system folder (comp.dll goes there).
        self.assertEqual((probes, probe, fetched_before_probe), (2, None, False))
        self.assertTrue(marker_removed)
        changed = len(tree(self.client)) - 1  # unchanged.txt is not fetched
        replaced = len([rel for rel in tree(self.client) if rel != "unchanged.txt" and installed_name(rel) in before])
        self.assertEqual(renamed, {"package": changed, "unpacked": changed, "installed": changed, "aside": replaced})
        self.assertEqual(self.box.work_files(), [])

    def test_a_name_of_246_bytes_goes_through_a_whole_update(self):
        # One byte short of what the working folder's ".acm.tmp" leaves of 255:
        # every temporary name must be shorter than the final ones.
        name = "\u6587" * 82
        self.assertEqual(len(name.encode("utf-8")), 246)
        client, release = self.box.path("long-client"), self.box.path("long-release")
        os.makedirs(os.path.join(client, "data"))
        with open(os.path.join(client, "data", name), "wb") as f:
            f.write(os.urandom(100000))
        make_release(ACM, client, release)
        with Nginx(release) as server:
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
        self.assertEqual(code, 0, out)
        self.assertEqual(tree(self.box.install)[os.path.join("data", name)], tree(client)[os.path.join("data", name)])
        self.assertEqual(self.box.work_files(), [])

    def test_a_path_some_client_cannot_hold_fails_the_run_before_anything_is_fetched(self):
        # The release is the same for every client: Windows' names and limits
        # are refused here too. Leaving the installation stays a skipped line.
        room = 259 - len(self.box.install) - 1  # the longest path below the installation
        deep = "/".join(["d" * 100, "d" * 100, "f" * (room - 202 + 1)])
        cases = [  # (relative path in the release, what the cause says of it)
            ("nul.txt", '"nul.txt" is a device name on Windows'),
            ("sub/CON/a.dll", '"CON" is a device name on Windows'),
            ("a.txt:evil", '"a.txt:evil" holds ":", which Windows does not allow in a name'),
            ("LMUpdate.exe.", '"LMUpdate.exe." ends with a dot, which Windows drops'),
            (deep, "the installed path would be 260 characters (Windows takes at most 259)"),
        ]
        before = tree(self.box.install)
        for rel, cause in cases:
            with self.subTest(rel=rel):
                client, release = self.box.path("bad-client"), self.box.path("bad-release")
                shutil.rmtree(client, ignore_errors=True)
                shutil.rmtree(release, ignore_errors=True)
                shutil.copytree(self.client, client, symlinks=True)
                os.makedirs(os.path.dirname(os.path.join(client, rel)), exist_ok=True)
                with open(os.path.join(client, rel), "wb") as f:
                    f.write(b"cannot be held everywhere\n")
                make_release(ACM, client, release)
                with Nginx(release) as server:
                    code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT,
                                             LMUPDATE_LOG="console")
                    fetched = sorted(line.split()[1].rsplit("/", 1)[1] for line in server.access_log())
                self.assertEqual(code, 1, out)
                self.assertEqual(fetched, ["Update.ini"])
                target = "@appdir@\\" + rel.replace("/", "\\")
                self.assertIn(f"cause: the task({target[:197]}", out)
                self.assertIn(f"cannot be installed: {cause}\n", out)
                self.assert_nothing_installed(before)

    def test_https_with_an_untrusted_certificate_fetches_nothing(self):
        certs = self.box.path("certs")
        os.makedirs(certs)
        make_certs(certs)
        before = tree(self.box.install)
        with Nginx(self.release, os.path.join(certs, "server.pem"), os.path.join(certs, "server.key")) as server:
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
            self.assertEqual(server.access_log(), [])
        self.assertEqual(code, 1, out)
        self.assert_nothing_installed(before)

    def test_nothing_to_change_fetches_only_the_manifest(self):
        install_current(self.box, self.client)
        before = tree(self.box.install)
        with ScriptedServer(self.release) as server:
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
            # The list of deltas only when a changed file is installed: here nothing changed.
            self.assertEqual(server.request_lines(), ["GET /files/Update.ini HTTP/1.1"])
        self.assertEqual(code, 0, out)
        self.assertEqual(tree(self.box.install), before)
        self.assertEqual(self.box.work_files(), [])
        self.assertFalse(os.path.exists(self.box.record("setup")))

    def test_a_manifest_that_cannot_be_had_is_a_manifest_failure(self):
        before = tree(self.box.install)
        for source in (f"http://127.0.0.1:{free_port()}/up", "&&/no/such/Update.ini"):
            with self.subTest(source=source):
                code, out = self.box.run(source, "x", "false", timeout=RUN_TIMEOUT)
                self.assertEqual(code, 1, out)
                self.assert_nothing_installed(before)

    def test_without_a_setup_path_nothing_is_fetched_or_written(self):
        conf = self.box.path("config", "QUILLON", "WORKDESK.conf")
        before = tree(self.box.install)
        cases = [  # (WORKDESK.conf or None, what the cause line says)
            (None, f"cannot open {conf}"),
            ("other=1\n", f"no setup_path in {conf}"),
            ("setup_path=\n", f"setup_path in {conf} is empty"),
        ]
        for content, cause in cases:
            with self.subTest(content=content):
                if content is None:
                    os.remove(conf)
                else:
                    with open(conf, "w") as f:
                        f.write(content)
                with Nginx(self.release) as server:
                    code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT,
                                             LMUPDATE_LOG="console")
                    self.assertEqual(server.access_log(), [])
                self.assertEqual(code, 1, out)
                self.assertIn("setup_path could not be read: nothing is installed", out)
                self.assertIn(f"cause: {cause}", out)
                self.assert_nothing_installed(before)
                self.assertFalse(os.path.exists(self.box.work))

    def test_a_bad_package_is_an_unpack_failure(self):
        with open(os.path.join(self.release, "readme.txt.acm"), "wb") as f:
            f.write(b"PK\x03\x04 this is no archive" * 20)
        before = tree(self.box.install)
        with ScriptedServer(self.release) as server:
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
        self.assertEqual(code, 3, out)
        self.assert_nothing_installed(before)
        self.assertFalse(os.path.exists(self.box.record("setup")))

    def test_a_folder_where_a_file_goes_is_a_copy_failure(self):
        blocker = os.path.join(self.box.install, "data", "big.bin")
        os.makedirs(os.path.join(blocker, "inside"))
        before = tree(self.box.install)
        with ScriptedServer(self.release) as server:
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
        self.assertEqual(code, 4, out)
        # The old release whole: the files renamed before the blocked one are put back.
        self.assert_nothing_installed(before)
        self.assertTrue(os.path.isdir(os.path.join(blocker, "inside")))
        self.assertIn("lmUpdateEnd.txt", self.box.work_files())
        self.assertFalse(os.path.exists(self.box.record("setup")))  # nothing runs after a failed copy

    def test_a_running_client_stops_the_run_before_the_copy(self):
        before = tree(self.box.install)
        with ScriptedServer(self.release) as server, FakeClient(self.box.path("bin")) as client:
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT, LMUPDATE_LOG="console")
            self.assertTrue(client.running())  # the silent modes never end the client
        self.assertEqual(code, 1, out)
        self.assertIn(f"cause: the client runs in this session: {CLIENT_IMAGE} (process {client.process.pid})\n", out)
        self.assert_nothing_installed(before)
        self.assertIn("lmUpdateEnd.txt", self.box.work_files())
        self.assertIn("readme.txt", self.box.work_files())  # unpacked, not installed

    def test_another_sessions_client_or_a_program_holding_the_name_stops_nothing(self):
        others = [  # (image name, in a session of its own)
            (CLIENT_IMAGE, True),
            ("old" + CLIENT_IMAGE, False),
            (CLIENT_IMAGE.upper(), False),  # Linux names are case-sensitive
        ]
        for name, own_session in others:
            with self.subTest(name=name, own_session=own_session):
                box = Sandbox()
                self.addCleanup(box.cleanup)
                client = sample_release(box)
                with Nginx(box.path("release")) as server, \
                        FakeClient(box.path("bin"), name, own_session) as other:
                    code, out = box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
                    self.assertTrue(other.running())
                self.assertEqual(code, 0, out)
                self.assertEqual(tree(box.install), expected_installation(box, client))

    def test_help_version_and_a_wrong_argument_count_print_to_standard_error(self):
        usage = "usage: LMUpdate SOURCE SECOND MODE"
        # --help and --version end at once; a wrong count still runs as before.
        cases = [(["--help"], usage, False), (["--version"], "LMUpdate 1.0.0", False),
                 ([], usage, True), (["http://127.0.0.1:1", "x"], usage, True),
                 (["http://127.0.0.1:1", "", "no-wait", "extra"], usage, True)]
        for args, text, runs in cases:
            with self.subTest(args=args):
                shutil.rmtree(self.box.path("docs"), ignore_errors=True)
                done = subprocess.run([LMUPDATE, *args], env=self.box.env(), capture_output=True, timeout=60)
                self.assertEqual(done.returncode, 0)
                self.assertIn(text, done.stderr.decode())
                self.assertEqual(done.stdout, b"")
                self.assertEqual(os.path.isdir(self.box.path("docs", "quillon directory", "log")), runs)

    def test_a_second_copy_ends_at_once_and_touches_nothing(self):
        with ScriptedServer(self.release) as server:
            first = self.box.start(server.base_url, "", "false")
            try:
                # Start-up makes the log folder once it holds the lock.
                wait_until(lambda: os.path.isdir(self.box.path("docs", "quillon directory", "log")), 10,
                           "the first copy's start-up")
                other_docs = self.box.path("other-docs")
                os.makedirs(other_docs)
                began = time.monotonic()
                code, out = self.box.run(server.base_url, "", "false", timeout=30, XDG_DOCUMENTS_DIR=other_docs)
                took = time.monotonic() - began
                self.assertEqual(first.poll(), None)
                first_out, _ = first.communicate(timeout=RUN_TIMEOUT)
            finally:
                if first.poll() is None:
                    first.kill()
                    first.wait()
        self.assertEqual((code, out), (0, ""))
        self.assertLess(took, 1.5)
        self.assertEqual(os.listdir(other_docs), [])
        self.assertEqual(first.returncode, 0, first_out)

    def test_modes_other_than_true_and_false_do_not_wait_for_the_run(self):
        with ScriptedServer(self.release) as server:
            # A manifest that never arrives: a waiting run would take a minute.
            source = f"http://127.0.0.1:{server.port}/silent"
            for args in (("TRUE",), ("yes",), ()):
                with self.subTest(mode=args):
                    began = time.monotonic()
                    code, out = self.box.run(source, "", *args, timeout=30)
                    took = time.monotonic() - began
                    self.assertEqual(code, 0, out)
                    self.assertGreaterEqual(took, 1.9)  # the start delay
                    self.assertLess(took, 4.0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
