"""Staged rollouts of a signed release served by nginx: fifty installations,
each with its own update_install_id, through a share of 30%, widened to 60%,
halted at 0 and rolled back by publishing the previous build again; a forged
share, identifiers that are drawn or cannot be stored, and a client without a
key, which takes a staged release as any other."""
import concurrent.futures
import hashlib
import os
import re
import subprocess
import unittest

from e2e_support import (LMPUBLISH, Nginx, Sandbox, client_named_process, console_messages, summary_of, tree,
                         wait_until)

RUN_TIMEOUT = 120
INSTALLATIONS = 50
# Runs at once: each spends most of its time in the updater's start-up pause.
PARALLEL_RUNS = 10
BUILDS = {
    "v1": {"readme.txt": "版本 1\n".encode("utf-8"), "notes.txt": b"the same in both builds\n",
           "bin/core.dll": b"MZ core 1\n" * 500, "skin/theme.dat": bytes(range(256)) * 8},
    "v2": {"readme.txt": "版本 2\n".encode("utf-8"), "notes.txt": b"the same in both builds\n",
           "bin/core.dll": b"MZ core 2\n" * 700, "skin/theme.dat": bytes(range(255, -1, -1)) * 8,
           "bin/new.dll": b"MZ only in the second build\n"},
}
CLIENT_CHECK_RUNS = 3
SHARE_LINE = re.compile(r"the release is rolled out to (\d+)% of installations; this one's bucket is (\d+): (.*)")


def bucket(install_id, manifest_sha256):
    """The bucket as docs/publishing.md defines it."""
    digest = hashlib.sha256(f"lmupdate-rollout {install_id} {manifest_sha256}".encode()).digest()
    return int.from_bytes(digest[:8], "big") % 100


def seeded_id(number):
    return hashlib.sha256(f"installation {number}".encode()).hexdigest()[:32]


def write_build(folder, files):
    for rel, data in files.items():
        os.makedirs(os.path.dirname(os.path.join(folder, rel)), exist_ok=True)
        with open(os.path.join(folder, rel), "wb") as f:
            f.write(data)


class Installation:
    """A sandboxed installation of build v1 whose configuration trusts the key."""

    def __init__(self, public_key, install_id=None):
        self.box = Sandbox()
        write_build(self.box.install, BUILDS["v1"])
        self.runs = 0  # of the updater, repeated ones included
        self.values = {"update_public_key": public_key}
        if install_id:
            self.values["update_install_id"] = install_id
        with open(self.conf, "a") as f:
            f.writelines(f"{name}={value}\n" for name, value in self.values.items())

    @property
    def conf(self):
        return self.box.path("config", "QUILLON", "WORKDESK.conf")

    def value(self, name):
        with open(self.conf) as f:
            found = [line.rstrip("\n").split("=", 1)[1] for line in f if line.startswith(name + "=")]
        return found[0] if found else None

    def has(self, build):
        """Every file of `build` is installed with that build's bytes."""
        installed = tree(self.box.install)
        return all(installed.get(rel) == data for rel, data in BUILDS[build].items())

    def run(self, server):
        """(exit code, log messages) of a silent run. The updater's check for a
        running client sees the whole machine: a run that a process named like
        the client, started by another test run, stopped before its copy
        (status 1, failed phase copy) is run again once that one has gone."""
        for _ in range(CLIENT_CHECK_RUNS):
            code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT, LMUPDATE_LOG="console")
            self.runs += 1
            messages = console_messages(out)
            summary = summary_of(messages)
            if (summary["status"], summary["phase"]) != ("1", "copy"):
                break
            wait_until(lambda: not client_named_process(), 60, "another test's client process to end")
        return code, messages


