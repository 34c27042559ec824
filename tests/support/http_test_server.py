#!/usr/bin/env python3
"""HTTP(S) server on 127.0.0.1 for the tests, with scripted answers and faults.

  http_test_server.py --port-file FILE [--root DIR] [--log FILE] [--cert PEM --key PEM]
                      [--keep-alive]
  http_test_server.py --make-certs DIR [--crl-url URL]

Paths:
  /files/NAME       the file NAME below --root (sent with sendfile), else 404;
                    with ETag and Last-Modified, and Range honoured when If-Range
                    (if sent) names the file's ETag or date
  /status/CODE[?after=S]
                    that status with a small HTML page (after S seconds)
  /empty            200 with an empty body
  /bytes/N          200 with N bytes (i % 251), Content-Length set
  /chunks/N/SIZE    200 without Content-Length: N pieces of SIZE bytes, paced
  /reset/N          announces 2N bytes, sends N, then resets the connection
  /silent           reads the request and answers nothing
  /close            reads the request and closes the connection without an answer
  /redirect/K       302 to /redirect/K-1 (each with a body), /redirect/0 is 200
  /loop             302 to itself
  /to?URL           302 to URL
  /flaky/N?fail=F&times=K[&ranges=0][&change=1]
                    N bytes (i % 251) with ETag "v1" and Range support (none with
                    ranges=0); the first K requests of this path fail with F:
                    reset (half the body, then a reset), stall (half the body,
                    then nothing) or a status such as 503; change=1 serves
                    another version (ETag "v2", the bytes reversed) after them
  /partial/N?answer=A
                    N bytes (i % 251) with ETag "v1"; a request without Range gets
                    half of them, then a reset, except with whole=1 after the first;
                    one with "Range: bytes=S-" gets the answer A:
                    short (206 naming the rest, 100 bytes of it, then a clean close),
                    unframed (the same without Content-Length), total (206 naming
                    another whole length), offset (206 from S + 10), end (206 ending
                    one byte early), whole (a 200 with every byte)
  /trickle/N        200 naming N bytes, then one byte every 0.1 s
--keep-alive answers HTTP/1.1 and keeps connections open between requests.
Each request's line and header lines are appended to --log, then an empty line.
"""
import argparse
import http.server
import os
import socket
import ssl
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
from email.utils import formatdate

LOG_LOCK = threading.Lock()
FLAKY_LOCK = threading.Lock()
FLAKY_SEEN = {}


