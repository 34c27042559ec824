"""Releases under an offline root key, served by nginx: a client with
update_root_key takes only releases signed by a key the root's statement
(Update.keys) lists, follows changes of root, recovers from a stolen signing
key, and refuses every attack on the statements before any package is fetched,
storing nothing."""
import base64
import hashlib
import os
import shutil
import subprocess
import time
import unittest

from e2e_support import (LMPUBLISH, Nginx, Sandbox, client_named_process, console_messages, summary_of, tree,
                         wait_until)

RUN_TIMEOUT = 120
CLIENT_CHECK_RUNS = 3
STOLEN_SERIAL = 18446744073709551615


def seed_of(key_file):
    with open(key_file) as f:
        return base64.b64decode(f.read().split("\n")[1])[:32]


def signed(key_file, body):
    """`body` and its signature line's Base64, by an independent Ed25519 implementation."""
    from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
    signature = Ed25519PrivateKey.from_private_bytes(seed_of(key_file)).sign(hashlib.sha256(body).digest())
    return base64.b64encode(signature)


def forged_statement(signer_file, version, keys, root, expires):
    """A statement claiming `root`, whoever `signer_file` is."""
    body = (f"lmupdate-keys 1\nversion {version}\nexpires {expires}\n" + "".join(f"key {k}\n" for k in keys) +
            f"root {root}\n").encode()
    return body + b"signature " + signed(signer_file, body) + b"\n"


def put_statement(release, key_file, statement):
    """Serves `statement` as Update.keys, named by an Update.sig signed again with `key_file`."""
    with open(os.path.join(release, "Update.keys"), "wb") as f:
        f.write(statement)
    path = os.path.join(release, "Update.sig")
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")[:-2]  # without the signature line
    for i, line in enumerate(lines):
        if line.startswith("keys "):
            root = line.rsplit(" ", 1)[1]
            lines[i] = f"keys {len(statement)} {hashlib.sha256(statement).hexdigest()} {root}"
    body = ("\n".join(lines) + "\n").encode("utf-8")
    with open(path, "wb") as f:
        f.write(body + b"signature " + signed(key_file, body) + b"\n")