class StagedRollout(unittest.TestCase):
    def setUp(self):
        self.root = Sandbox()
        self.addCleanup(self.root.cleanup)
        for name, files in BUILDS.items():
            write_build(self.root.path(name), files)
        self.key_file = self.root.path("release.key")
        made = subprocess.run([LMPUBLISH, "keygen", self.key_file], capture_output=True, text=True, timeout=30,
                              check=True)
        self.public_key = made.stdout.strip()
        self.release = self.root.path("release")
        self.lmpublish(self.root.path("v2"), self.release, "--quiet", "--sign", self.key_file, "--serial", "100",
                       "--rollout", "30")
        with open(os.path.join(self.release, "Update.ini"), "rb") as f:
            self.manifest_sha256 = hashlib.sha256(f.read()).hexdigest()

    def lmpublish(self, *args):
        subprocess.run([LMPUBLISH, *args], check=True, timeout=120, stdout=subprocess.DEVNULL)

    def installations(self, count, ids=seeded_id):
        made = [Installation(self.public_key, ids(number)) for number in range(count)]
        for installation in made:
            self.addCleanup(installation.box.cleanup)
        return made

    def run_all(self, server, installations):
        """Each installation's run, side by side: [(exit code, log messages)]."""
        with concurrent.futures.ThreadPoolExecutor(PARALLEL_RUNS) as pool:
            return list(pool.map(lambda installation: installation.run(server), installations))

    def assert_held_back(self, installation, code, messages, share):
        self.assertEqual(code, 0, messages)
        summary = summary_of(messages)
        self.assertTrue(summary["held_back"], messages[-1])
        self.assertEqual((summary["status"], summary["installed"]), ("0", 0))
        said = [SHARE_LINE.fullmatch(m).groups() for m in messages if SHARE_LINE.fullmatch(m)]
        expected = bucket(installation.value("update_install_id"), self.manifest_sha256)
        self.assertEqual(said, [(str(share), str(expected), "held back by the rollout")])

    def test_fifty_installations_through_staging_widening_halting_and_rolling_back(self):
        everyone = self.installations(INSTALLATIONS)
        buckets = [bucket(i.value("update_install_id"), self.manifest_sha256) for i in everyone]
        taken = set()
        with Nginx(self.release) as server:
            for serial, share in ((None, 30), (101, 60), (102, 0)):
                if serial:
                    self.lmpublish("rollout", self.release, str(share), "--sign", self.key_file, "--serial",
                                   str(serial))
                fetched_before = len(server.access_log())
                runs_before = [installation.runs for installation in everyone]
                results = self.run_all(server, everyone)
                for n, (code, messages) in enumerate(results):
                    if buckets[n] < share:
                        self.assertEqual((code, summary_of(messages)["held_back"]), (0, False), messages)
                        self.assertEqual(everyone[n].value("update_serial"), str(serial or 100))
                    else:
                        self.assert_held_back(everyone[n], code, messages, share)
                        self.assertEqual(everyone[n].value("update_serial"), "101" if n in taken else None)
                now = {n for n, installation in enumerate(everyone) if installation.has("v2")}
                # Everyone who had it keeps it; only the buckets below the share join.
                self.assertEqual(now, taken | {n for n, b in enumerate(buckets) if b < share}, share)
                fetched = [line.split()[1].rsplit("/", 1)[1] for line in server.access_log()[fetched_before:]]
                runs = [installation.runs - before for installation, before in zip(everyone, runs_before)]
                self.assertEqual(fetched.count("Update.sig"), sum(runs))
                # Only the installations that take the release fetch its manifest.
                self.assertEqual(fetched.count("Update.ini"), sum(r for r, b in zip(runs, buckets) if b < share))
                if share == 30:
                    self.assertGreaterEqual(len(now), 7)
                    self.assertLessEqual(len(now), 23)
                if share == 60:
                    self.assertGreater(len(now), len(taken))
                if share == 0:
                    self.assertEqual(now, taken)
                taken = now

            # Rolling back: the previous build published again, under a higher serial.
            self.lmpublish(self.root.path("v1"), self.release, "--quiet", "--sign", self.key_file, "--serial", "103")
            for installation, (code, messages) in zip(everyone, self.run_all(server, everyone)):
                self.assertEqual(code, 0, messages)
                self.assertFalse(summary_of(messages)["held_back"])
                self.assertTrue(installation.has("v1"))
                self.assertEqual(installation.value("update_serial"), "103")

    def test_a_forged_share_is_refused(self):
        # An installation the 30% leaves out and a widening to 60% would take in.
        number = next(n for n in range(1000) if 30 <= bucket(seeded_id(n), self.manifest_sha256) < 60)
        installation = Installation(self.public_key, seeded_id(number))
        self.addCleanup(installation.box.cleanup)
        sig = os.path.join(self.release, "Update.sig")
        with open(sig, encoding="utf-8") as f:
            signed = f.read()
        other_key = self.root.path("other.key")
        subprocess.run([LMPUBLISH, "keygen", other_key], capture_output=True, timeout=30, check=True)
        forged_folder = self.root.path("forged")
        self.lmpublish(self.root.path("v2"), forged_folder, "--quiet", "--sign", other_key, "--serial", "101",
                       "--rollout", "60")
        with open(os.path.join(forged_folder, "Update.sig"), encoding="utf-8") as f:
            other_signed = f.read()
        forgeries = {
            "the share changed, the signature kept": signed.replace("\nrollout 30\n", "\nrollout 60\n"),
            "the share line removed": signed.replace("\nrollout 30\n", "\n"),
            "signed with another key": other_signed,
        }
        for what, text in forgeries.items():
            with self.subTest(what):
                self.assertNotEqual(text, signed)
                with open(sig, "w", encoding="utf-8") as f:
                    f.write(text)
                with Nginx(self.release) as server:
                    code, messages = installation.run(server)
                self.assertEqual(code, 1, messages)
                self.assertIn("the release is refused: Update.sig: the signature does not match the release key",
                              messages)
                self.assertTrue(installation.has("v1"))
                self.assertIsNone(installation.value("update_serial"))

    def test_an_installation_draws_its_identifier_once_and_keeps_it(self):
        installation = self.installations(1, ids=lambda number: None)[0]
        with Nginx(self.release) as server:
            _, first = installation.run(server)
            install_id = installation.value("update_install_id")
            self.assertRegex(install_id or "", r"\A[0-9a-f]{32}\Z")
            _, second = installation.run(server)
        self.assertEqual(installation.value("update_install_id"), install_id)
        for messages in (first, second):
            said = [SHARE_LINE.fullmatch(m).group(2) for m in messages if SHARE_LINE.fullmatch(m)]
            self.assertEqual(said, [str(bucket(install_id, self.manifest_sha256))])
        self.assertEqual(installation.has("v2"), bucket(install_id, self.manifest_sha256) < 30)

    def test_an_identifier_that_cannot_be_stored_is_drawn_in_every_run(self):
        installation = self.installations(1, ids=lambda number: None)[0]
        # A folder where the configuration's new file would go fails every write, even root's.
        os.makedirs(installation.conf + ".part")
        self.lmpublish("rollout", self.release, "0", "--sign", self.key_file, "--serial", "101")
        with Nginx(self.release) as server:
            for _ in range(2):
                code, messages = installation.run(server)
                self.assertEqual(code, 0, messages)
                self.assertTrue(any(m.startswith("update_install_id cannot be stored: this run draws an identifier "
                                                 "of its own") for m in messages), messages)
                self.assertTrue(summary_of(messages)["held_back"])
        self.assertIsNone(installation.value("update_install_id"))
        self.assertTrue(installation.has("v1"))

    def test_a_client_without_a_key_takes_a_staged_release_as_any_other(self):
        installation = Installation(self.public_key)
        self.addCleanup(installation.box.cleanup)
        with open(installation.conf, "w") as f:
            f.write(f"setup_path={installation.box.path('setup')}\n")
        self.lmpublish("rollout", self.release, "0", "--sign", self.key_file, "--serial", "101")
        with Nginx(self.release) as server:
            code, messages = installation.run(server)
        self.assertEqual(code, 0, messages)
        self.assertFalse(summary_of(messages)["held_back"])
        self.assertIn("releases are not verified: no update_public_key is configured", messages)
        self.assertTrue(installation.has("v2"))
        self.assertIsNone(installation.value("update_install_id"))


if __name__ == "__main__":
    unittest.main()
