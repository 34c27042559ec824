"""LMUpdate in mode "true" on an X server of our own (Xvfb): the progress
window through a whole run, its button clicked with xdotool, and the prompt
to close a running client answered by a click."""
import os
import subprocess
import time
import unittest
from urllib.parse import unquote

from e2e_support import (FakeClient, Nginx, Sandbox, Screen, expected_installation, log_messages, read_record,
                         sample_release, summary_of, tree, wait_until, xvfb)

# The progress window (template 150, 217 x 83 dialog units, base units 6 x 12)
# and its button's middle; the prompt (318 x 138) and its OK button's middle.
MAIN_SIZE = (326, 125)
MAIN_BUTTON = (147, 103)
PROMPT_SIZE = (318, 138)
PROMPT_OK = (97, 117)
RUN_TIMEOUT = 120


class WindowedRun(unittest.TestCase):
    def setUp(self):
        self.box = Sandbox()
        self.addCleanup(self.box.cleanup)
        self.client = sample_release(self.box)
        self.expected = expected_installation(self.box, self.client)
        self.server = Nginx(self.box.path("release")).__enter__()
        self.addCleanup(self.server.__exit__)
        display = xvfb()
        self.screen = Screen(display.__enter__())
        self.addCleanup(display.__exit__, None, None, None)

    def start(self):
        process = self.box.start(self.server.base_url, "", "true", DISPLAY=self.screen.env["DISPLAY"])
        self.addCleanup(lambda: process.poll() is None and (process.kill(), process.wait()))
        return process

    def wait_for_success_then_close(self, process, shot):
        """Waits for the run's last steps, photographs the window and presses its button."""
        window = self.screen.find_window(process.pid, *MAIN_SIZE)
        read_record(self.box.record("regsvr32"), timeout=RUN_TIMEOUT)  # started last by the run
        wait_until(lambda: self.box.work_files() == [], 10, "the working folder to empty")
        time.sleep(1.0)  # the success message follows the registration
        path = self.screen.shoot(window, shot)
        self.screen.click(window, *MAIN_BUTTON)
        out, _ = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, out)
        self.assertGreater(os.path.getsize(path), 0)
        self.assertEqual(tree(self.box.install), self.expected)
        # The button started the client from the installation, which proves
        # the window had taken in the success before the click.
        folder, args = read_record(self.box.record("client"))
        self.assertEqual((folder, args), (self.box.install, []))
        # Torn down after success: the empty working folder is gone.
        self.assertFalse(os.path.exists(self.box.work))

    def test_a_whole_run_ends_in_the_success_window_whose_button_starts_the_client(self):
        process = self.start()
        self.wait_for_success_then_close(process, "e2e_success_window.png")
        # The window's run ends its log with the same summary as a silent one.
        summary = summary_of(log_messages(self.box.path("docs", "quillon directory", "log", "LMUpdate.log")))
        self.assertEqual((summary["status"], summary["name"], summary["installed"]), ("0", "UPDATE_OK", 7))

    def test_the_prompt_for_a_running_client_answered_ok_ends_the_client_and_the_run_goes_on(self):
        with FakeClient(self.box.path("bin")) as client:
            process = self.start()
            prompt = self.screen.find_window(process.pid, *PROMPT_SIZE)
            time.sleep(0.5)  # painted
            self.screen.shoot(prompt, "e2e_close_client_prompt.png")
            self.assertTrue(client.running())
            self.screen.click(prompt, *PROMPT_OK)
            wait_until(lambda: not client.running(), 15, "the client to be ended")
            self.wait_for_success_then_close(process, "e2e_success_after_prompt.png")

    def test_a_failed_run_keeps_what_it_fetched_for_the_next_one(self):
        release = self.box.path("release")
        missing = os.path.join(release, "readme.txt.acm")
        os.rename(missing, missing + ".away")
        log = self.box.path("docs", "quillon directory", "log", "LMUpdate.log")
        process = self.start()
        window = self.screen.find_window(process.pid, *MAIN_SIZE)

        def summarized():
            try:  # the log may hold half a line while the run writes
                return (log_messages(log) or [""])[-1].startswith("summary: ")
            except AssertionError:
                return False

        wait_until(summarized, RUN_TIMEOUT, "the run's summary")
        self.assertEqual(summary_of(log_messages(log))["status"], "2")
        time.sleep(0.5)  # the failure message is handled
        kept = self.box.work_files()
        self.screen.click(window, *MAIN_BUTTON)
        out, _ = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 0, out)
        self.assertTrue(any(name != "Update.ini" for name in kept), kept)
        self.assertEqual(self.box.work_files(), kept)

        os.rename(missing + ".away", missing)
        first = len(self.server.access_log())
        self.wait_for_success_then_close(self.start(), "e2e_success_after_a_failed_run.png")
        again = [unquote(line.split()[1].rsplit("/", 1)[1]) for line in self.server.access_log()[first:]]
        # Every package ahead of the missing one in the manifest had arrived whole.
        with open(os.path.join(release, "Update.ini"), encoding="cp936") as f:
            listed = [line.split("/")[-1].strip() + ".acm" for line in f if line.startswith("url=")]
        ahead = listed[:listed.index("readme.txt.acm")]
        self.assertTrue(ahead)
        self.assertEqual([name for name in again if name in ahead], [], again)


if __name__ == "__main__":
    unittest.main(verbosity=2)