def pattern(n):
    block = bytes(i % 251 for i in range(251 * 64))
    out = bytearray()
    while len(out) < n:
        out += block
    return bytes(out[:n])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "LmuTestServer"

    def log_message(self, *args):
        pass

    def finish(self):
        try:
            super().finish()
        except OSError:
            pass  # the connection was reset on purpose

    def record(self):
        if not self.server.log_path:
            return
        with LOG_LOCK, open(self.server.log_path, "a", encoding="latin-1") as log:
            log.write(self.requestline + "\n")
            for name, value in self.headers.items():
                log.write(f"{name}: {value}\n")
            log.write("\n")

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def unframed(self):
        """A body without a length ends with the connection."""
        if self.protocol_version != "HTTP/1.0":
            self.send_header("Connection", "close")
            self.close_connection = True

    def range_start(self, validators):
        """The first byte asked for by "Range: bytes=N-" when If-Range (if sent)
        names one of `validators`; 0 for the whole body."""
        asked = self.headers.get("Range", "")
        if_range = self.headers.get("If-Range")
        if not asked.startswith("bytes=") or not asked.endswith("-"):
            return 0
        if if_range is not None and if_range not in validators:
            return 0
        try:
            return int(asked[6:-1])
        except ValueError:
            return 0

    def send_ranged(self, length, validators, headers=()):
        """Status line and headers of a body of `length` bytes, 206 from the
        first byte asked for; returns that byte, or None after a 416."""
        start = self.range_start(validators)
        if start > length or (start == length and length > 0):
            self.answer(416, b"", [("Content-Range", f"bytes */{length}")])
            return None
        self.send_response(206 if start else 200)
        for name, value in headers:
            self.send_header(name, value)
        if start:
            self.send_header("Content-Range", f"bytes {start}-{length - 1}/{length}")
        self.send_header("Accept-Ranges", "bytes")
        self.send_header("Content-Length", str(length - start))
        self.end_headers()
        return start

    def reset(self):
        self.wfile.flush()
        time.sleep(0.2)
        self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        self.connection.close()
        self.close_connection = True

    def stall(self):
        self.wfile.flush()
        self.connection.settimeout(30)
        try:
            self.connection.recv(1)  # returns when the client gives up
        except OSError:
            pass
        self.close_connection = True

    def flaky(self, n, query):
        options = urllib.parse.parse_qs(query)
        fail = options.get("fail", ["reset"])[0]
        times = int(options.get("times", ["1"])[0])
        ranges = options.get("ranges", ["1"])[0] != "0"
        with FLAKY_LOCK:
            seen = FLAKY_SEEN.get(self.path, 0)
            FLAKY_SEEN[self.path] = seen + 1
        failing = seen < times
        changed = not failing and options.get("change", ["0"])[0] == "1"
        body = pattern(n)[::-1] if changed else pattern(n)
        etag = '"v2"' if changed else '"v1"'
        if failing and fail.isdigit():
            self.answer(int(fail), b"<html><body>try later</body></html>")
            return
        if not ranges:
            self.send_response(200)
            self.send_header("ETag", etag)
            self.send_header("Content-Length", str(n))
            self.end_headers()
            start = 0
        else:
            start = self.send_ranged(n, [etag], [("ETag", etag)])
            if start is None:
                return
        if not failing:
            self.wfile.write(body[start:])
            return
        self.wfile.write(body[start:start + (n - start) // 2])
        self.reset() if fail == "reset" else self.stall()

    def partial(self, n, query):
        options = urllib.parse.parse_qs(query)
        answer = options.get("answer", ["whole"])[0]
        body = pattern(n)
        asked = self.headers.get("Range", "")
        if not asked.startswith("bytes="):
            with FLAKY_LOCK:
                seen = FLAKY_SEEN.get(self.path, 0)
                FLAKY_SEEN[self.path] = seen + 1
            self.send_response(200)
            self.send_header("ETag", '"v1"')
            self.send_header("Content-Length", str(n))
            self.end_headers()
            if seen > 0 and options.get("whole", ["0"])[0] == "1":
                self.wfile.write(body)
                return
            self.wfile.write(body[:n // 2])
            self.reset()
            return
        start = int(asked[6:].rstrip("-"))
        first, last, total, length, send = start, n - 1, n, n - start, body[start:]
        if answer in ("short", "unframed"):
            send = send[:100]
        elif answer == "total":
            total = n + 1000
            last = total - 1
            length = total - start
        elif answer == "offset":
            first = start + 10
            length = n - first
            send = body[first:]
        elif answer == "end":
            last = n - 2
            length = n - 1 - start
            send = body[start:n - 1]
        if answer == "whole":
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            send = body
        else:
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {first}-{last}/{total}")
            if answer != "unframed":
                self.send_header("Content-Length", str(length))
        self.send_header("ETag", '"v1"')
        self.send_header("Connection", "close")
        self.close_connection = True
        self.end_headers()
        self.wfile.write(send)

    def trickle(self, n):
        self.send_response(200)
        self.send_header("Content-Length", str(n))
        self.end_headers()
        self.wfile.flush()
        for byte in pattern(n):
            try:
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
            except OSError:
                break
            time.sleep(0.1)
        self.close_connection = True

    def do_HEAD(self):
        """The head of a file under /files/, which a client opening connections ahead asks for."""
        self.record()
        route = self.path.split("?", 1)[0].strip("/").split("/")
        root = os.path.realpath(self.server.root or ".")
        path = os.path.realpath(os.path.join(root, urllib.parse.unquote("/".join(route[1:]))))
        found = route[0] == "files" and path.startswith(root + os.sep) and os.path.isfile(path)
        self.send_response(200 if found else 404)
        self.send_header("Content-Length", str(os.path.getsize(path) if found else 0))
        self.end_headers()

    def do_GET(self):
        self.record()
        parts = self.path.split("?", 1)
        route = parts[0].strip("/").split("/")
        query = parts[1] if len(parts) > 1 else ""
        name = route[0]
        if name == "files" and len(route) > 1:
            self.send_file("/".join(route[1:]))
        elif name == "status":
            code = int(route[1])
            time.sleep(float(urllib.parse.parse_qs(query).get("after", ["0"])[0]))
            self.answer(code, f"<html><body><h1>{code}</h1></body></html>".encode(),
                        [("Content-Type", "text/html")])
        elif name == "empty":
            self.answer(200, b"")
        elif name == "bytes":
            self.answer(200, pattern(int(route[1])))
        elif name == "chunks":
            self.send_response(200)
            self.unframed()
            self.end_headers()
            piece = pattern(int(route[2]))
            for _ in range(int(route[1])):
                self.wfile.write(piece)
                time.sleep(0.01)
        elif name == "reset":
            n = int(route[1])
            self.send_response(200)
            self.send_header("Content-Length", str(2 * n))
            self.end_headers()
            self.wfile.write(pattern(n))
            self.reset()
        elif name == "silent":
            self.stall()
        elif name == "close":
            self.close_connection = True
        elif name == "flaky":
            self.flaky(int(route[1]), query)
        elif name == "partial":
            self.partial(int(route[1]), query)
        elif name == "trickle":
            self.trickle(int(route[1]))
        elif name == "redirect":
            k = int(route[1])
            if k > 0:
                self.answer(302, b"redirect body", [("Location", f"/redirect/{k - 1}")])
            else:
                self.answer(200, b"arrived")
        elif name == "loop":
            self.answer(302, b"", [("Location", "/loop")])
        elif name == "to":
            self.answer(302, b"", [("Location", urllib.parse.unquote(query))])
        else:
            self.answer(404, b"<html><body>unknown</body></html>")

    def send_file(self, relative):
        root = os.path.realpath(self.server.root or ".")
        path = os.path.realpath(os.path.join(root, urllib.parse.unquote(relative)))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            self.answer(404, b"<html><body>no such file</body></html>")
            return
        with open(path, "rb") as f:
            info = os.fstat(f.fileno())
            etag = '"%x-%x"' % (info.st_mtime_ns, info.st_size)
            modified = formatdate(info.st_mtime, usegmt=True)
            start = self.send_ranged(info.st_size, [etag, modified],
                                     [("ETag", etag), ("Last-Modified", modified)])
            if start is None:
                return
            self.wfile.flush()
            self.connection.sendfile(f, start)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # refused handshakes and dropped clients are part of the tests


def der_element(data, at=0):
    """(tag, content, end) of the DER element at `at`."""
    tag, length, at = data[at], data[at + 1], at + 2
    if length & 0x80:
        count = length & 0x7F
        length, at = int.from_bytes(data[at:at + count], "big"), at + count
    return tag, data[at:at + length], at + length


def signature_halves_are_whole(der):
    """Whether r and s of the P-256 signature that ends a certificate or a
    revocation list (DER) both take 32 bytes. Wine's crypt32 joins them
    unpadded and then refuses the signature: about one in 128 would fail the
    Windows tests now and then, where Windows takes it."""
    _, body, _ = der_element(der)
    at = 0
    while at < len(body):
        _, content, at = der_element(body, at)
    _, pair, _ = der_element(content[1:])  # after the bit string's unused-bits byte
    _, r, end = der_element(pair)
    _, s, _ = der_element(pair, end)
    return all(int.from_bytes(half, "big").bit_length() > 248 for half in (r, s))


def make_certs(folder, crl_url=None):
    """ca.pem/ca.key, and server.pem/server.key for 127.0.0.1 and localhost.
    With `crl_url` the server's certificate names it as its revocation list,
    and ca.crl (DER, as served) is the CA's list, revoking nothing. Each is
    signed again until its signature suits Wine too."""
    def run(*argv):
        subprocess.run(["openssl", *argv], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def run_until_whole(name, *commands):
        for _ in range(20):
            for argv in commands:
                run(*argv)
            with open(os.path.join(folder, name), "rb") as f:
                der = f.read()
            if name.endswith(".pem"):
                der = ssl.PEM_cert_to_DER_cert(der.decode("ascii"))
            if signature_halves_are_whole(der):
                return
        raise RuntimeError(f"no signature of {name} with whole halves in 20 tries")

    curve = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    run_until_whole("ca.pem", ["req", "-x509", *curve, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
                               "-subj", "/CN=LMU Test CA",
                               "-addext", "basicConstraints=critical,CA:TRUE",
                               "-addext", "keyUsage=critical,keyCertSign,cRLSign"])
    run("req", *curve, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        # Wine's client matches a host only against DNS names, an address too.
        ext.write("subjectAltName=IP:127.0.0.1,DNS:127.0.0.1,DNS:localhost\n"
                  "basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature\n"
                  "extendedKeyUsage=serverAuth\n")
        if crl_url:
            ext.write(f"crlDistributionPoints=URI:{crl_url}\n")
    run_until_whole("server.pem", ["x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                                   "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext"])
    if crl_url:
        with open(os.path.join(folder, "ca.cnf"), "w") as conf:
            conf.write("[ca]\ndefault_ca = test\n[test]\ndatabase = index.txt\ncrlnumber = crlnumber\n"
                       "default_md = sha256\ndefault_crl_days = 2\n")
        open(os.path.join(folder, "index.txt"), "w").close()
        with open(os.path.join(folder, "crlnumber"), "w") as number:
            number.write("01\n")
        run_until_whole("ca.crl", ["ca", "-gencrl", "-config", "ca.cnf", "-keyfile", "ca.key", "-cert", "ca.pem",
                                   "-out", "ca.crl.pem"],
                        ["crl", "-in", "ca.crl.pem", "-outform", "DER", "-out", "ca.crl"])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file")
    parser.add_argument("--root")
    parser.add_argument("--log")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--make-certs")
    parser.add_argument("--crl-url")
    parser.add_argument("--keep-alive", action="store_true")
    args = parser.parse_args()
    if args.make_certs:
        make_certs(args.make_certs, args.crl_url)
        return
    if args.keep_alive:
        Handler.protocol_version = "HTTP/1.1"
    server = Server(("127.0.0.1", 0), Handler)
    server.root = args.root
    server.log_path = args.log
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        # The handshake happens in the request's thread, so a client that
        # refuses the certificate or says nothing does not hold up the others.
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    # Written whole and then renamed, so that the reader never sees a part.
    with open(args.port_file + ".part", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(args.port_file + ".part", args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
