#!/usr/bin/env python3
"""A forward HTTP proxy on 127.0.0.1, as a company network puts in front of the web.

  forward_proxy.py --port-file FILE --log FILE [--user NAME:PASSWORD] [--refuse]

Plain requests in absolute form ("GET http://host:port/path") are passed on,
each on a connection of its own; CONNECT opens a tunnel (HTTPS). With --user
every request and CONNECT needs those basic credentials (407 otherwise, on a
connection kept for the request again);
--refuse answers 403 to all of them. Only targets on 127.0.0.1 are reached
(403 for any other). The log gets a line per request, "METHOD TARGET auth=
none|ok|bad", and "upstream PORT" for the local port of each connection made
to a target: never the credentials. Ends on SIGTERM.
"""
import argparse
import asyncio
import base64
import urllib.parse

import loopback_service

HEAD_LIMIT = 65536


class Proxy:
    def __init__(self, args):
        self.args = args
        self.expected = ("Basic " + base64.b64encode(args.user.encode()).decode()) if args.user else None

    def log(self, line):
        with open(self.args.log, "a") as f:
            f.write(line + "\n")

    def auth_state(self, headers):
        given = headers.get("proxy-authorization")
        if given is None:
            return "none"
        return "ok" if given == self.expected else "bad"

    async def answer(self, writer, status, reason, extra="", close=True):
        ending = "Connection: close\r\n" if close else ""
        writer.write(f"HTTP/1.1 {status} {reason}\r\n{extra}Content-Length: 0\r\n{ending}\r\n".encode())
        await writer.drain()

    async def upstream(self, host, port):
        reader, writer = await asyncio.open_connection(host, port)
        self.log(f"upstream {writer.get_extra_info('sockname')[1]}")
        return reader, writer

    @staticmethod
    async def pipe(reader, writer):
        try:
            while True:
                data = await reader.read(65536)
                if not data:
                    break
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            pass
        finally:
            if writer.can_write_eof():
                try:
                    writer.write_eof()
                except OSError:
                    pass

    async def serve(self, reader, writer):
        # A demand for credentials keeps the connection, as real proxies do,
        # for the request again with them.
        while True:
            try:
                head = await reader.readuntil(b"\r\n\r\n")
            except (asyncio.IncompleteReadError, asyncio.LimitOverrunError, ConnectionError):
                break
            lines = head.decode("latin-1").split("\r\n")
            method, target, _ = (lines[0].split(" ") + ["", ""])[:3]
            headers = {}
            for line in lines[1:]:
                if ":" in line:
                    name, value = line.split(":", 1)
                    headers[name.strip().lower()] = value.strip()
            state = self.auth_state(headers)
            self.log(f"{method} {target} auth={state}")
            if self.args.refuse:
                await self.answer(writer, 403, "Forbidden")
            elif self.expected and state != "ok":
                await self.answer(writer, 407, "Proxy Authentication Required",
                                  'Proxy-Authenticate: Basic realm="test"\r\n', close=False)
                continue
            elif method == "CONNECT":
                await self.tunnel(target, reader, writer)
            else:
                await self.forward(method, target, lines, reader, writer)
            break
        writer.close()

    async def tunnel(self, target, reader, writer):
        host, _, port = target.rpartition(":")
        if host != "127.0.0.1" or not port.isdigit():
            await self.answer(writer, 403, "Forbidden")
            return
        try:
            up_reader, up_writer = await self.upstream(host, int(port))
        except OSError:
            await self.answer(writer, 502, "Bad Gateway")
            return
        writer.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        await writer.drain()
        await asyncio.gather(self.pipe(reader, up_writer), self.pipe(up_reader, writer))
        up_writer.close()

    async def forward(self, method, target, lines, reader, writer):
        url = urllib.parse.urlsplit(target)
        if url.scheme != "http" or url.hostname != "127.0.0.1":
            await self.answer(writer, 403, "Forbidden")
            return
        try:
            up_reader, up_writer = await self.upstream(url.hostname, url.port or 80)
        except OSError:
            await self.answer(writer, 502, "Bad Gateway")
            return
        path = url.path + ("?" + url.query if url.query else "")
        kept = [line for line in lines[1:] if line and line.split(":", 1)[0].strip().lower() not in
                ("proxy-authorization", "proxy-connection", "connection")]
        up_writer.write(("\r\n".join([f"{method} {path} HTTP/1.1", *kept, "Connection: close"]) + "\r\n\r\n").encode("latin-1"))
        await up_writer.drain()
        await self.pipe(up_reader, writer)
        up_writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--user")
    parser.add_argument("--refuse", action="store_true")
    args = parser.parse_args()
    await loopback_service.serve(Proxy(args).serve, args.port_file, limit=HEAD_LIMIT)


if __name__ == "__main__":
    loopback_service.run(main)
