#!/usr/bin/env python3
"""An I/O module of our own making for the tests, served by a Modbus library
we did not write (pymodbus 3.0): the Dorvik's registers the tests look at.

  dorvik_peer.py PORT UNIT
Holding: 60001..60003 = 62, 105, 100 (type, software, device version);
60010 = 2024 (year); 28672 = 3 (9600 baud); 8205, 8333, 8461, 8589 = 3
(decimal points); 40043 = 0 (display mask). Input: 8199..8200 = the float
2.5 most significant word first (AIn1_Float_U); 8202 = 1234 (AIn1 signed
value). Coils: 4096 = on (DOut1). Anything else answers exception 2.
"""
import struct
import sys

from pymodbus.datastore import ModbusServerContext, ModbusSlaveContext, ModbusSparseDataBlock
from pymodbus.transaction import ModbusRtuFramer

from pymodbus_serial import serve

port, unit = sys.argv[1], int(sys.argv[2])
high, low = struct.unpack(">HH", struct.pack(">f", 2.5))
holding = {60001: 62, 60002: 105, 60003: 100, 60010: 2024, 28672: 3, 40043: 0,
           8205: 3, 8333: 3, 8461: 3, 8589: 3}
slave = ModbusSlaveContext(
    hr=ModbusSparseDataBlock(holding),
    ir=ModbusSparseDataBlock({8199: high, 8200: low, 8202: 1234}),
    co=ModbusSparseDataBlock({4096: True, 4097: False}),
    di=ModbusSparseDataBlock({0: False}),
    zero_mode=True,
)
context = ModbusServerContext(slaves={unit: slave}, single=False)
serve(context, ModbusRtuFramer, port)
