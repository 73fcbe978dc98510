#!/usr/bin/python3
"""An independent Modbus server (pymodbus) for checking our client's framing.

    pymodbus_server.py --tcp            prints "listening on 127.0.0.1:PORT"
    pymodbus_server.py --serial DEVICE  prints "serial DEVICE" (RTU, 8N1)

Slave 1. Holding register r (1-based) holds (r * 7) & 0xFFFF, input
register r holds (r + 1000) & 0xFFFF, for r = 1 .. 2000.
"""
import argparse
import asyncio
import logging
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server.async_io import ModbusSerialServer, ModbusTcpServer
from pymodbus.transaction import ModbusRtuFramer, ModbusSocketFramer

COUNT = 2000


def context():
    # Blocks are 1-based: element r of the list is register r.
    holding = [0] + [(r * 7) & 0xFFFF for r in range(1, COUNT + 1)]
    inputs = [0] + [(r + 1000) & 0xFFFF for r in range(1, COUNT + 1)]
    slave = ModbusSlaveContext(
        hr=ModbusSequentialDataBlock(0, holding),
        ir=ModbusSequentialDataBlock(0, inputs),
    )
    return ModbusServerContext(slaves={1: slave}, single=False)


async def serve_tcp():
    server = ModbusTcpServer(context(), framer=ModbusSocketFramer, address=("127.0.0.1", 0))
    task = asyncio.create_task(server.serve_forever())
    await server.serving
    port = server.server.sockets[0].getsockname()[1]
    print(f"listening on 127.0.0.1:{port}", flush=True)
    await task


async def serve_serial(device, baud):
    server = ModbusSerialServer(context(), framer=ModbusRtuFramer, port=device, baudrate=baud,
                                bytesize=8, parity="N", stopbits=1, timeout=0.005)
    await server.start()
    print(f"serial {device}", flush=True)
    while True:
        await asyncio.sleep(3600)


def main():
    parser = argparse.ArgumentParser()
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--tcp", action="store_true")
    group.add_argument("--serial")
    parser.add_argument("--baud", type=int, default=9600)
    args = parser.parse_args()
    logging.basicConfig(level=logging.WARNING, stream=sys.stderr)
    try:
        asyncio.run(serve_tcp() if args.tcp else serve_serial(args.serial, args.baud))
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
