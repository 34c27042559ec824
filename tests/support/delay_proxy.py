#!/usr/bin/env python3
"""A TCP proxy on 127.0.0.1 that makes loopback behave like a slower network.

  delay_proxy.py --port-file FILE --target PORT [--delay-ms MS] [--rate BYTES_PER_S]
                 [--reset-after BYTES] [--log FILE]

Every byte is held back MS milliseconds in each direction (a round trip of
2 * MS), without limiting how many bytes are on the way; a new connection
passes nothing on for one round trip, as the handshake of a real one takes. --rate caps each
direction of each connection; --reset-after resets a connection (both sides)
once it has carried that many bytes to the client. --log gets one line per
accepted connection. Ends on SIGTERM.
"""
import argparse
import asyncio
import socket
import struct

import loopback_service

CHUNK = 65536
# Bytes in flight per direction: enough for the delay, bounded in memory.
QUEUED_CHUNKS = 256
RESET_BEHIND_S = 0.2


def hard_close(writer):
    sock = writer.get_extra_info("socket")
    if sock is not None:
        try:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except OSError:
            pass
    writer.transport.abort()


class Link:
    def __init__(self, args, client_reader, client_writer, server_reader, server_writer):
        self.args = args
        self.client = (client_reader, client_writer)
        self.server = (server_reader, server_writer)
        self.closed = asyncio.Event()
        self.opened_at = asyncio.get_running_loop().time() + 2 * args.delay_ms / 1000.0

    def reset(self):
        hard_close(self.client[1])
        hard_close(self.server[1])
        self.closed.set()

    async def pump(self, reader, writer, to_client):
        loop = asyncio.get_running_loop()
        queue = asyncio.Queue(QUEUED_CHUNKS)
        delay = self.args.delay_ms / 1000.0

        async def read():
            try:
                while True:
                    data = await reader.read(CHUNK)
                    await queue.put((max(loop.time(), self.opened_at) + delay, data))
                    if not data:
                        return
            except (ConnectionError, OSError):
                await queue.put((loop.time(), None))

        async def write():
            carried = 0
            free_at = loop.time()
            while True:
                due, data = await queue.get()
                wait = due - loop.time()
                if wait > 0:
                    await asyncio.sleep(wait)
                if data is None:
                    self.reset()
                    return
                if not data:
                    if writer.can_write_eof():
                        writer.write_eof()
                    return
                if to_client and self.args.reset_after is not None:
                    room = self.args.reset_after - carried
                    if len(data) >= room:
                        writer.write(data[:room])
                        await writer.drain()
                        # The reset travels behind the bytes: a reset that overtakes them
                        # makes the client's system drop what it has not read yet.
                        await asyncio.sleep(RESET_BEHIND_S)
                        self.reset()
                        return
                carried += len(data)
                if self.args.rate:
                    free_at = max(free_at, loop.time()) + len(data) / self.args.rate
                    if free_at > loop.time():
                        await asyncio.sleep(free_at - loop.time())
                writer.write(data)
                await writer.drain()

        reading = asyncio.ensure_future(read())
        try:
            await write()
        except (ConnectionError, OSError):
            self.reset()
        finally:
            reading.cancel()
            await asyncio.gather(reading, return_exceptions=True)

    async def run(self):
        tasks = [asyncio.ensure_future(self.pump(self.client[0], self.server[1], False)),
                 asyncio.ensure_future(self.pump(self.server[0], self.client[1], True)),
                 asyncio.ensure_future(self.closed.wait())]
        both = asyncio.gather(*tasks[:2], return_exceptions=True)
        await asyncio.wait([both, tasks[2]], return_when=asyncio.FIRST_COMPLETED)
        for task in tasks:
            task.cancel()
        await asyncio.gather(*tasks, return_exceptions=True)
        for _, writer in (self.client, self.server):
            writer.close()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--target", type=int, required=True)
    parser.add_argument("--delay-ms", type=float, default=0)
    parser.add_argument("--rate", type=float, default=0)
    parser.add_argument("--reset-after", type=int)
    parser.add_argument("--log")
    args = parser.parse_args()

    async def accept(client_reader, client_writer):
        if args.log:
            with open(args.log, "a") as log:
                log.write("connection\n")
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", args.target)
        except OSError:
            hard_close(client_writer)
            return
        await Link(args, client_reader, client_writer, server_reader, server_writer).run()

    await loopback_service.serve(accept, args.port_file)


if __name__ == "__main__":
    loopback_service.run(main)
