#!/usr/bin/env python3
"""Makes an update release from a folder holding the client's files.

  release.py --acm ACM --client DIR --out DIR [--action RELPATH=TEXT ...]

Every file below DIR becomes OUT/NAME.acm (made by `acm pack`), and OUT/Update.ini
(code page 936, CR LF) lists one task per file, with an optional action text.
Packages lie side by side under the download root, so file names must be unique.
"""
import argparse
import os
import subprocess
import sys
import zlib


def client_files(client):
    """Relative paths ("/"-separated) of every file below `client`, sorted."""
    found = []
    for folder, _, names in os.walk(client):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), client).replace(os.sep, "/"))
    return sorted(found)


def file_crc(path):
    crc = 0
    with open(path, "rb") as f:
        while piece := f.read(1 << 20):
            crc = zlib.crc32(piece, crc)
    return crc


def make_release(acm, client, out, actions=None):
    """Packs every file of `client` into `out` and writes `out`/Update.ini.

    `actions` maps a relative path to its action text. Returns the relative paths."""
    actions = actions or {}
    os.makedirs(out, exist_ok=True)
    files = client_files(client)
    names = [os.path.basename(f) for f in files]
    if len(set(names)) != len(names):
        raise ValueError("two files share a name; their packages would collide")
    lines = []
    for rel in files:
        source = os.path.join(client, rel)
        name = os.path.basename(rel)
        package = os.path.join(out, name + ".acm")
        subprocess.run([acm, "pack", package, source], check=True, timeout=120,
                       stdout=subprocess.DEVNULL)
        lines += ["task",
                  f"src={name}",
                  f"url=@downloadroot@/{name}",
                  "targetpath=@appdir@\\" + rel.replace("/", "\\"),
                  f"length={os.path.getsize(source)}",
                  f"zipsize={os.path.getsize(package)}",
                  f"crc={file_crc(source):x}"]
        if rel in actions:
            lines.append(f"action={actions[rel]}")
        lines.append("taskend")
    with open(os.path.join(out, "Update.ini"), "wb") as ini:
        ini.write(("\r\n".join(lines) + "\r\n").encode("cp936"))
    return files


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--acm", required=True)
    parser.add_argument("--client", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--action", action="append", default=[], metavar="RELPATH=TEXT")
    args = parser.parse_args()
    actions = dict(a.split("=", 1) for a in args.action)
    for rel in make_release(args.acm, args.client, args.out, actions):
        print(rel)


if __name__ == "__main__":
    sys.exit(main())