class KeyStatements(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
        self.client = self.box.path("client")
        os.makedirs(os.path.join(self.client, "data"))
        self.write_client("版本 2\n")
        with open(os.path.join(self.client, "data", "table.bin"), "wb") as f:
            f.write(os.urandom(200_000))
        os.makedirs(self.box.path("keys"))
        self.roots = {name: self.keygen(name, root=True) for name in ("r1", "r2", "r3", "stranger")}
        self.keys = {name: self.keygen(name) for name in ("k1", "k2")}
        self.certify("v1", "r1", ["k1"], 1)
        self.release = self.box.path("release")
        self.publish(self.release, "k1", "v1", 200)
        self.reconfigure(update_public_key=self.keys["k1"], update_root_key=self.roots["r1"])

    def key_file(self, name):
        return self.box.path("keys", name + ".key")

    def keys_file(self, name):
        return self.box.path("keys", name + ".keys")

    def keygen(self, name, root=False):
        made = subprocess.run([LMPUBLISH, "keygen", *(["--root"] if root else []), self.key_file(name)],
                              capture_output=True, text=True, timeout=30, check=True)
        return made.stdout.strip()

    def certify(self, out, root, keys, version, *extra):
        args = [LMPUBLISH, "certify", self.key_file(root), "--version", str(version), "--out", self.keys_file(out)]
        for key in keys:
            args += ["--key", self.keys[key]]
        subprocess.run(args + list(extra), check=True, timeout=30)

    def write_client(self, readme):
        with open(os.path.join(self.client, "readme.txt"), "w", encoding="utf-8") as f:
            f.write(readme)

    def publish(self, out, key, keys, serial, expires=30):
        shutil.rmtree(out, ignore_errors=True)
        subprocess.run([LMPUBLISH, self.client, out, "--quiet", "--sign", self.key_file(key),
                        "--keys", self.keys_file(keys), "--serial", str(serial), "--expires", str(expires)],
                       check=True, timeout=120)

    def reconfigure(self, **values):
        with open(self.box.path("config", "QUILLON", "WORKDESK.conf"), "w") as f:
            f.write(f"setup_path={self.box.path('setup')}\n")
            f.writelines(f"{name}={value}\n" for name, value in values.items())

    def stored(self):
        """The trust values the client keeps."""
        with open(self.box.path("config", "QUILLON", "WORKDESK.conf")) as f:
            values = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        return {name: values.get(name) for name in
                ("update_serial", "update_release_list", "update_root_key", "update_keys_version")}

    def run_update(self, release, prefix=()):
        """(exit code, output, the files its last run fetched) of a run against nginx serving `release`. The
        check for a running client sees the whole machine: a run that a process named like the
        client, started by another test run, stopped before its copy is run again once it has gone."""
        with Nginx(release) as server:
            for _ in range(CLIENT_CHECK_RUNS):
                seen = len(server.access_log())
                code, out = self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT, prefix=prefix,
                                         LMUPDATE_LOG="console")
                summary = summary_of(console_messages(out))
                if (summary["status"], summary["phase"]) != ("1", "copy"):
                    break
                wait_until(lambda: not client_named_process(), 60, "another test's client process to end")
            fetched = sorted(line.split()[1].rsplit("/", 1)[1] for line in server.access_log()[seen:])
        shutil.rmtree(self.box.work, ignore_errors=True)
        return code, out, fetched

    def installed_readme(self):
        path = os.path.join(self.box.install, "readme.txt")
        if not os.path.exists(path):
            return None
        with open(path, encoding="utf-8") as f:
            return f.read()

    def assert_installed(self, release, readme, serial, root, version):
        code, out, fetched = self.run_update(release)
        self.assertEqual(code, 0, out)
        self.assertEqual(self.installed_readme(), readme)
        stored = self.stored()
        self.assertEqual((stored["update_serial"], stored["update_root_key"], stored["update_keys_version"]),
                         (str(serial), root, str(version)))
        self.assertIn(f"the signing key is listed in key statement version {version} of root {root}", out)
        return fetched

    def test_a_release_under_the_root_installs_and_keeps_the_statement_version(self):
        fetched = self.assert_installed(self.release, "版本 2\n", 200, self.roots["r1"], 1)
        self.assertEqual(fetched, ["Update.ini", "Update.keys", "Update.sig", "readme.txt.acm", "table.bin.acm"])
        summary = summary_of(console_messages(self.run_update(self.release)[1]))
        self.assertEqual((summary["status"], summary["serial"]), ("0", "200"))

    def test_a_client_with_only_the_signing_key_is_introduced_to_the_root_once(self):
        plain = self.box.path("plain")
        subprocess.run([LMPUBLISH, self.client, plain, "--quiet", "--sign", self.key_file("k1"), "--serial", "150"],
                       check=True, timeout=120)
        self.reconfigure(update_public_key=self.keys["k1"])
        code, out, fetched = self.run_update(plain)
        self.assertEqual(code, 0, out)
        self.assertNotIn("Update.keys", fetched)  # no statement, no request more
        self.assertIsNone(self.stored()["update_root_key"])
        self.assert_installed(self.release, "版本 2\n", 200, self.roots["r1"], 1)
        # From now on the root decides: a release the signing key alone vouches for is refused.
        self.write_client("版本 3\n")
        subprocess.run([LMPUBLISH, self.client, plain, "--quiet", "--sign", self.key_file("k1"), "--serial", "300"],
                       check=True, timeout=120)
        code, out, fetched = self.run_update(plain)
        self.assertEqual(code, 1, out)
        self.assertIn("cause: Update.sig: names no Update.keys; with update_root_key every release needs a key "
                      "statement", out)
        self.assertEqual(self.installed_readme(), "版本 2\n")

    def test_a_chain_of_root_changes_is_followed_by_a_client_that_skipped_it(self):
        self.certify("v2", "r2", ["k1", "k2"], 2, "--previous-root", self.key_file("r1"), "--chain",
                     self.keys_file("v1"))
        self.certify("v3", "r3", ["k2"], 3, "--previous-root", self.key_file("r2"), "--chain", self.keys_file("v2"))
        with open(self.keys_file("v3"), "rb") as f:
            self.assertEqual(f.read().count(b"lmupdate-keys 1\n"), 2)  # R1 -> R2 and R2 -> R3
        self.write_client("版本 3\n")
        self.publish(self.release, "k2", "v3", 300)
        self.assert_installed(self.release, "版本 3\n", 300, self.roots["r3"], 3)

    def test_a_stolen_signing_key_and_its_huge_serial_are_recovered_from_by_a_serial_floor(self):
        thief = self.box.path("thief")
        self.write_client("版本 666\n")
        self.publish(thief, "k1", "v1", STOLEN_SERIAL)  # k1 is still listed: clients take it
        self.assert_installed(thief, "版本 666\n", STOLEN_SERIAL, self.roots["r1"], 1)
        self.write_client("版本 3\n")
        self.certify("v2", "r1", ["k2"], 2, "--serial-floor", "300")
        self.publish(self.release, "k2", "v2", 300)
        self.assert_installed(self.release, "版本 3\n", 300, self.roots["r1"], 2)
        # The thief's releases, under the old statement or the new one, are refused;
        # so is a replay below the floor, which the client took once.
        below = self.box.path("below")
        self.publish(below, "k2", "v2", 299)
        forged = self.box.path("forged")
        shutil.copytree(thief, forged)
        with open(self.keys_file("v2"), "rb") as f:
            put_statement(forged, self.key_file("k1"), f.read())
        rows = [
            (thief, "cause: Update.keys: version 1 is older than the accepted version 2"),
            (forged, "cause: Update.sig: not signed by a key that Update.keys (version 2) lists"),
            (below, "its serial 299 is older than the last one accepted, 300"),
        ]
        for release, cause in rows:
            with self.subTest(cause):
                code, out, fetched = self.run_update(release)
                self.assertEqual(code, 1, out)
                self.assertIn(cause, out)
                self.assertEqual(self.installed_readme(), "版本 3\n")
                self.assertEqual(self.stored()["update_serial"], "300")

    def test_attacks_on_the_statements_are_refused_before_any_package(self):
        pristine = self.box.path("pristine")
        shutil.copytree(self.release, pristine)
        now = int(time.time())
        r1 = self.roots["r1"]

        def retired_key():
            self.certify("v2", "r1", ["k2"], 2)
            with open(self.keys_file("v2"), "rb") as f:
                put_statement(self.release, self.key_file("k1"), f.read())

        def not_the_root():
            put_statement(self.release, self.key_file("k1"),
                          forged_statement(self.key_file("stranger"), 5, [self.keys["k1"]], r1, now + 86400))

        def another_root_introduced():
            self.certify("own", "stranger", ["k1"], 9)
            self.publish(self.release, "k1", "own", 200)

        def r2_missing():
            self.certify("v3", "r3", ["k1"], 3, "--previous-root", self.key_file("r2"))
            self.publish(self.release, "k1", "v3", 200)

        def huge():
            with open(os.path.join(self.release, "Update.keys"), "ab") as f:
                f.truncate(64 * 1024 * 1024)  # sparse: served fast, far beyond the listed size

        after_expiry = ("env", "FAKETIME_DONT_FAKE_MONOTONIC=1", "faketime", "-f", "+400d")
        # (what, attack, stored statement version, run prefix, the cause logged)
        rows = [
            ("a release signed by a retired key", retired_key, None, (),
             "cause: Update.sig: not signed by a key that Update.keys (version 2) lists"),
            ("a statement signed by a key that is not the root", not_the_root, None, (),
             f"cause: Update.keys: version 5 is not signed by the root {r1}"),
            ("an older statement replayed", lambda: None, 2, (),
             "cause: Update.keys: version 1 is older than the accepted version 2"),
            ("a statement past its expiry", lambda: self.publish(self.release, "k1", "v1", 200, expires=600), None,
             after_expiry, "cause: Update.keys: version 1 expired"),
            ("an introduction to a client that already has a root", another_root_introduced, None, (),
             f"cause: Update.keys: no statement is signed by the stored root {r1}: a change of root is missing"),
            ("a chain with R2 missing", r2_missing, None, (),
             f"cause: Update.keys: no statement is signed by the stored root {r1}: a change of root is missing"),
            ("Update.keys of 64 MiB", huge, None, (), "bytes allowed"),
        ]
        for what, attack, version, prefix, cause in rows:
            with self.subTest(what):
                shutil.rmtree(self.release)
                shutil.copytree(pristine, self.release)
                values = {"update_public_key": self.keys["k1"], "update_root_key": r1}
                if version:
                    values["update_keys_version"] = version
                self.reconfigure(**values)
                attack()
                before = (tree(self.box.install), self.stored())
                code, out, fetched = self.run_update(self.release, prefix)
                self.assertEqual(code, 1, out)
                self.assertIn(cause, out)
                self.assertIn("the release is refused: ", out)
                self.assertEqual(fetched, ["Update.keys", "Update.sig"])
                self.assertEqual((tree(self.box.install), self.stored()), before)


if __name__ == "__main__":
    unittest.main()
