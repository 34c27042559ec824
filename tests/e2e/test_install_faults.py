"""Kills LMUpdate at each rename, each flush and each write of its install
journal while it updates release 100 to release 200 (20 files, a run action
and a registration in the system folder), then starts it once with no server:
the installation must be one release byte for byte, with its serial stored,
nothing left beside it, and no action run twice or lost.

The kill points come from tests/support/kill_point.cpp, preloaded into
LMUpdate alone (not under the sanitizers, whose interceptors come first)."""
import concurrent.futures
import os
import re
import shutil
import subprocess
import unittest

from e2e_support import BINARY_DIR, LMPUBLISH, Nginx, Sandbox, free_port, installed_name, tree, wait_until, write_script

KILL_POINT = os.path.join(BINARY_DIR, "tests", "liblmu_kill_point.so")
RUN_TIMEOUT = 120
KILLED = -9
# Kill points tried side by side, each in a sandbox and behind a server of its own.
PARALLEL = 6
CLIENT_SEEN = "status 1 UPDATE_ERR_MANIFEST, failed phase copy"
OWN_NAME = re.compile(r"lmu[0-9a-f]{16}\.(part|old)")


def counting_script(count_file):
    return f'echo "$@" >> "{count_file}"\n'


def make_client(folder, version, names):
    for rel in names:
        path = os.path.join(folder, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(f"{rel} of release {version}\n".encode() * (1 + len(rel) * version % 7000))


class InstallFaults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.base = Sandbox()
        box = cls.base
        keys = box.path("keys")
        os.makedirs(keys)
        cls.public_key = subprocess.run([LMPUBLISH, "keygen", os.path.join(keys, "release.key")], capture_output=True,
                                        text=True, timeout=30, check=True).stdout.strip()
        # Release 100: 16 files. Release 200: 14 of them changed, 6 new (in a new
        # folder, and the registered component in the system folder); two old
        # files it no longer lists stay.
        old_names = [f"bin/m{i:02d}.dll" for i in range(8)] + [f"data/d{i}.dat" for i in range(6)] + \
                    ["gone1.txt", "gone2.txt"]
        new_names = old_names[:14] + ["tools/setup.sh", "plugins/new/p1.dll", "plugins/new/p2.dll", "comp.dll",
                                      "readme.txt", "data/d6.dat"]
        cls.file_count = len(new_names)
        for version, names in ((100, old_names), (200, new_names)):
            client = box.path(f"client{version}")
            make_client(client, version, names)
            if version == 200:
                # Run in the installation folder: it counts into the sandbox's records.
                write_script(os.path.join(client, "tools", "setup.sh"), counting_script("../../records/run"))
            subprocess.run([LMPUBLISH, client, box.path(f"release{version}"), "--quiet", "--sign",
                            os.path.join(keys, "release.key"), "--serial", str(version),
                            "--run", "tools/setup.sh=@filename@ --server IP/x false", "--register", "comp.dll",
                            "--system32", "comp.dll"] if version == 200 else
                           [LMPUBLISH, client, box.path(f"release{version}"), "--quiet", "--sign",
                            os.path.join(keys, "release.key"), "--serial", str(version)],
                           check=True, timeout=120)
        # The state every kill starts from: release 100 installed by the updater itself.
        cls.configure(box, [])
        with Nginx(box.path("release100")) as server:
            code, out = box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT)
        assert code == 0, out
        cls.release100 = cls.state(box)
        cls.trust100 = cls.trust(box)
        assert cls.trust100[0] == "100", cls.trust100

    @classmethod
    def tearDownClass(cls):
        cls.base.cleanup()

    @classmethod
    def configure(cls, box, trust):
        write_script(box.path("bin", "regsvr32.exe"), counting_script(box.record("register")))
        with open(box.path("config", "QUILLON", "WORKDESK.conf"), "w") as f:
            f.write(f"setup_path={box.path('setup')}\nupdate_public_key={cls.public_key}\n")
            f.writelines(f"{line}\n" for line in trust)

    @staticmethod
    def state(box):
        """Every file of the installation and the system folder, and every folder."""
        found = {}
        for top in ("setup", "system"):
            for parent, folders, names in os.walk(box.path(top)):
                for name in folders:
                    found[os.path.relpath(os.path.join(parent, name), box.root)] = None
            found.update({os.path.join(top, rel): data for rel, data in tree(box.path(top)).items()})
        return found

    @staticmethod
    def trust(box):
        with open(box.path("config", "QUILLON", "WORKDESK.conf")) as f:
            values = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        return values.get("update_serial"), values.get("update_release_list")

    @staticmethod
    def count(box, name):
        path = box.record(name)
        if not os.path.exists(path):
            return 0
        with open(path) as f:
            return len(f.readlines())

    def fresh_box(self):
        """A sandbox holding release 100 as the updater left it."""
        box = Sandbox()
        for top in ("setup", "system"):
            shutil.rmtree(box.path(top))
            shutil.copytree(self.base.path(top), box.path(top), symlinks=True)
        self.configure(box, [f"update_serial={self.trust100[0]}", f"update_release_list={self.trust100[1]}"])
        return box

    def release200_state(self):
        """What a whole update to release 200 makes of release 100."""
        expected = dict(self.release100)
        client = self.base.path("client200")
        for parent, folders, _ in os.walk(client):
            for name in folders:
                expected[os.path.join("setup", "lumora", os.path.relpath(os.path.join(parent, name), client))] = None
        for rel, data in tree(client).items():
            expected[os.path.join("system", rel) if rel == "comp.dll" else os.path.join("setup", "lumora",
                                                                                        installed_name(rel))] = data
        return expected

    def kill_run(self, box, server, at, log=None):
        env = {"LD_PRELOAD": KILL_POINT, "LMU_KILL_AT": str(at), "LMUPDATE_LOG": "console"}
        if log:
            env["LMU_KILL_LOG"] = log
        return box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT, **env)

    def test_a_kill_at_any_point_leaves_one_whole_release(self):
        # The points of a whole run, in order.
        box = self.fresh_box()
        self.addCleanup(box.cleanup)
        points = box.path("points.txt")
        with Nginx(self.base.path("release200")) as server:
            code, out = self.kill_run(box, server, 0, points)
        self.assertEqual(code, 0, out)
        release200 = self.release200_state()
        self.assertEqual(self.state(box), release200)
        with open(points) as f:
            calls = [line.split(" ", 2) for line in f.read().splitlines()]
        kinds = {kind: sum(1 for _, call, _ in calls if call == kind) for kind in ("rename", "fsync", "journal")}
        # Each of the 20 files: its package, its unpacked file, its install; the
        # journal: begun, committed, each action started.
        self.assertGreaterEqual(kinds["rename"], 3 * self.file_count, kinds)
        self.assertGreaterEqual(kinds["fsync"], self.file_count, kinds)
        self.assertGreaterEqual(kinds["journal"], 4, kinds)
        wait_until(lambda: self.count(box, "register") == 1, 10, "the registration")
        self.assertEqual((self.count(box, "run"), self.count(box, "register")), (1, 1))
        print(f"\n{len(calls)} kill points: {kinds}", flush=True)

        def one_kill(at):
            # A client process of another test on this machine stops a silent
            # run before its copy (status 1, nothing touched): that point is tried again.
            for _ in range(3):
                failure = one_try(at)
                if not failure or CLIENT_SEEN not in failure:
                    return failure
            return failure

        def one_try(at):
            box = self.fresh_box()
            try:
                with Nginx(self.base.path("release200")) as server:
                    code, out = self.kill_run(box, server, at)
                if code != KILLED:
                    return f"point {at} ({calls[at - 1]}): not killed, exit {code}\n{out[-2000:]}"
                # The next start, with no server.
                code, out = box.run(f"http://127.0.0.1:{free_port()}/up", "", "false", timeout=RUN_TIMEOUT,
                                    LMUPDATE_LOG="console")
                problems = self.check_one_release(box, release200, code, out)
                # And a run with the server completes the update, no action twice.
                with Nginx(self.base.path("release200")) as server:
                    code, out = box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT, LMUPDATE_LOG="console")
                if code != 0 or self.state(box) != release200 or self.trust(box)[0] != "200":
                    problems.append(f"the rerun did not complete the update: exit {code}\n{out[-2000:]}")
                try:
                    wait_until(lambda: self.count(box, "register") >= 1, 10, "the registration")
                except TimeoutError:
                    pass
                if (self.count(box, "run"), self.count(box, "register")) != (1, 1):
                    problems.append(f"actions run {self.count(box, 'run')} and {self.count(box, 'register')} times")
                return f"point {at} ({' '.join(calls[at - 1][1:])}): " + "; ".join(problems) if problems else None
            finally:
                box.cleanup()

        with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
            failures = [failure for failure in pool.map(one_kill, range(1, len(calls) + 1)) if failure]
        self.maxDiff = None
        self.assertEqual(failures, [])

    def check_one_release(self, box, release200, code, out):
        problems = []
        if code != 1:
            problems.append(f"the offline start exited {code}\n{out[-2000:]}")
        now = self.state(box)
        serial, listed = self.trust(box)
        if now == self.release100:
            if (serial, listed) != self.trust100:
                problems.append(f"release 100 installed under serial {serial}")
            if self.count(box, "run") or self.count(box, "register"):
                problems.append("an action of release 200 ran over release 100")
        elif now == release200:
            if serial != "200":
                problems.append(f"release 200 installed under serial {serial}")
            if self.count(box, "run") != 1:
                problems.append(f"the run action ran {self.count(box, 'run')} times")
        else:
            extra = sorted(set(now) - set(self.release100) - set(release200))
            changed = sorted(rel for rel in now if rel in self.release100 and rel in release200
                             and now[rel] not in (self.release100[rel], release200[rel]))
            mixed = sorted(rel for rel in now if rel in release200 and now[rel] == release200[rel]
                           and self.release100.get(rel) != release200[rel])
            problems.append(f"neither release: leftovers {extra}, torn {changed}, new {mixed[:5]}")
        leftovers = [rel for rel in now if OWN_NAME.fullmatch(os.path.basename(rel))]
        if leftovers:
            problems.append(f"left beside the installed files: {leftovers}")
        if os.path.exists(os.path.join(box.work, "install.journal")):
            problems.append("the journal outlived the start")
        return problems


if __name__ == "__main__":
    unittest.main()
