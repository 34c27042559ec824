"""The documentation stays true: the command blocks of README.md and docs/
marked `<!-- doc-test: NAME -->` run as written (a release made, served on
127.0.0.1 and installed; the first calls of the updater), every relative link
of README.md and docs/ leads to a file, and to a heading there, and the README
stays a short front page that links every guide.

A block runs in a bash of its own, in a fresh folder whose `build` leads to the
build under test, each loopback port it names swapped for a free one; its whole
process group is ended afterwards, so a server it left behind goes too."""
import contextlib
import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e_support as e2e  # noqa: E402

DOCS = [os.path.join(e2e.SOURCE_DIR, "README.md")] + sorted(glob.glob(os.path.join(e2e.SOURCE_DIR, "docs", "*.md")))
MARK = re.compile(r"<!-- doc-test: ([a-z-]+) -->\n```sh\n(.*?)\n```", re.S)
PORTS = re.compile(r"(?<=127\.0\.0\.1:)\d+|(?<=--directory )\S+ (\d+)")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```")
RUN_TIMEOUT = 120
CLIENT_CHECK_RUNS = 3
# A newcomer reads the front page whole; the rest belongs in a guide.
README_MOST_LINES = 150


def marked_blocks():
    blocks = {}
    for doc in DOCS:
        with open(doc, encoding="utf-8") as f:
            for name, body in MARK.findall(f.read()):
                if name in blocks:
                    raise AssertionError(f"doc-test {name} is marked twice")
                blocks[name] = (os.path.relpath(doc, e2e.SOURCE_DIR), body)
    return blocks


def with_free_ports(body):
    """The block with every port it serves on or connects to replaced, the same
    port by the same free one."""
    chosen = {}

    def swap(match):
        if match.group(1) is not None:
            port = match.group(1)
            fresh = chosen.setdefault(port, str(e2e.free_port()))
            return match.group(0)[: -len(port)] + fresh
        port = match.group(0)
        return chosen.setdefault(port, str(e2e.free_port()))

    return PORTS.sub(swap, body)


def heading_anchors(path):
    """GitHub's anchors of the headings of a Markdown file."""
    anchors, in_fence = set(), False
    with open(path, encoding="utf-8") as f:
        for line in f:
            if FENCE.match(line):
                in_fence = not in_fence
            elif not in_fence and (m := re.match(r"#{1,6} (.+)", line)):
                text = re.sub(r"[^\w\- ]", "", m.group(1).strip().lower())
                anchors.add(text.replace(" ", "-"))
    return anchors


def links(path):
    """The link targets of a Markdown file outside code blocks and spans."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    text = re.sub(r"`[^`\n]*`", "", text)
    return LINK.findall(text)


class DocTest(unittest.TestCase):
    blocks = marked_blocks()

    def run_block(self, name):
        doc, body = self.blocks[name]
        script = with_free_ports(body)
        folder = tempfile.mkdtemp(prefix="lmu-doc-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        os.symlink(e2e.BINARY_DIR, os.path.join(folder, "build"))
        for sub in ("home", "runtime"):
            os.makedirs(os.path.join(folder, sub))
        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("XDG_", "LMUPDATE_")) and k not in ("DISPLAY", "HOME")}
        env.update(HOME=os.path.join(folder, "home"), XDG_RUNTIME_DIR=os.path.join(folder, "runtime"),
                   XDG_CONFIG_HOME=os.path.join(folder, "home", ".config"))
        process = subprocess.Popen(["bash", "-c", script], cwd=folder, env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, text=True, start_new_session=True)
        try:
            output, _ = process.communicate(timeout=RUN_TIMEOUT)
        finally:
            with_group_ended(process)
        self.assertFalse(group_alive(process.pid), f"{doc}, {name}: its processes outlived it")
        return folder, output

    def test_every_marked_block_has_its_checks(self):
        checked = {n[len("test_block_"):].replace("_", "-") for n in dir(self) if n.startswith("test_block_")}
        self.assertEqual(set(self.blocks), checked)

    def test_block_readme_integrating(self):
        self.check_first_call("readme-integrating", "try")

    def test_block_integrating(self):
        self.check_first_call("integrating", "first-call")

    def check_first_call(self, name, sandbox):
        folder, output = self.run_block(name)
        self.assertIn("exit status 1", output)
        messages = e2e.console_messages(output)
        summary = e2e.summary_of(messages)
        self.assertEqual((summary["name"], summary["phase"], summary["bytes"], summary["installed"]),
                         ("UPDATE_ERR_NO_SETUP_PATH", "setup path", 0, 0))
        config = os.path.join(folder, sandbox, "config", "QUILLON")
        self.assertTrue(any(m.startswith("cause: ") and config in m for m in messages), messages)
        # Nothing fetched, nothing written: no working folder, no file at all.
        documents = os.path.join(folder, sandbox, "docs")
        self.assertFalse(os.path.exists(os.path.join(documents, "quillon directory", "lumora")))
        self.assertEqual(e2e.tree(documents), {})

    def test_block_readme_publishing(self):
        folder, output = self.run_block("readme-publishing")
        self.assertIn("exit status 0", output)
        release, client = os.path.join(folder, "release"), os.path.join(folder, "client-build")
        names = {os.path.basename(p) + ".acm" for p in glob.glob(os.path.join(client, "**"), recursive=True)
                 if os.path.isfile(p)}
        self.assertTrue(names)
        self.assertEqual(set(os.listdir(release)), names | {"Update.ini", "Update.sig"})
        self.assertEqual(os.stat(os.path.join(folder, "release.key")).st_mode & 0o077, 0)

    def test_block_publishing(self):
        for _ in range(CLIENT_CHECK_RUNS):
            folder, output = self.run_block("publishing")
            log = os.path.join(folder, "sandbox", "docs", "quillon directory", "log", "LMUpdate.log")
            messages = e2e.log_messages(log)
            # Stopped before its copy by another test run's client-named process: again once it has gone.
            summary = e2e.summary_of(messages) if messages else {}
            if (summary.get("status"), summary.get("phase")) != ("1", "copy"):
                break
            e2e.wait_until(lambda: not e2e.client_named_process(), 60, "another test's client process to end")
        self.assertIn("exit status 0", output, messages)
        client, install = os.path.join(folder, "client-build"), os.path.join(folder, "sandbox", "setup", "lumora")
        self.assertTrue(e2e.tree(client))
        self.assertEqual(e2e.tree(install), e2e.tree(client))
        summary = e2e.summary_of(messages)
        self.assertEqual((summary["name"], summary["phase"], summary["installed"]),
                         ("UPDATE_OK", "none", len(e2e.tree(client))))

    def test_the_readme_stays_a_front_page_that_leads_to_every_guide(self):
        readme = DOCS[0]
        with open(readme, encoding="utf-8") as f:
            self.assertLessEqual(len(f.read().splitlines()), README_MOST_LINES)
        guides = {os.path.relpath(p, e2e.SOURCE_DIR) for p in DOCS[1:]}
        self.assertTrue(guides)
        self.assertEqual(guides - {t.partition("#")[0] for t in links(readme)}, set())

    def test_relative_links_lead_to_files_and_headings(self):
        broken, seen = [], 0
        for doc in DOCS:
            for target in links(doc):
                if re.match(r"[a-z][a-z0-9+.-]*:", target):
                    continue
                seen += 1
                path, _, anchor = target.partition("#")
                where = os.path.normpath(os.path.join(os.path.dirname(doc), path)) if path else doc
                if not os.path.exists(where):
                    broken.append(f"{os.path.relpath(doc, e2e.SOURCE_DIR)}: {target}: no such file")
                elif anchor and where.endswith(".md") and anchor not in heading_anchors(where):
                    broken.append(f"{os.path.relpath(doc, e2e.SOURCE_DIR)}: {target}: no such heading")
        self.assertGreater(seen, len(DOCS))
        self.assertEqual(broken, [])


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
        return True
    except ProcessLookupError:
        return False


def with_group_ended(process):
    """Ends what the block left running: its whole process group (the block's
    bash leads it), within a few seconds."""
    def ended():
        process.poll()  # reaps the bash itself, which would keep the group alive
        return not group_alive(process.pid)

    for sig in (signal.SIGTERM, signal.SIGKILL):
        if ended():
            break
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, sig)
        with contextlib.suppress(TimeoutError):
            e2e.wait_until(ended, 5, "the processes of the doc block to end")
    process.wait(5)


if __name__ == "__main__":
    unittest.main()
