#!/usr/bin/env python3
"""The controller's configuration record as named values, for config_file_writer.py.

  config_record.py [KEY=VALUE...] | config_file_writer.py > file.bin

Starts from the defaults of the configuration memory map and sets the given
fields, named as the memory dump names them (indexes from 0):

  ArrSensors[1].KindSensor=0   ArrSensors[1].Rbegin=100.0   ArrSensors[1].Byte[0]=3
  ArrSensors[3].FValue=50.0    AdrNumAIn[2]=0:5             SummerBegin.Day=31
  PresetTempAir=21.5           Options=32776                TempStTempBW[1]=-25:30
  SPVPIDKoef[0].PropK=2.5      PIDKoef[3].PeriodDif=4       Slaves[0]=5:32:1
  RecupWinterUmin=25           KoefCounters[2]=0.5          DCFlags=3
  Conditions[4].Kind=8         Conditions[4].Notch=21.5     Calendars[0]=5:0:0:0:128

Singles are given as decimal numbers, integers in decimal; the JSON output
uses the field layout that config_file_writer.py expects.
"""
import calendar
import datetime
import json
import re
import struct
import sys

SETPOINTS = ["PresetTempAir", "PresetTempWarming", "PresetTempWaterHWP", "PresetAnyParam", "DeltaTNightDay",
             "DeltaTWeekend", "CorrTHeat", "SPVCascadeKoef", "SHCascadeKoef", "Histeresis"]
RECUPERATION = ["RecupWinterDeltaTmin", "RecupWinterUmin", "RecupWinterDeltaTmax", "RecupWinterUmax",
                "RecupSummerDeltaTmin", "RecupSummerUmin", "RecupSummerDeltaTmax", "RecupSummerUmax"]
DRIVES = ["DC1FullTime", "DC1MinTime", "DC1LuftTime", "DC2FullTime", "DC2MinTime", "DC2LuftTime"]
OVERLOAD = ["DAC1erProcent", "DAC1erTime", "DAC2erProcent", "DAC2erTime"]
DATE_PARTS = ["Hour", "Minute", "Second", "Day", "Month", "Year"]
CONDITION_BYTES = ["Kind", "AdrInput1", "NumInput1", "AdrInput2", "NumInput2", "AdrOutput", "NumOutput",
                   "IfValueOutput", "ElseValueOutput", "Flags", "Priority", "Memo"]
PID_PARTS = ["PropK", "IntK", "DifK", "StartIntError"]
TABLES = {"AdrNumAIn": "ain", "AdrNumAOut": "aout", "AdrNumDIn": "din", "AdrNumDut": "dout"}


def default_calendar():
    out = []
    for month in range(1, 13):
        mask = 0
        for day in range(1, calendar.monthrange(2000, month)[1] + 1):
            if datetime.date(2000, month, day).weekday() >= 5:
                mask |= 1 << (day - 1)
        out += [month] + list(struct.pack("<I", mask))
    return out


# The memory map's defaults.
r = {
    "MB_Address": 0, "MB_Params": 128,
    "sensors": [{"kind": 255, "clb": 0, "kept": [0, 0], "rbegin": 0.0, "rline": 0.0, "fvalue": [0, 0, 0, 0]}
                for _ in range(6)],
    "ain": [[255, 0]] * 14, "aout": [[255, 0]] * 6, "din": [[255, 0]] * 32, "dout": [[255, 0]] * 32,
    "summer": [7, 0, 0, 3, 5, 15], "winter": [7, 0, 0, 1, 9, 15], "day": [7, 0, 0], "night": [19, 0, 0],
    "DelayOnVent1": 3, "DelayOnVent2": 3, "TimeHeatDoor": 15, "DelayFlowCtrl": 3, "TminGlick": 24,
    "KindSystems": 0, "Options": 0, "QuantityAttemptLink": 3, "TimeNoAsking": 30,
    "setpoints": [24.0, 24.0, 40.0, 0.0, -2.0, -2.0, 0.0, 1.0, 1.0, 2.0],
    "TempOffPumpH": 33, "TempOffPumpC": 18, "TimeTempOffPumpH": 60, "TimeTempOffPumpC": 60,
    "MinTempBackWater": 5, "PresetTempBWNight": 30, "PresetTimeWarming": 35, "TempDownNotch": 20,
    "TimeDownNotch": 33, "BotBorderForHeating": 3, "BotBorderForCooling": 3,
    "recuperation": [2, 20, 20, 100, 2, 20, 20, 100],
    "TempStTempBW": [-100, 32, -25, 30, -14, 28, 8, 26],
    "TempStTempH": [-100, 90, -30, 70, -10, 50, 10, 30],
    "TempBWDeltaT": [30, 10, 40, 11, 50, 12, 60, 13],
    "drives": [30, 10, 10, 30, 10, 10], "DCFlags": 0, "overload": [50, 30, 50, 30],
    "slaves": [[0, 255, 1]] * 8,
    "DefaultSpeedInVent": 50, "DefaultSpeedOutVent": 50, "MaxQuantityHeat": 3,
    "KoefOutVent": 1.0, "KoefCounters": [1.0] * 4,
    "spv": [[0.0, 0.0, 0.0, 0.0, 1] for _ in range(3)],
    "pid": [[0.0, 0.0, 0.0, 0.0, 1] for _ in range(4)],
    "conditions": [[255, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0.0] for _ in range(32)],
    "calendars": default_calendar(),
}


