#!/usr/bin/env python3
"""A Modbus slave we did not write (pymodbus 3.0), for the Modbus tests.

  modbus_server.py PORT rtu|ascii UNIT [ferrel]
Registers: holding 0..9 = 100..109, 60001..60003 = 62, 105, 100, 100..101
hold the float 1.5 most significant word first; 41000..41001 (a controller's
first setpoint) hold -7.25 least significant byte first ("mant_ord": 0, 0xE8C0);
input 0..3 = 7, 8, 9, 10;
coils 0..15 alternate; discrete inputs 0..7 = 1,0,0,1,0,0,0,1. Anything
else answers exception 2.
With "ferrel" the slave is the power unit's identification alone: holding
60001 = 64 (its type code) and 60002 = 103 (version 1.03), nothing at 60003.
"""
import sys

from pymodbus.datastore import ModbusServerContext, ModbusSlaveContext, ModbusSparseDataBlock
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer

from pymodbus_serial import serve

port, form, unit = sys.argv[1], sys.argv[2], int(sys.argv[3])
ferrel = len(sys.argv) > 4 and sys.argv[4] == "ferrel"
if ferrel:
    slave = ModbusSlaveContext(hr=ModbusSparseDataBlock({60001: 64, 60002: 103}), zero_mode=True)
else:
    holding = {i: 100 + i for i in range(10)}
    holding.update({60001: 62, 60002: 105, 60003: 100, 100: 0x3FC0, 101: 0x0000, 41000: 0x0000, 41001: 0xE8C0})
    slave = ModbusSlaveContext(
        hr=ModbusSparseDataBlock(holding),
        ir=ModbusSparseDataBlock({0: 7, 1: 8, 2: 9, 3: 10}),
        co=ModbusSparseDataBlock({i: i % 2 == 0 for i in range(16)}),
        di=ModbusSparseDataBlock({i: i in (0, 3, 7) for i in range(8)}),
        zero_mode=True,
    )
context = ModbusServerContext(slaves={unit: slave}, single=False)
framer = ModbusAsciiFramer if form == "ascii" else ModbusRtuFramer
serve(context, framer, port)
