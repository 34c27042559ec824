#!/usr/bin/env python3
"""Runs a helper program of a Windows test on the host, for a test under Wine
(Wine starts a Unix program but gives no handle to wait for or end it):

  host_process.py STATUS_FILE STOP_FILE LIFETIME_S PROGRAM [ARGS...]

The program is ended (SIGTERM, then SIGKILL) once STOP_FILE exists or after
LIFETIME_S seconds, and when this wrapper is told to end. Its exit status
(negative: ended by a signal) is then written to STATUS_FILE, whole.
"""
import os
import signal
import subprocess
import sys
import time

POLL_S = 0.05
GRACE_S = 5


def main():
    status_file, stop_file, lifetime = sys.argv[1], sys.argv[2], float(sys.argv[3])
    child = subprocess.Popen(sys.argv[4:])
    signal.signal(signal.SIGTERM, lambda *_: child.terminate())
    end = time.monotonic() + lifetime
    while child.poll() is None:
        if os.path.exists(stop_file) or time.monotonic() > end:
            child.terminate()
            try:
                child.wait(GRACE_S)
            except subprocess.TimeoutExpired:
                child.kill()
            break
        time.sleep(POLL_S)
    with open(status_file + ".part", "w") as f:
        f.write(str(child.wait()))
    os.rename(status_file + ".part", status_file)


if __name__ == "__main__":
    sys.exit(main())
