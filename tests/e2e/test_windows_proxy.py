"""LMUpdate.exe behind a forward proxy under Wine, in a Wine prefix of the
test's own (the system's proxy setting is the prefix's): WinINet's system
settings (INTERNET_OPEN_TYPE_PRECONFIG, here the user's Internet Settings),
update_proxy's forms with basic credentials, CONNECT for HTTPS, proxies that
refuse or cannot be reached, and no credential in the log."""
import base64
import os
import shutil
import subprocess
import tempfile
import unittest

from e2e_support import (BINARY_DIR, SOURCE_DIR, ForwardProxy, Nginx, log_messages, make_certs, refusing_port,
                         own_wine_prefix, tree, trust_in_wine_prefix, wineserver_beside)
from release import make_release

WINE = os.environ.get("LMU_WINE", "")
LMUPDATE_EXE = os.path.join(BINARY_DIR, "bin", "LMUpdate.exe")
ACM = os.path.join(os.environ.get("LMU_LINUX_BINARY_DIR", os.path.join(SOURCE_DIR, "build")), "bin", "acm")
SETUP_KEY = r"HKLM\SOFTWARE\QUILLON\WORKDESK"
INTERNET_SETTINGS = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
USER, PASSWORD = "ann", "w1n-pr0xy-s3cret"
SECRETS = (PASSWORD, base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode())
RUN_TIMEOUT = 180


