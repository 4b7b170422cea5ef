#!/usr/bin/env python3
"""A Modbus master we did not write (pymodbus), for the simulator's tests.

  modbus_client.py PORT rtu|ascii UNIT
Reads the identification registers, writes and reads back a holding register
and a coil, reads an input register and asks for a register that does not
exist; prints one line per step.
"""
import sys

from pymodbus.client import ModbusSerialClient
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer

port, form, unit = sys.argv[1], sys.argv[2], int(sys.argv[3])
framer = ModbusAsciiFramer if form == "ascii" else ModbusRtuFramer
client = ModbusSerialClient(port=port, framer=framer, baudrate=9600, timeout=1, retries=1)
if not client.connect():
    sys.exit("cannot open " + port)

rr = client.read_holding_registers(60001, 3, slave=unit)
print("id", " ".join(str(r) for r in rr.registers) if not rr.isError() else "error")
wr = client.write_register(28680, 1234, slave=unit)  # Dorvik TimeOut
rr = client.read_holding_registers(28680, 1, slave=unit)
print("timeout", "error" if wr.isError() or rr.isError() else rr.registers[0])
wr = client.write_coil(40047, False, slave=unit)     # Dorvik display of the float value
rr = client.read_coils(40043, 6, slave=unit)
print("coils", "error" if wr.isError() or rr.isError() else "".join("1" if b else "0" for b in rr.bits[:6]))
rr = client.read_holding_registers(40043, 1, slave=unit)
print("mask", "error" if rr.isError() else rr.registers[0])
rr = client.read_input_registers(8194, 1, slave=unit)
print("input", "error" if rr.isError() else ("ok" if rr.registers[0] > 0 else "zero"))
rr = client.read_holding_registers(12345, 1, slave=unit)
print("missing", rr.exception_code if rr.isError() else "answered")
client.close()
