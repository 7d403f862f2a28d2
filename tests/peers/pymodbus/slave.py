# SPDX-License-Identifier: GPL-3.0-or-later
"""A Modbus RTU slave made with pymodbus, for checking libkalvex against a master-independent peer.

Station 1 holds registers 0..199, register n starting as 1000 + 7 * n; anything outside gets
exception 2 (illegal data address). Prints "ready" once the port is open, because pymodbus
itself stays silent when it cannot open it.
"""
import argparse
import asyncio
import sys

from pymodbus.datastore import (ModbusSequentialDataBlock, ModbusServerContext,
                                ModbusSlaveContext)
from pymodbus.server.async_io import ModbusSerialServer
from pymodbus.transaction import ModbusRtuFramer

REGISTER_COUNT = 200


def initial_value(register):
    return 1000 + 7 * register


async def serve(port, station, baud):
    block = ModbusSequentialDataBlock(0, [initial_value(r) for r in range(REGISTER_COUNT)])
    slave = ModbusSlaveContext(hr=block, zero_mode=True)
    context = ModbusServerContext(slaves={station: slave}, single=False)
    server = ModbusSerialServer(context, framer=ModbusRtuFramer, port=port, baudrate=baud,
                                parity="N", bytesize=8, stopbits=1)
    await server.start()
    if server.transport is None:
        print(f"error: cannot open {port}", flush=True)
        return 1
    print("ready", flush=True)
    await server.serve_forever()
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", required=True)
    parser.add_argument("--station", type=int, default=1)
    parser.add_argument("--baud", type=int, default=19200)
    args = parser.parse_args()
    return asyncio.run(serve(args.port, args.station, args.baud))


if __name__ == "__main__":
    sys.exit(main())