class WindowsProxy(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not WINE:
            raise RuntimeError("run through scripts/test-windows, which names the Wine to use")
        cls.work = tempfile.mkdtemp(prefix="lmu-e2e-winproxy-")
        cls.env = own_wine_prefix(WINE, cls.work, None)
        certs = os.path.join(cls.work, "certs")
        os.makedirs(certs)
        make_certs(certs)
        cls.tls = (os.path.join(certs, "server.pem"), os.path.join(certs, "server.key"))
        trust_in_wine_prefix(WINE, os.path.join(certs, "ca.pem"), cls.env)

    @classmethod
    def tearDownClass(cls):
        subprocess.run([wineserver_beside(WINE), "-k"], env=cls.env, timeout=60)
        shutil.rmtree(cls.work, ignore_errors=True)

    def reg(self, *args):
        result = subprocess.run([WINE, "reg", *args], env=self.env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=60)
        return result.returncode

    def run_case(self, secure, system=None, setting=None, proxy_user=None, refuse=False):
        """One run of a fresh installation behind a fresh proxy; `system` (the
        Internet Settings' ProxyServer) and `setting` (update_proxy) with `{}`
        for the proxy's port. Gives (exit code, log messages, request lines the
        server answered, their client ports, the proxy's requests, its ports to
        the server, its port)."""
        root = tempfile.mkdtemp(prefix="case-", dir=self.work)
        client, release, install = (os.path.join(root, name) for name in ("client", "release", "setup/lumora"))
        os.makedirs(os.path.join(client, "skin"))
        os.makedirs(install)
        with open(os.path.join(client, "readme.txt"), "w", encoding="utf-8") as f:
            f.write("版本 2\n")
        with open(os.path.join(client, "skin", "皮肤.dat"), "wb") as f:
            f.write(bytes(range(256)) * 40)
        make_release(ACM, client, release, {})
        with open(os.path.join(install, "readme.txt"), "w", encoding="utf-8") as f:
            f.write("版本 1\n")
        log = os.path.join(self.env["HOME"], "quillon directory", "log", "LMUpdate.log")
        with Nginx(release, *(self.tls if secure else ())) as server, \
                ForwardProxy(user=proxy_user, refuse=refuse) as proxy:
            self.assertEqual(self.reg("add", SETUP_KEY, "/v", "setup_path", "/t", "REG_SZ", "/d",
                                      "Z:" + os.path.join(root, "setup").replace("/", "\\"), "/f", "/reg:32"), 0)
            self.reg("delete", SETUP_KEY, "/v", "update_proxy", "/f", "/reg:32")
            if setting:
                self.reg("add", SETUP_KEY, "/v", "update_proxy", "/t", "REG_SZ", "/d", setting.format(proxy.port),
                         "/f", "/reg:32")
            self.reg("add", INTERNET_SETTINGS, "/v", "ProxyEnable", "/t", "REG_DWORD", "/d", "1" if system else "0",
                     "/f")
            self.reg("add", INTERNET_SETTINGS, "/v", "ProxyServer", "/t", "REG_SZ", "/d",
                     (system or "").format(proxy.port), "/f")
            result = subprocess.run([WINE, LMUPDATE_EXE, server.base_url, "x", "false"], env=self.env,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=RUN_TIMEOUT)
            fetched, ports = server.access_log(), server.remote_ports()
            requests, upstream, port = proxy.requests(), proxy.upstream_ports(), proxy.port
        messages = log_messages(log)
        with open(log, "rb") as f:
            text = f.read().decode("utf-16-le")
        for secret in SECRETS:
            self.assertNotIn(secret, text)
        if result.returncode == 0:
            self.assertEqual(tree(install)["readme.txt"], "版本 2\n".encode("utf-8"))
        return result.returncode, messages, fetched, ports, requests, upstream, port

    def test_the_update_goes_through_the_proxy_and_every_request_is_seen_there(self):
        cases = [
            # (what, secure, Internet Settings' proxy, update_proxy, the proxy's credentials, method, log
            # line's start, followed by the proxy; Wine names a by-scheme setting's http proxy alone)
            ("the system's proxy, plain HTTP", False, "127.0.0.1:{}", None, None, "GET",
             "downloads go through the system's proxy "),
            ("the system's proxy for http only, by scheme", False, "http=127.0.0.1:{}", None, None, "GET",
             "downloads go through the system's proxy "),
            ("the system's proxy, CONNECT for HTTPS", True, "127.0.0.1:{}", None, None, "CONNECT",
             "downloads go through the system's proxy "),
            ("update_proxy with basic credentials, HTTPS", True, None, f"http://{USER}:{PASSWORD}@127.0.0.1:{{}}",
             f"{USER}:{PASSWORD}", "CONNECT", "downloads go through the proxy "),
            ("update_proxy with basic credentials, plain HTTP", False, None,
             f"http://{USER}:{PASSWORD}@127.0.0.1:{{}}", f"{USER}:{PASSWORD}", "GET",
             "downloads go through the proxy "),
        ]
        for what, secure, system, setting, user, method, line in cases:
            with self.subTest(what):
                code, messages, fetched, ports, requests, upstream, port = self.run_case(secure, system, setting, user)
                self.assertEqual(code, 0, messages)
                self.assertIn("GET /up/Update.ini HTTP/1.1", fetched)
                self.assertTrue(ports)
                self.assertLessEqual(set(ports), set(upstream))
                self.assertEqual({r[0] for r in requests}, {method})
                # Basic credentials go with every request the proxy passes on.
                self.assertIn("ok" if user else "none", {r[2] for r in requests})
                self.assertTrue(any(m.startswith(line) and f"127.0.0.1:{port}" in m for m in messages), messages)

    def test_direct_leaves_the_systems_proxy_out(self):
        code, messages, fetched, _, requests, _, _ = self.run_case(False, "127.0.0.1:{}", "direct")
        self.assertEqual(code, 0, messages)
        self.assertEqual(requests, [])
        self.assertIn("GET /up/Update.ini HTTP/1.1", fetched)
        self.assertIn("downloads go without a proxy (update_proxy is direct)", messages)

    def test_a_proxy_that_refuses_or_cannot_be_reached_is_named_in_the_cause(self):
        with refusing_port() as closed:
            cases = [
                # (what, secure, Internet Settings' proxy, update_proxy, credentials, refuse, status, cause, direct)
                ("403 to a plain request", False, "127.0.0.1:{}", None, None, True, 1,
                 "cause: the server answered 403 through the system's proxy 127.0.0.1:{}", False),
                ("403 to CONNECT", True, "127.0.0.1:{}", None, None, True, 1,
                 "cause: the server answered 403 through the system's proxy 127.0.0.1:{}", False),
                ("credentials it does not take", False, None, f"http://{USER}:wrong@127.0.0.1:{{}}",
                 f"{USER}:{PASSWORD}", False, 1,
                 "cause: the proxy 127.0.0.1:{} (update_proxy) answered 407: it did not take the credentials", False),
                ("the system's proxy cannot be reached", False, f"127.0.0.1:{closed}", None, None, False, 0,
                 f"cause: the system's proxy 127.0.0.1:{closed} cannot be reached", True),
                ("update_proxy's proxy cannot be reached", False, "127.0.0.1:{}", f"http://127.0.0.1:{closed}", None,
                 False, 1, f"cause: the proxy 127.0.0.1:{closed} (update_proxy) cannot be reached", False),
            ]
            for what, secure, system, setting, user, refuse, status, cause, direct in cases:
                with self.subTest(what):
                    code, messages, fetched, _, _, upstream, port = self.run_case(secure, system, setting, user, refuse)
                    self.assertEqual(code, status, messages)
                    self.assertIn(cause.format(port), messages)
                    if direct:
                        self.assertIn("the system's proxy cannot be reached: the transfers go on without a proxy",
                                      messages)
                        self.assertIn("GET /up/Update.ini HTTP/1.1", fetched)
                    else:
                        self.assertEqual(fetched, [])
                        self.assertEqual(upstream, [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
