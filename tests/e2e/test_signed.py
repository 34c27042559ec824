"""Signed releases served by nginx: a client with update_public_key installs a
signed release and refuses every tampered one, with its status, installing
and running nothing."""
import base64
import hashlib
import os
import shutil
import subprocess
import time
import unittest
import zlib

from e2e_support import (ACM, LMPUBLISH, RUN_ACTION, Nginx, Sandbox, console_messages, expected_installation,
                         sample_release, summary_of, tree)

RUN_TIMEOUT = 120


def forge_crc(data, target):
    """`data` and four bytes more whose CRC-32 is `target` (CRC-32 is affine
    in the appended bits: solve the 32 equations over GF(2))."""
    base = zlib.crc32(data + bytes(4))
    columns = [zlib.crc32(data + (1 << bit).to_bytes(4, "little")) ^ base for bit in range(32)]
    # Gaussian elimination on the 32x32 bit matrix [columns | want].
    want = base ^ target
    matrix = [sum(((columns[c] >> r) & 1) << c for c in range(32)) | (((want >> r) & 1) << 32) for r in range(32)]
    for col in range(32):
        pivot = next(r for r in range(col, 32) if (matrix[r] >> col) & 1)
        matrix[col], matrix[pivot] = matrix[pivot], matrix[col]
        for r in range(32):
            if r != col and (matrix[r] >> col) & 1:
                matrix[r] ^= matrix[col]
    x = sum(((matrix[r] >> 32) & 1) << r for r in range(32))
    forged = data + x.to_bytes(4, "little")
    assert zlib.crc32(forged) == target
    return forged


def sign_again(sig_path, key_file, **fields):
    """Rewrites Update.sig with `fields` changed (serial, expires), signed with
    the secret key file's key by an independent Ed25519 implementation."""
    from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey
    with open(key_file) as f:
        seed = base64.b64decode(f.read().split("\n")[1])[:32]
    with open(sig_path, encoding="utf-8") as f:
        lines = f.read().split("\n")[:-2]  # without the signature line
    for i, line in enumerate(lines):
        word = line.split(" ", 1)[0]
        if word in fields:
            lines[i] = f"{word} {fields[word]}"
    body = ("\n".join(lines) + "\n").encode("utf-8")
    signature = Ed25519PrivateKey.from_private_bytes(seed).sign(hashlib.sha256(body).digest())
    with open(sig_path, "wb") as f:
        f.write(body + b"signature " + base64.b64encode(signature) + b"\n")


