"""What the test services on 127.0.0.1 share: a free port, told through a file."""
import asyncio
import os
import sys


async def serve(accept, port_file, **options):
    """Serves `accept` (asyncio.start_server's callback) on a free port of
    127.0.0.1, whose number goes to `port_file` first, until cancelled."""
    server = await asyncio.start_server(accept, "127.0.0.1", 0, **options)
    port = server.sockets[0].getsockname()[1]
    # Written whole and then renamed, so that the reader never sees a part.
    with open(port_file + ".part", "w") as f:
        f.write(str(port))
    os.rename(port_file + ".part", port_file)
    async with server:
        await server.serve_forever()


def run(main):
    """Runs the coroutine `main()` until it ends or the process is interrupted."""
    try:
        sys.exit(asyncio.run(main()))
    except KeyboardInterrupt:
        pass
