#!/usr/bin/env python3
"""How pymodbus's payload decoder reads two registers as a float.

  float_orders.py R1 R2   ->  "<big word first> <little word first>"
Words in frame order; bytes within a word are big-endian in both.
"""
import sys

from pymodbus.constants import Endian
from pymodbus.payload import BinaryPayloadDecoder

regs = [int(sys.argv[1], 0), int(sys.argv[2], 0)]
big = BinaryPayloadDecoder.fromRegisters(regs, byteorder=Endian.Big, wordorder=Endian.Big).decode_32bit_float()
little = BinaryPayloadDecoder.fromRegisters(regs, byteorder=Endian.Little, wordorder=Endian.Little).decode_32bit_float()
print(repr(big), repr(little))
