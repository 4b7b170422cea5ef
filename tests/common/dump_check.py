#!/usr/bin/env python3
"""Checks a memory dump against the controller's memory, independently of the program.

  dump_check.py MEMORY.bin RECORD.json < dump.txt

MEMORY.bin is the memory 0..1193 as config_file_writer.py memory writes it,
RECORD.json the record it was written from (the Year bytes the device keeps
no value in come from there). The expected value lines are built here from
the memory map: each field's address, its name and its bytes decoded from
memory. Section titles and separator lines are not compared; every value
line is, in order. Prints the first differences; exit status 1 on any.
"""
import json
import re
import struct
import sys

memory = open(sys.argv[1], "rb").read()
record = json.load(open(sys.argv[2]))
INDENT = " " * 15


def single(a):
    return struct.unpack_from("<f", memory, a)[0]


def general(v):
    return ("%.15g" % v).replace(".", ",")


def fixed5(v):
    text = "%.4e" % v
    r = float(text)
    if abs(r) >= 1e5:
        mantissa, exponent = text.split("e")
        e = int(exponent)
        return mantissa.replace(".", ",") + "E" + ("-" if e < 0 else "+") + "%03d" % abs(e)
    return ("%.5f" % (0.0 if r == 0 else r)).replace(".", ",")


def value(a, formats):
    parts = []
    for f in formats:
        if f == "B":
            parts.append(str(memory[a])); a += 1
        elif f == "S":
            parts.append(str(struct.unpack_from("<b", memory, a)[0])); a += 1
        elif f == "H":
            parts.append("%02X" % memory[a]); a += 1
        elif f == "W":
            parts.append(str(struct.unpack_from("<H", memory, a)[0])); a += 2
        elif f == "G":
            parts.append(general(single(a))); a += 4
        elif f == "F":
            parts.append(fixed5(single(a))); a += 4
    return ":".join(parts)


expected = []


def field(a, name, formats="B"):
    expected.append("%d - %s = %s" % (a, name, value(a, formats)))


field(3, "MB_Params"); field(4, "Ardax_Modbus", "H"); field(5, "MB_Address")
for i, n in enumerate("Rmin50 Rmax50 Rmin100 Rmax100 Rmin1000 Rmax1000 KfDAC1 KfDAC2 KfRetDAC1 KfRetDAC2 "
                      "KoefU1 KoefI5 KoefU10 KoefI20 Rmax5000".split()):
    field(6 + 4 * i, n, "G")
for i in range(6):
    a = 66 + 14 * i
    s = "ArrSensors[%d]." % i
    field(a, s + "KindSensor"); field(a + 1, s + "TypeClb")
    field(a + 2, s + "Rbegin", "G"); field(a + 6, s + "Rline", "G")
    if memory[a] != 0:
        field(a + 10, s + "FValue", "G")
    else:
        field(a + 10, s + "Byte[0]"); field(a + 11, s + "Byte[1]")
for name, base, count in (("AdrNumAIn", 150, 14), ("AdrNumAOut", 178, 6), ("AdrNumDIn", 190, 32), ("AdrNumDut", 254, 32)):
    for i in range(count):
        field(base + 2 * i, "%s[%d]" % (name, i), "BB")
for stem, base, key in (("SummerBegin", 318, "summer"), ("WinterBegin", 324, "winter")):
    for k, part in enumerate(["Hour", "Minute", "Second", "Day", "Month"]):
        field(base + k, stem + "." + part)
    expected.append("%d - %s.Year = %d" % (base + 5, stem, record[key][5]))
for k, part in enumerate(["Hour", "Minute", "Second"]):
    field(330 + k, "DayBegin." + part)
field(333, "DelayOnVent1")
for k, part in enumerate(["Hour", "Minute", "Second"]):
    field(334 + k, "NightBegin." + part)
field(337, "DelayOnVent2"); field(338, "TimeHeatDoor"); field(339, "DelayFlowCtrl"); field(340, "TminGlick", "S")
field(341, "KindSystems"); field(342, "Options", "W"); field(344, "QuantityAttemptLink"); field(345, "TimeNoAsking")
for i, n in enumerate("PresetTempAir PresetTempWarming PresetTempWaterHWP PresetAnyParam DeltaTNightDay DeltaTWeekend "
                      "CorrTHeat SPVCascadeKoef SHCascadeKoef Histeresis".split()):
    field(346 + 4 * i, n, "F")
field(386, "TempOffPumpH"); field(387, "TempOffPumpC"); field(388, "TimeTempOffPumpH", "W"); field(390, "TimeTempOffPumpC", "W")
field(392, "MinTempBackWater"); field(393, "PresetTempBWNight"); field(394, "PresetTimeWarming")
field(395, "TempDownNotch", "S"); field(396, "TimeDownNotch", "W"); field(398, "BotBorderForHeating"); field(399, "BotBorderForCooling")
for i, season in enumerate(["Winter", "Summer"]):
    a = 400 + 4 * i
    field(a, "Recup%sDeltaTmin" % season, "S"); field(a + 1, "Recup%sUmin" % season)
    field(a + 2, "Recup%sDeltaTmax" % season, "S"); field(a + 3, "Recup%sUmax" % season)
for name, base in (("TempStTempBW", 408), ("TempStTempH", 416), ("TempBWDeltaT", 424)):
    for i in range(4):
        field(base + 2 * i, "%s[%d]" % (name, i), "SS")
for i, n in enumerate("DC1FullTime DC1MinTime DC1LuftTime DC2FullTime DC2MinTime DC2LuftTime DCFlags DAC1erProcent DAC1erTime "
                      "DAC2erProcent DAC2erTime SoundOn".split()):
    field(432 + i, n)
for i in range(8):
    field(444 + 3 * i, "Slaves[%d]" % i, "BBB")
field(468, "DefaultSpeedInVent"); field(469, "DefaultSpeedOutVent"); field(470, "MaxQuantityHeat")
field(474, "KoefOutVent", "F")
for i in range(4):
    field(478 + 4 * i, "KoefCounters[%d]" % i, "F")
for name, base, count in (("SPVPIDKoef", 494, 3), ("PIDKoef", 548, 4)):
    for i in range(count):
        field(base + 18 * i, "%s[%d]" % (name, i), "FFFFBB")
for i in range(32):
    a = 620 + 16 * i
    expected.append("%d - Conditions[%d] = " % (a, i))
    for k, n in enumerate("Kind AdrInput1 NumInput1 AdrInput2 NumInput2 AdrOutput NumOutput IfValueOutput ElseValueOutput "
                          "Flags Priority Memo".split()):
        expected.append(INDENT + n + ":" + value(a + k, "B"))
    expected.append(INDENT + "Notch:" + value(a + 12, "F"))
for j in range(1, 13):
    field(1132 + 5 * (j - 1), "Calendars[i,%d]" % j, "HHHHH")

value_line = re.compile(r"^\d+ - |^ {15}\S")
got = [line.rstrip("\r\n") for line in sys.stdin if value_line.match(line)]
bad = 0
for k in range(max(len(got), len(expected))):
    g = got[k] if k < len(got) else "<none>"
    e = expected[k] if k < len(expected) else "<none>"
    if g != e:
        bad += 1
        if bad <= 10:
            print("line %d: got %r, expected %r" % (k + 1, g, e))
print("%d value lines, %d differ" % (len(got), bad))
sys.exit(1 if bad else 0)