def pair(text):
    return [int(v) for v in text.split(":")]


def put(key, value):
    m = re.fullmatch(r"ArrSensors\[(\d)\]\.(\w+)(?:\[(\d)\])?", key)
    if m:
        s = r["sensors"][int(m.group(1))]
        field = m.group(2)
        if field == "KindSensor":
            s["kind"] = int(value)
        elif field == "TypeClb":
            s["clb"] = int(value)
        elif field in ("Rbegin", "Rline"):
            s[field.lower()] = float(value)
        elif field == "FValue":
            s["fvalue"] = list(struct.pack("<f", float(value)))
        elif field == "Byte":
            s["fvalue"][int(m.group(3))] = int(value)
        else:
            raise KeyError(key)
        return
    m = re.fullmatch(r"(AdrNum\w+)\[(\d+)\]", key)
    if m:
        table = list(r[TABLES[m.group(1)]])
        table[int(m.group(2))] = pair(value)
        r[TABLES[m.group(1)]] = table
        return
    m = re.fullmatch(r"(SummerBegin|WinterBegin|DayBegin|NightBegin)\.(\w+)", key)
    if m:
        name = {"SummerBegin": "summer", "WinterBegin": "winter", "DayBegin": "day", "NightBegin": "night"}[m.group(1)]
        r[name][DATE_PARTS.index(m.group(2))] = int(value)
        return
    m = re.fullmatch(r"(TempStTempBW|TempStTempH|TempBWDeltaT)\[(\d)\]", key)
    if m:
        x, y = pair(value)
        i = int(m.group(2))
        r[m.group(1)][2 * i:2 * i + 2] = [x, y]
        return
    m = re.fullmatch(r"(SPVPIDKoef|PIDKoef)\[(\d)\]\.(\w+)", key)
    if m:
        entry = r["spv" if m.group(1) == "SPVPIDKoef" else "pid"][int(m.group(2))]
        if m.group(3) == "PeriodDif":
            entry[4] = (entry[4] & ~0xFF) | int(value)
        else:
            entry[PID_PARTS.index(m.group(3))] = float(value)
        return
    m = re.fullmatch(r"Conditions\[(\d+)\]\.(\w+)", key)
    if m:
        entry = r["conditions"][int(m.group(1))]
        if m.group(2) == "Notch":
            entry[12] = float(value)
        elif m.group(2) == "NotchWords":  # the two set-points of kinds 15 and 16, in tenths
            first, second = pair(value)
            entry[12] = struct.unpack("<f", struct.pack("<HH", first, second))[0]
        else:
            entry[CONDITION_BYTES.index(m.group(2))] = int(value)
        return
    m = re.fullmatch(r"Calendars\[(\d+)\]", key)
    if m:
        column = int(m.group(1))
        r["calendars"][5 * column:5 * column + 5] = pair(value)
        return
    m = re.fullmatch(r"KoefCounters\[(\d)\]", key)
    if m:
        r["KoefCounters"][int(m.group(1))] = float(value)
        return
    m = re.fullmatch(r"Slaves\[(\d)\]", key)
    if m:
        slaves = list(r["slaves"])
        slaves[int(m.group(1))] = pair(value)
        r["slaves"] = slaves
        return
    if key in SETPOINTS:
        r["setpoints"][SETPOINTS.index(key)] = float(value)
    elif key in RECUPERATION:
        r["recuperation"][RECUPERATION.index(key)] = int(value)
    elif key in DRIVES:
        r["drives"][DRIVES.index(key)] = int(value)
    elif key in OVERLOAD:
        r["overload"][OVERLOAD.index(key)] = int(value)
    elif key == "KoefOutVent":
        r[key] = float(value)
    elif key in r and isinstance(r[key], int):
        r[key] = int(value)
    else:
        raise KeyError(key)


for arg in sys.argv[1:]:
    k, v = arg.split("=", 1)
    put(k, v)
json.dump(r, sys.stdout)
