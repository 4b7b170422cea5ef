"""Serves a pymodbus datastore on a serial port, saying "ready" only once the
port is open: opening it empties its input, so a request sent before that
would be lost. The peers of the Modbus tests start with it."""
import asyncio
import sys

from pymodbus.server import StartAsyncSerialServer


async def _serve(context, framer, port):
    server = await StartAsyncSerialServer(context=context, framer=framer, port=port, baudrate=9600, timeout=0.005,
                                          defer_start=True)
    await server.start()
    if server.transport is None:
        sys.exit("cannot open " + port)
    print("ready", flush=True)
    await server.serve_forever()


def serve(context, framer, port):
    asyncio.run(_serve(context, framer, port))
