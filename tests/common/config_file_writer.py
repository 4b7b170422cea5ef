#!/usr/bin/env python3
"""An independent writer of the controller's configuration file (*.bin).

  config_file_writer.py < record.json     the 1153-byte file image on stdout
  config_file_writer.py single HEX...     each 4-byte little-endian single as the
                                          program must read it from the device

The record comes as JSON with named fields (see the test); the layout below is
written from the file table, field by field, with struct.
"""
import json
import struct
import sys


def single_from_device(raw):
    (value,) = struct.unpack("<f", raw)
    if 2.0 ** -25 <= abs(value) < 2.0 ** 16:
        return value
    if raw[3] == 0:
        return 0.0
    return -274.55


if len(sys.argv) > 1 and sys.argv[1] == "single":
    for text in sys.argv[2:]:
        value = single_from_device(bytes.fromhex(text))
        # the value as the single it becomes, printed exactly
        print(text, struct.pack("<f", value).hex())
    sys.exit(0)

r = json.load(sys.stdin)
out = bytearray()


def b(*values):
    out.extend(struct.pack("<%dB" % len(values), *values))


def sb(*values):
    out.extend(struct.pack("<%db" % len(values), *values))


def w(*values):
    out.extend(struct.pack("<%dH" % len(values), *values))


def f(*values):
    out.extend(struct.pack("<%df" % len(values), *values))


b(r["MB_Address"], r["MB_Params"])
for s in r["sensors"]:
    b(s["kind"], s["clb"], *s["kept"])
    f(s["rbegin"], s["rline"])
    b(*s["fvalue"])
for key in ("ain", "aout", "din", "dout"):
    for address, number in r[key]:
        b(address, number)
b(*r["summer"])
b(*r["winter"])
b(*r["day"])
b(*r["night"])
b(r["DelayOnVent1"], r["DelayOnVent2"], r["TimeHeatDoor"], r["DelayFlowCtrl"])
sb(r["TminGlick"])
b(r["KindSystems"])
w(r["Options"])
b(r["QuantityAttemptLink"], r["TimeNoAsking"])
f(*r["setpoints"])
b(r["TempOffPumpH"], r["TempOffPumpC"])
w(r["TimeTempOffPumpH"], r["TimeTempOffPumpC"])
b(r["MinTempBackWater"], r["PresetTempBWNight"], r["PresetTimeWarming"])
sb(r["TempDownNotch"])
w(r["TimeDownNotch"])
b(r["BotBorderForHeating"], r["BotBorderForCooling"])
b(*r["recuperation"])
sb(*r["TempStTempBW"])
sb(*r["TempStTempH"])
sb(*r["TempBWDeltaT"])
b(*r["drives"])
b(r["DCFlags"])
b(*r["overload"])
for address, kind, baud in r["slaves"]:
    b(address, kind, baud)
b(r["DefaultSpeedInVent"], r["DefaultSpeedOutVent"], r["MaxQuantityHeat"])
b(0, 0, 0)
f(r["KoefOutVent"])
f(*r["KoefCounters"])
for pid in r["spv"] + r["pid"]:
    f(*pid[:4])
    out.extend(struct.pack("<I", pid[4]))
for condition in r["conditions"]:
    b(*condition[:12])
    f(condition[12])
b(*r["calendars"])

assert len(out) == 1153, len(out)
sys.stdout.buffer.write(bytes(out))
