#!/usr/bin/env python3
"""Writes an event file as the controller's records lie in memory, with struct.

  event_file_writer.py OUT [TAIL] < records.json

records.json: a list of records, each [source, code, param, hour, minute,
second, day, month, year - 2000] (second may carry the flag 0x80). TAIL extra
bytes (0..8) follow the last record, as a cut-off copy would leave them.
"""
import json
import struct
import sys

records = json.load(sys.stdin)
tail = int(sys.argv[2]) if len(sys.argv) > 2 else 0
with open(sys.argv[1], "wb") as f:
    for r in records:
        f.write(struct.pack("<9B", *r))
    f.write(bytes(range(1, tail + 1)))
