"""LMUpdate behind a forward proxy on 127.0.0.1: the environment's proxy (the
system's on Linux), update_proxy's forms, basic credentials, CONNECT for
HTTPS, proxies that refuse or cannot be reached, and no credential in the log."""
import base64
import os
import unittest

from e2e_support import (ForwardProxy, Nginx, Sandbox, client_named_process, console_messages, expected_installation,
                         make_certs, refusing_port, sample_release, summary_of, tree, wait_until)

RUN_TIMEOUT = 120
CLIENT_CHECK_RUNS = 3
USER, PASSWORD = "ann", "pr0xy-s3cret"
SECRETS = (PASSWORD, base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode())


class ProxyRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.certs = Sandbox()
        make_certs(cls.certs.root)
        cls.tls = (cls.certs.path("server.pem"), cls.certs.path("server.key"))
        cls.ca = cls.certs.path("ca.pem")

    @classmethod
    def tearDownClass(cls):
        cls.certs.cleanup()

    def run_case(self, secure, env=None, setting=None, proxy_user=None, refuse=False):
        """One run of a fresh sandbox behind a fresh proxy; `env` and `setting`
        use `{}` for the proxy's port. A run that another test's client-named
        process stopped before its copy (status 1, failed phase copy: the
        updater's check sees the whole machine) is made again once that has gone.
        Gives (exit code, log messages, request lines the server answered, their
        client ports, the proxy's requests, its ports to the server, its port)."""
        for _ in range(CLIENT_CHECK_RUNS):
            outcome = self.run_once(secure, env, setting, proxy_user, refuse)
            summary = summary_of(outcome[1])
            if (summary["status"], summary["phase"]) != ("1", "copy"):
                break
            wait_until(lambda: not client_named_process(), 60, "another test's client process to end")
        return outcome

    def run_once(self, secure, env, setting, proxy_user, refuse):
        box = Sandbox()
        self.addCleanup(box.cleanup)
        client = sample_release(box)
        expected = expected_installation(box, client)
        with Nginx(box.path("release"), *(self.tls if secure else ())) as server, \
                ForwardProxy(user=proxy_user, refuse=refuse) as proxy:
            variables = {name: value.format(proxy.port) for name, value in (env or {}).items()}
            if secure:
                variables["SSL_CERT_FILE"] = self.ca
            if setting:
                box.configure("update_proxy", setting.format(proxy.port))
            code, out = box.run(server.base_url, "", "false", timeout=RUN_TIMEOUT, LMUPDATE_LOG="console",
                                **variables)
            fetched = server.access_log()
            ports = server.remote_ports()
            requests = proxy.requests()
            upstream = proxy.upstream_ports()
            proxy_port = proxy.port
        messages = console_messages(out)
        for secret in SECRETS:
            self.assertNotIn(secret, out)
        self.assertTrue(messages, out)
        if code == 0:
            self.assertEqual(tree(box.install), expected)
        return code, messages, fetched, ports, requests, upstream, proxy_port

    def test_the_update_goes_through_the_proxy_and_every_request_is_seen_there(self):
        cases = [
            # (what, secure, environment, update_proxy, the proxy's credentials, method it sees, origin)
            ("http_proxy, plain HTTP", False, {"http_proxy": "http://127.0.0.1:{}"}, None, None, "GET", "http_proxy"),
            ("https_proxy without a scheme, CONNECT", True, {"https_proxy": "127.0.0.1:{}"}, None, None, "CONNECT",
             "https_proxy"),
            ("all_proxy, plain HTTP", False, {"all_proxy": "http://127.0.0.1:{}"}, None, None, "GET", "all_proxy"),
            ("credentials in the environment's address", True,
             {"HTTPS_PROXY": f"http://{USER}:{PASSWORD}@127.0.0.1:{{}}"}, None, f"{USER}:{PASSWORD}", "CONNECT",
             "HTTPS_PROXY"),
            ("update_proxy with credentials, plain HTTP", False, {}, f"http://{USER}:{PASSWORD}@127.0.0.1:{{}}",
             f"{USER}:{PASSWORD}", "GET", "update_proxy"),
            ("update_proxy with credentials over the environment's proxy, CONNECT", True,
             {"https_proxy": "http://127.0.0.1:1", "LMUPDATE_PROXY_PASSWORD": PASSWORD},
             f"HTTP://{USER}@127.0.0.1:{{}}/", f"{USER}:{PASSWORD}", "CONNECT", "update_proxy"),
        ]
        for what, secure, env, setting, user, method, origin in cases:
            with self.subTest(what):
                code, messages, fetched, ports, requests, upstream, port = self.run_case(secure, env, setting, user)
                self.assertEqual(code, 0, messages)
                self.assertIn("/up/Update.ini", " ".join(fetched))
                # Every request the server answered came over a connection the proxy made.
                self.assertTrue(ports)
                self.assertLessEqual(set(ports), set(upstream))
                self.assertTrue(requests)
                self.assertEqual({r[0] for r in requests} - {"HEAD"}, {method})
                if method == "GET":
                    self.assertEqual(len(requests), len(ports))
                    self.assertTrue(all(r[1].startswith("http://127.0.0.1:") for r in requests), requests)
                self.assertEqual({r[2] for r in requests}, {"ok" if user else "none"})
                self.assertIn(f"downloads go through the proxy 127.0.0.1:{port} ({origin})", messages)

    def test_no_proxy_and_direct_leave_the_proxy_out(self):
        cases = [
            ("update_proxy=direct", True, {"https_proxy": "http://127.0.0.1:{}"}, "direct",
             "downloads go without a proxy (update_proxy is direct)"),
            # The system's way without a proxy is logged as it always was: no line.
            ("no_proxy names the server", False, {"http_proxy": "http://127.0.0.1:{}", "no_proxy": "localhost,127.0.0.1"},
             None, None),
            ("HTTP_PROXY is not read", False, {"HTTP_PROXY": "http://127.0.0.1:{}"}, "System", None),
        ]
        for what, secure, env, setting, line in cases:
            with self.subTest(what):
                code, messages, fetched, _, requests, _, _ = self.run_case(secure, env, setting)
                self.assertEqual(code, 0, messages)
                self.assertEqual(requests, [])
                self.assertIn("/up/Update.ini", " ".join(fetched))
                self.assertEqual([m for m in messages if m.startswith("downloads go")], [line] if line else [])

    def test_a_proxy_that_refuses_or_cannot_be_reached_is_named_in_the_cause(self):
        with refusing_port() as closed:
            cases = [
                # (what, secure, environment, update_proxy, credentials, refuse, status, cause, direct)
                ("403 to a plain request", False, {"http_proxy": "http://127.0.0.1:{}"}, None, None, True, 1,
                 "cause: the server answered 403 through the proxy 127.0.0.1:{} (http_proxy)", False),
                ("403 to CONNECT", True, {"https_proxy": "http://127.0.0.1:{}"}, None, None, True, 1,
                 "cause: the proxy 127.0.0.1:{} (https_proxy) answered 403 to CONNECT", False),
                ("credentials it does not take", True, {}, f"http://{USER}:wrong-{PASSWORD}@127.0.0.1:{{}}",
                 f"{USER}:{PASSWORD}", False, 1,
                 "cause: the proxy 127.0.0.1:{} (update_proxy) answered 407 to CONNECT: it did not take the credentials",
                 False),
                ("credentials it was not given", False, {"http_proxy": "http://127.0.0.1:{}"}, None,
                 f"{USER}:{PASSWORD}", False, 1, "cause: the proxy 127.0.0.1:{} (http_proxy) answered 407", False),
                ("the system's proxy cannot be reached", False, {"http_proxy": f"http://127.0.0.1:{closed}"}, None, None,
                 False, 0, f"cause: the proxy 127.0.0.1:{closed} (http_proxy) cannot be reached", True),
                ("update_proxy's proxy cannot be reached", True, {}, f"http://{USER}:{PASSWORD}@127.0.0.1:{closed}",
                 None, False, 1, f"cause: the proxy 127.0.0.1:{closed} (update_proxy) cannot be reached", False),
                ("update_proxy cannot be read", False, {"http_proxy": "http://127.0.0.1:{}"},
                 f"socks5://{USER}:{PASSWORD}@127.0.0.1:{{}}", None, False, 1,
                 "cause: update_proxy is neither system nor direct nor an http:// address", False),
            ]
            for what, secure, env, setting, user, refuse, status, cause, direct in cases:
                with self.subTest(what):
                    code, messages, fetched, _, _, upstream, port = self.run_case(secure, env, setting, user, refuse)
                    self.assertEqual(code, status, messages)
                    expected = cause.format(port)
                    found = [m for m in messages if m.startswith("cause: ")]
                    self.assertTrue(any(m.startswith(expected) for m in found), (expected, found))
                    if direct:
                        self.assertIn("the system's proxy cannot be reached: the transfers go on without a proxy",
                                      messages)
                        self.assertIn("/up/Update.ini", " ".join(fetched))
                    else:
                        # No try without the proxy: the server saw nothing.
                        self.assertEqual(fetched, [])
                        self.assertEqual(upstream, [])


if __name__ == "__main__":
    unittest.main()
