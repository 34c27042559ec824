"""The log LMUpdate keeps of its runs, as support finds it on a user's machine:
LMUpdate.log and the files of the runs before it in the log folder, each
ending with a summary of its run."""
import os
import shutil
import unittest
from urllib.parse import unquote

from e2e_support import (FakeClient, Nginx, Sandbox, ScriptedServer, expected_installation, free_port, log_messages,
                         sample_release, summary_of, tree)

RUN_TIMEOUT = 120


class RunLog(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
        self.client = sample_release(self.box)
        self.release = self.box.path("release")
        self.logs = self.box.path("docs", "quillon directory", "log")

    def log(self, name="LMUpdate.log"):
        return log_messages(os.path.join(self.logs, name))

    def test_a_whole_run_logs_its_steps_and_ends_with_its_summary(self):
        with Nginx(self.release) as server:
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
            fetched = [unquote(line.split()[1].rsplit("/", 1)[1]) for line in server.access_log()]
        self.assertEqual(code, 0, out)
        messages = self.log()
        self.assertTrue(messages[0].startswith('begin to download the ini file, url="' + server.base_url), messages[0])
        self.assertIn("the ini file download success", messages)
        summary = summary_of(messages)
        # Names the release lacks (the delta list of a release without deltas) were
        # answered 404, whose body is not a download.
        served = sum(os.path.getsize(os.path.join(self.release, name))
                     for name in fetched if os.path.exists(os.path.join(self.release, name)))
        self.assertEqual((summary["status"], summary["name"], summary["phase"]), ("0", "UPDATE_OK", "none"))
        self.assertEqual((summary["bytes"], summary["installed"]), (served, 7))
        self.assertGreaterEqual(summary["ms"], 2000)  # the start delay
        self.assertIsNone(summary["serial"])

    def test_each_failure_ends_the_log_with_its_status_and_phase(self):
        def no_manifest():
            os.remove(os.path.join(self.release, "Update.ini"))

        def package_missing():
            os.remove(os.path.join(self.release, "big.bin.acm"))

        def package_no_archive():
            with open(os.path.join(self.release, "readme.txt.acm"), "wb") as f:
                f.write(b"PK\x03\x04 this is no archive" * 20)

        def folder_in_the_way():
            os.makedirs(os.path.join(self.box.install, "data", "big.bin", "inside"))

        cases = [  # (breakage, status, name, failed phase, client running)
            (no_manifest, "1", "UPDATE_ERR_MANIFEST", "manifest", False),
            (package_missing, "2", "UPDATE_ERR_DOWNLOAD", "download", False),
            (package_no_archive, "3", "UPDATE_ERR_UNPACK", "unpack", False),
            (folder_in_the_way, "4", "UPDATE_ERR_COPY", "copy", False),
            (None, "1", "UPDATE_ERR_MANIFEST", "copy", True),
        ]
        original, installed = tree(self.release), tree(self.box.install)
        for breakage, status, name, phase, client in cases:
            with self.subTest(name=name, phase=phase):
                for folder, files in ((self.release, original), (self.box.install, installed)):
                    shutil.rmtree(folder)
                    for rel, data in files.items():
                        os.makedirs(os.path.dirname(os.path.join(folder, rel)), exist_ok=True)
                        with open(os.path.join(folder, rel), "wb") as f:
                            f.write(data)
                # Nothing kept from the case before.
                shutil.rmtree(self.box.work, ignore_errors=True)
                for leftover in os.listdir(self.box.system):
                    os.remove(os.path.join(self.box.system, leftover))
                if breakage:
                    breakage()
                with ScriptedServer(self.release) as server:
                    if client:
                        with FakeClient(self.box.path("bin")):
                            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
                    else:
                        code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
                self.assertEqual(code, int(status), out)
                summary = summary_of(self.log())
                self.assertEqual((summary["status"], summary["name"], summary["phase"]), (status, name, phase))
                # A failed run leaves the old release whole: nothing counted, nothing changed.
                now = tree(self.box.install)
                changed = [rel for rel, data in now.items() if installed.get(rel) != data] + list(tree(self.box.system))
                self.assertEqual(summary["installed"], len(changed))
                self.assertEqual(summary["installed"], 0)

    def test_six_runs_leave_the_files_of_the_last_five(self):
        port = free_port()  # nothing listens: each run ends at its manifest
        for run in range(1, 7):
            code, out = self.box.run(f"http://127.0.0.1:{port}/run{run}", "", "false", timeout=RUN_TIMEOUT)
            self.assertEqual(code, 1, out)
        names = ["LMUpdate.log"] + [f"LMUpdate.{age}.log" for age in range(1, 5)]
        self.assertEqual(sorted(os.listdir(self.logs)), sorted(names))
        for age, name in enumerate(names):
            messages = self.log(name)
            self.assertIn(f"/run{6 - age}/Update.ini", messages[0], name)
            self.assertEqual(summary_of(messages)["phase"], "manifest")

    def test_off_writes_no_log_and_leaves_the_earlier_files(self):
        os.makedirs(self.logs)
        with open(os.path.join(self.logs, "LMUpdate.log"), "wb") as f:
            f.write("earlier\n".encode("utf-16-le"))
        code, out = self.box.run(f"http://127.0.0.1:{free_port()}/up", "", "false", timeout=RUN_TIMEOUT,
                                 LMUPDATE_LOG="off")
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(os.listdir(self.logs), ["LMUpdate.log"])
        with open(os.path.join(self.logs, "LMUpdate.log"), "rb") as f:
            self.assertEqual(f.read(), "earlier\n".encode("utf-16-le"))

    def test_a_log_folder_that_cannot_be_written_does_not_fail_the_run(self):
        expected = expected_installation(self.box, self.client)
        os.makedirs(os.path.dirname(self.logs))
        with open(self.logs, "w") as f:
            f.write("a file where the log folder goes")
        with Nginx(self.release) as server:
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
        self.assertEqual(code, 0, out)
        self.assertEqual(tree(self.box.install), expected)
        with open(self.logs) as f:
            self.assertEqual(f.read(), "a file where the log folder goes")


if __name__ == "__main__":
    unittest.main(verbosity=2)
