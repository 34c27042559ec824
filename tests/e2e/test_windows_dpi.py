"""LMUpdate.exe's window under Wine at 96 and at 144 pixels per inch
(`LogPixels`), each time in a Wine prefix and on an Xvfb of the test's own: the
text grows with the window, not only the layout. Sizes are compared as ratios;
text pixels depend on the fonts Wine finds."""
import os
import shutil
import subprocess
import tempfile
import unittest

from e2e_support import ARTIFACTS, BINARY_DIR, Screen, own_wine_prefix, wait_until, wineserver_beside, xvfb

WINE = os.environ.get("LMU_WINE", "")
LMUPDATE_EXE = os.path.join(BINARY_DIR, "bin", "LMUpdate.exe")
# Where Windows keeps the screen's pixels per inch: the user's setting and the machine's.
DPI_VALUES = (r"HKCU\Control Panel\Desktop", r"HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts")
# The progress window's template (dialog units): its height, the headline's
# row (from 15, 8 high) with some room, and the button's centre.
TEMPLATE_WIDTH, TEMPLATE_HEIGHT = 217, 83
HEADLINE_ROWS = (12, 26)
BUTTON_CENTRE = (73 + 25, 62 + 7)
DARK = 0x80  # text: every channel below this; frame, skin and bar are lighter


def dark_box(width, height, rgb, rows):
    """(width, height) of the box around the dark pixels in `rows` (pixels)."""
    xs, ys = [], []
    for y in range(*rows):
        line = rgb[3 * width * y:3 * width * (y + 1)]
        for x in range(width):
            if max(line[3 * x:3 * x + 3]) < DARK:
                xs.append(x)
                ys.append(y)
    if not xs:
        return 0, 0
    return max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


class WindowAtDpi(unittest.TestCase):
    def setUp(self):
        if not WINE:
            raise RuntimeError("run through scripts/test-windows, which names the Wine to use")
        self.work = tempfile.mkdtemp(prefix="lmu-e2e-dpi-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def failure_window(self, env, screen, dpi):
        """The final window of a windowed run that fails at once (no setup
        path in the registry): its size and its headline's dark box."""
        for key in DPI_VALUES:
            subprocess.run([WINE, "reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f"],
                           env=env, check=True, timeout=60, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Every program of the prefix ends, so the next one reads the value anew.
        subprocess.run([wineserver_beside(WINE), "-w"], env=env, timeout=120)
        process = subprocess.Popen([WINE, LMUPDATE_EXE, "http://127.0.0.1:9/up", "x", "true"], env=env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            window = screen.find_window(program="lmupdate.exe", timeout=120)
            # The failure headline comes with the button's new text; then nothing changes.
            pictures = []

            def settled():
                pictures.append(screen.pixels(window))
                return len(pictures) > 2 and pictures[-1] == pictures[-2] == pictures[-3] and dark_box(
                    *pictures[-1], (0, pictures[-1][1]))[0] > 0

            wait_until(settled, 60, "the window's final picture", step=1)
            screen.shoot(window, f"win32_window_at_{dpi}_dpi.png")
            width, height, rgb = pictures[-1]
            rows = tuple(units * height // TEMPLATE_HEIGHT for units in HEADLINE_ROWS)
            headline = dark_box(width, height, rgb, rows)
            screen.click(window, BUTTON_CENTRE[0] * width // TEMPLATE_WIDTH,
                         BUTTON_CENTRE[1] * height // TEMPLATE_HEIGHT)
            process.wait(timeout=60)
            return (width, height), headline
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()

    def test_text_and_layout_scale_together_at_144_dpi(self):
        with xvfb() as display:
            env = own_wine_prefix(WINE, self.work, display)
            self.addCleanup(subprocess.run, [wineserver_beside(WINE), "-k"], env=env, timeout=60)
            screen = Screen(display)
            window96, text96 = self.failure_window(env, screen, 96)
            window144, text144 = self.failure_window(env, screen, 144)
        print(f"96 dpi: window {window96}, headline {text96}; 144 dpi: window {window144}, headline {text144}; "
              f"pictures in {ARTIFACTS}")
        self.assertGreater(min(text96), 4)
        for axis in (0, 1):
            layout = window144[axis] / window96[axis]
            self.assertAlmostEqual(layout, 1.5, delta=0.15)
            # The dialog manager rounds its units; the text rounds its own way.
            self.assertAlmostEqual(text144[axis] / text96[axis], layout, delta=0.2 * layout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