class SignedRelease(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
        self.client = sample_release(self.box)
        os.makedirs(self.box.path("keys"))
        self.key_file = self.box.path("keys", "release.key")
        self.public_key = self.keygen(self.key_file)
        self.signed = self.box.path("signed")
        self.publish(self.client, self.signed, 200)
        self.configure(update_public_key=self.public_key)

    def keygen(self, path):
        made = subprocess.run([LMPUBLISH, "keygen", path], capture_output=True, text=True, timeout=30, check=True)
        return made.stdout.strip()

    def publish(self, client, out, serial, key_file=None, expires=30):
        subprocess.run([LMPUBLISH, client, out, "--quiet", "--sign", key_file or self.key_file, "--serial", str(serial),
                        "--expires", str(expires),
                        "--run", "tools/setup.sh=" + RUN_ACTION, "--register", "comp.dll", "--system32", "comp.dll"],
                       check=True, timeout=120)

    def configure(self, **values):
        conf = self.box.path("config", "QUILLON", "WORKDESK.conf")
        with open(conf, "a") as f:
            f.writelines(f"{name}={value}\n" for name, value in values.items())

    def reconfigure(self, **values):
        """The configuration of setUp with `values` instead of (or beside) its own."""
        with open(self.box.path("config", "QUILLON", "WORKDESK.conf"), "w") as f:
            f.write(f"setup_path={self.box.path('setup')}\n")
        self.configure(**{"update_public_key": self.public_key, **values})

    def config_value(self, name):
        with open(self.box.path("config", "QUILLON", "WORKDESK.conf")) as f:
            found = [line.split("=", 1)[1].strip() for line in f if line.startswith(name + "=")]
        return found[0] if found else None

    def run_update(self, server, prefix=()):
        return self.box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT, prefix=prefix, LMUPDATE_LOG="console")

    def assert_refused(self, status, code, out, before, fetched_only=None, server=None):
        """`before`: the installation and the system folder before the run."""
        self.assertEqual(code, status, out)
        self.assertEqual((tree(self.box.install), tree(self.box.system)), before)
        self.assertEqual(os.listdir(self.box.path("records")), [])  # nothing ran, nothing was registered
        if fetched_only is not None:
            fetched = sorted(line.split()[1].rsplit("/", 1)[1] for line in server.access_log())
            self.assertEqual(fetched, fetched_only)

    def test_a_signed_release_installs_with_the_key(self):
        expected = expected_installation(self.box, self.client)
        with Nginx(self.signed) as server:
            code, out = self.run_update(server)
        self.assertEqual(code, 0, out)
        self.assertIn("the release is signed, serial 200", out)
        summary = summary_of(console_messages(out))
        self.assertEqual((summary["status"], summary["serial"]), ("0", "200"))
        self.assertEqual(tree(self.box.install), expected)
        self.assertTrue(os.path.exists(self.box.record("setup")))
        self.assertTrue(os.path.exists(self.box.record("regsvr32")))
        self.assertEqual(self.config_value("update_serial"), "200")
        self.assertEqual(self.box.work_files(), [])

    def test_an_unsigned_release_installs_without_a_key(self):
        conf = self.box.path("config", "QUILLON", "WORKDESK.conf")
        with open(conf, "w") as f:
            f.write(f"setup_path={self.box.path('setup')}\n")
        expected = expected_installation(self.box, self.client)
        with Nginx(self.box.path("release")) as server:  # made without lmpublish, no Update.sig
            code, out = self.run_update(server)
            fetched = [line.split()[1].rsplit("/", 1)[1] for line in server.access_log()]
        self.assertEqual(code, 0, out)
        self.assertIn("releases are not verified: no update_public_key is configured", out)
        self.assertNotIn("Update.sig", fetched)
        self.assertEqual(tree(self.box.install), expected)
        self.assertIsNone(self.config_value("update_serial"))

    def test_attacks_end_with_their_status_and_nothing_installed_or_run(self):
        signed_files = sorted(os.listdir(self.signed))
        pristine = self.box.path("pristine")
        shutil.copytree(self.signed, pristine)

        def flip_a_byte():
            path = os.path.join(self.signed, "Update.ini")
            with open(path, "rb") as f:
                data = bytearray(f.read())
            at = data.index(b"length=") + len(b"length=")
            data[at] = ord("9") if data[at] != ord("9") else ord("8")
            with open(path, "wb") as f:
                f.write(data)

        def same_crc_package():
            with open(os.path.join(self.client, "readme.txt"), "rb") as f:
                original = f.read()
            other = self.box.path("forged", "readme.txt")
            os.makedirs(os.path.dirname(other))
            with open(other, "wb") as f:
                f.write(forge_crc("版本 666，另一个程序\n".encode("utf-8"), zlib.crc32(original)))
            package = os.path.join(self.signed, "readme.txt.acm")
            os.remove(package)
            subprocess.run([ACM, "pack", package, other], check=True, timeout=60, stdout=subprocess.DEVNULL)

        def one_package_byte_changed():
            path = os.path.join(self.signed, "big.bin.acm")
            with open(path, "r+b") as f:
                f.seek(1000)
                byte = f.read(1)
                f.seek(1000)
                f.write(bytes([byte[0] ^ 1]))

        def truncate():
            path = os.path.join(self.signed, "Update.sig")
            with open(path, "rb") as f:
                data = f.read()
            with open(path, "wb") as f:
                f.write(data[:len(data) // 2])

        def other_key():
            other = self.box.path("keys", "other.key")
            self.keygen(other)
            self.publish(self.client, self.signed, 200, other)

        def expired():
            sign_again(os.path.join(self.signed, "Update.sig"), self.key_file, expires=int(time.time()) - 60)

        def run_action_added():
            path = os.path.join(self.signed, "Update.ini")
            with open(path, "rb") as f:
                data = f.read()
            at = data.index(b"taskend", data.index(b"\\readme.txt\r\n"))
            with open(path, "wb") as f:
                f.write(data[:at] + b"action=@filename@\r\n" + data[at:])

        def endless(name):
            def attack():
                with open(os.path.join(self.signed, name), "ab") as f:
                    f.truncate(20 * 1024 * 1024)  # sparse: served fast, more than any limit
            return attack

        def forged_readme():
            with open(os.path.join(self.client, "readme.txt"), "rb") as f:
                original = f.read()
            return forge_crc("版本 666，另一个程序\n".encode("utf-8"), zlib.crc32(original))

        def forgery_lying_unpacked():
            os.makedirs(self.box.work, exist_ok=True)
            with open(os.path.join(self.box.work, "readme.txt"), "wb") as f:
                f.write(forged_readme())

        def leftover_that_cannot_go():
            os.makedirs(os.path.join(self.box.work, "readme.txt", "inside"))

        def another_list_under_the_accepted_serial():
            self.reconfigure(update_serial=200, update_release_list="ab" * 32)

        manifest_only = ["Update.ini", "Update.sig"]
        # (what, attack, exit status, the files fetched (None: not checked), local form)
        rows = [
            ("one changed byte in Update.ini", flip_a_byte, 1, manifest_only, False),
            ("a package with the same CRC-32 content", same_crc_package, 2, None, False),
            ("a package with one byte changed", one_package_byte_changed, 2, None, False),
            ("Update.sig missing", lambda: os.remove(os.path.join(self.signed, "Update.sig")), 1, ["Update.sig"],
             False),
            ("Update.sig truncated", truncate, 1, ["Update.sig"], False),
            ("Update.sig signed by another key", other_key, 1, ["Update.sig"], False),
            ("an expired release", expired, 1, ["Update.sig"], False),
            ("a run action added to the manifest", run_action_added, 1, manifest_only, False),
            ("Update.sig without end", endless("Update.sig"), 1, ["Update.sig"], False),
            ("a package without end", endless("readme.txt.acm"), 2, None, False),
            ("another list under the accepted serial", another_list_under_the_accepted_serial, 1, ["Update.sig"],
             False),
            ("update_serial not a number", lambda: self.reconfigure(update_serial="abc"), 1, [], False),
            ("update_public_key blank", lambda: self.reconfigure(update_public_key=""), 1, [], False),
            ("a same-CRC forgery lying unpacked, local form", forgery_lying_unpacked, 2, [], True),
            ("a leftover that cannot be removed", leftover_that_cannot_go, 2, manifest_only, False),
        ]
        before = (tree(self.box.install), tree(self.box.system))
        for what, attack, status, fetched, local in rows:
            with self.subTest(what):
                shutil.rmtree(self.signed)
                shutil.copytree(pristine, self.signed)
                self.assertEqual(sorted(os.listdir(self.signed)), signed_files)
                self.reconfigure()
                attack()
                kept_serial = self.config_value("update_serial")
                with Nginx(self.signed) as server:
                    if local:
                        code, out = self.box.run("&&" + os.path.join(self.signed, "Update.ini"), "", "false",
                                                 timeout=RUN_TIMEOUT, LMUPDATE_LOG="console")
                    else:
                        code, out = self.run_update(server)
                    self.assert_refused(status, code, out, before, fetched, server)
                self.assertEqual(self.config_value("update_serial"), kept_serial)
                if what == "a package with one byte changed":
                    self.assertIn("file(big.bin) is not the package the signed release lists; removed", out)
                    self.assertFalse([f for f in self.box.work_files() if f.startswith("big.bin")])
                if what.endswith("without end") or what == "a package with the same CRC-32 content":
                    self.assertIn("bytes allowed", out)
                shutil.rmtree(self.box.work, ignore_errors=True)

    def test_a_release_renewed_by_resign_is_accepted_a_week_later_and_the_old_list_is_not(self):
        renewed = self.box.path("renewed")
        self.publish(self.client, renewed, 300, expires=1)
        sig = os.path.join(renewed, "Update.sig")
        with open(sig, "rb") as f:
            old_sig = f.read()
        files = {name: data for name, data in tree(renewed).items() if name != "Update.sig"}
        subprocess.run([LMPUBLISH, "resign", renewed, "--sign", self.key_file], check=True, timeout=60)
        self.assertEqual({name: data for name, data in tree(renewed).items() if name != "Update.sig"}, files)
        with open(sig, "rb") as f:
            new_sig = f.read()
        # Only the client's clock moves; the monotonic one stays for its time-outs.
        week_later = ("env", "FAKETIME_DONT_FAKE_MONOTONIC=1", "faketime", "-f", "+7d")
        before = (tree(self.box.install), tree(self.box.system))
        with open(sig, "wb") as f:
            f.write(old_sig)
        with Nginx(renewed) as server:
            code, out = self.run_update(server, week_later)
            self.assert_refused(1, code, out, before, ["Update.sig"], server)
        self.assertIn("the release expired", out)
        with open(sig, "wb") as f:
            f.write(new_sig)
        expected = expected_installation(self.box, self.client)
        with Nginx(renewed) as server:
            code, out = self.run_update(server, week_later)
        self.assertEqual(code, 0, out)
        self.assertEqual(tree(self.box.install), expected)
        self.assertGreater(int(self.config_value("update_serial")), 300)

    def test_an_older_release_after_a_newer_one_was_accepted(self):
        older_client = self.box.path("older-client")
        shutil.copytree(self.client, older_client)
        with open(os.path.join(older_client, "readme.txt"), "w", encoding="utf-8") as f:
            f.write("版本 1.5\n")
        older = self.box.path("older")
        self.publish(older_client, older, 150)
        with Nginx(self.signed) as server:
            code, out = self.run_update(server)
        self.assertEqual(code, 0, out)
        self.assertEqual(self.config_value("update_serial"), "200")
        for record in os.listdir(self.box.path("records")):
            os.remove(self.box.record(record))
        before = (tree(self.box.install), tree(self.box.system))
        with Nginx(older) as server:
            code, out = self.run_update(server)
            self.assert_refused(1, code, out, before, ["Update.sig"], server)
        self.assertIn("its serial 150 is older than the last one accepted, 200", out)
        summary = summary_of(console_messages(out))
        self.assertEqual((summary["status"], summary["phase"], summary["serial"]), ("1", "manifest", "none"))
        self.assertEqual(self.config_value("update_serial"), "200")


if __name__ == "__main__":
    unittest.main()
