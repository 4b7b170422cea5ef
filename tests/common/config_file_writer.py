#!/usr/bin/env python3
"""An independent writer of the controller's configuration file (*.bin) and
of its configuration memory.

  config_file_writer.py < record.json         the 1153-byte file image on stdout
  config_file_writer.py memory < record.json  the memory 0..1193 as a full write
                                              leaves it, on stdout
  config_file_writer.py single HEX...         each 4-byte little-endian single as the
                                              program must read it from the device

The record comes as JSON with named fields (see the test); the layouts below are
written from the file table and from the memory map, field by field, with struct.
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


class Out(bytearray):
    def b(self, *values):
        self.extend(struct.pack("<%dB" % len(values), *values))

    def sb(self, *values):
        self.extend(struct.pack("<%db" % len(values), *values))

    def w(self, *values):
        self.extend(struct.pack("<%dH" % len(values), *values))

    def f(self, *values):
        self.extend(struct.pack("<%df" % len(values), *values))

    def at(self, address):
        """The next field starts at this memory address."""
        assert len(self) == address, (len(self), address)


def file_image(r):
    out = Out()
    out.b(r["MB_Address"], r["MB_Params"])
    for s in r["sensors"]:
        out.b(s["kind"], s["clb"], *s["kept"])
        out.f(s["rbegin"], s["rline"])
        out.b(*s["fvalue"])
    for key in ("ain", "aout", "din", "dout"):
        for address, number in r[key]:
            out.b(address, number)
    out.b(*r["summer"])
    out.b(*r["winter"])
    out.b(*r["day"])
    out.b(*r["night"])
    out.b(r["DelayOnVent1"], r["DelayOnVent2"], r["TimeHeatDoor"], r["DelayFlowCtrl"])
    out.sb(r["TminGlick"])
    out.b(r["KindSystems"])
    out.w(r["Options"])
    out.b(r["QuantityAttemptLink"], r["TimeNoAsking"])
    out.f(*r["setpoints"])
    out.b(r["TempOffPumpH"], r["TempOffPumpC"])
    out.w(r["TimeTempOffPumpH"], r["TimeTempOffPumpC"])
    out.b(r["MinTempBackWater"], r["PresetTempBWNight"], r["PresetTimeWarming"])
    out.sb(r["TempDownNotch"])
    out.w(r["TimeDownNotch"])
    out.b(r["BotBorderForHeating"], r["BotBorderForCooling"])
    out.b(*r["recuperation"])
    out.sb(*r["TempStTempBW"])
    out.sb(*r["TempStTempH"])
    out.sb(*r["TempBWDeltaT"])
    out.b(*r["drives"])
    out.b(r["DCFlags"])
    out.b(*r["overload"])
    for address, kind, baud in r["slaves"]:
        out.b(address, kind, baud)
    out.b(r["DefaultSpeedInVent"], r["DefaultSpeedOutVent"], r["MaxQuantityHeat"])
    out.b(0, 0, 0)
    out.f(r["KoefOutVent"])
    out.f(*r["KoefCounters"])
    for pid in r["spv"] + r["pid"]:
        out.f(*pid[:4])
        out.extend(struct.pack("<I", pid[4]))
    for condition in r["conditions"]:
        out.b(*condition[:12])
        out.f(condition[12])
    out.b(*r["calendars"])
    assert len(out) == 1153, len(out)
    return out


def memory_image(r):
    """The thirteen blocks of the memory map where a full write puts them:
    the Year bytes, the reserve at 472 and each PID entry's spare byte 0, the
    version 200 at 1192. What the write leaves alone (the Ardax address at 0,
    1..2, the calibration 6..65) is 0 here."""
    m = Out()
    m.b(0, 0, 0)
    m.at(3)
    m.b(r["MB_Params"], r["Ardax_Modbus"], r["MB_Address"])
    m.extend(bytes(60))
    m.at(66)
    for s in r["sensors"]:  # 14 bytes each; the fourth value's bytes go as they are
        m.b(s["kind"], s["clb"])
        m.f(s["rbegin"], s["rline"])
        m.b(*s["fvalue"])
    for address, key, count in ((150, "ain", 14), (178, "aout", 6), (190, "din", 32), (254, "dout", 32)):
        m.at(address)
        for entry, number in r[key][:count]:
            m.b(entry, number)
    m.at(318)
    for season in ("summer", "winter"):
        m.b(*r[season][:5])
        m.b(0)  # the device keeps no year here
    m.at(330)
    m.b(*r["day"])
    m.at(333)
    m.b(r["DelayOnVent1"])
    m.at(334)
    m.b(*r["night"])
    m.at(337)
    m.b(r["DelayOnVent2"])
    m.at(338)
    m.b(r["TimeHeatDoor"])
    m.at(339)
    m.b(r["DelayFlowCtrl"])
    m.at(340)
    m.sb(r["TminGlick"])
    m.at(341)
    m.b(r["KindSystems"])
    m.at(342)
    m.w(r["Options"])
    m.at(344)
    m.b(r["QuantityAttemptLink"])
    m.at(345)
    m.b(r["TimeNoAsking"])
    m.at(346)
    m.f(*r["setpoints"])  # PresetTempAir .. Histeresis, ten singles
    m.at(386)
    m.b(r["TempOffPumpH"])
    m.at(387)
    m.b(r["TempOffPumpC"])
    m.at(388)
    m.w(r["TimeTempOffPumpH"])
    m.at(390)
    m.w(r["TimeTempOffPumpC"])
    m.at(392)
    m.b(r["MinTempBackWater"])
    m.at(393)
    m.b(r["PresetTempBWNight"])
    m.at(394)
    m.b(r["PresetTimeWarming"])
    m.at(395)
    m.sb(r["TempDownNotch"])
    m.at(396)
    m.w(r["TimeDownNotch"])
    m.at(398)
    m.b(r["BotBorderForHeating"])
    m.at(399)
    m.b(r["BotBorderForCooling"])
    m.at(400)
    m.b(*r["recuperation"])  # winter dTmin, Umin, dTmax, Umax, then summer
    m.at(408)
    m.sb(*r["TempStTempBW"])
    m.at(416)
    m.sb(*r["TempStTempH"])
    m.at(424)
    m.sb(*r["TempBWDeltaT"])
    m.at(432)
    m.b(*r["drives"])  # DC1FullTime, DC1MinTime, DC1LuftTime, DC2FullTime, DC2MinTime, DC2LuftTime
    m.at(438)
    m.b(r["DCFlags"])
    m.at(439)
    m.b(*r["overload"])  # DAC1erProcent, DAC1erTime, DAC2erProcent, DAC2erTime
    m.at(443)
    m.b(r["SoundOn"])
    m.at(444)
    for address, kind, baud in r["slaves"]:
        m.b(address, kind, baud)
    m.at(468)
    m.b(r["DefaultSpeedInVent"])
    m.at(469)
    m.b(r["DefaultSpeedOutVent"])
    m.at(470)
    m.b(r["MaxQuantityHeat"])
    m.at(471)
    m.b(r["TimeWorkPump"])
    m.at(472)
    m.w(0)  # rezerv
    m.at(474)
    m.f(r["KoefOutVent"])
    m.at(478)
    m.f(*r["KoefCounters"])
    for address, key in ((494, "spv"), (548, "pid")):
        m.at(address)
        for pid in r[key]:  # 18 bytes: four singles, PeriodDif, a reserved 0
            m.f(*pid[:4])
            m.b(int(pid[4]) & 0xFF, 0)
    m.at(620)
    for condition in r["conditions"]:  # 16 bytes: twelve bytes, Notch
        m.b(*condition[:12])
        m.f(condition[12])
    m.at(1132)
    m.b(*r["calendars"])
    m.at(1192)
    m.w(200)
    assert len(m) == 1194, len(m)
    return m


if len(sys.argv) > 1 and sys.argv[1] == "single":
    for text in sys.argv[2:]:
        value = single_from_device(bytes.fromhex(text))
        # the value as the single it becomes, printed exactly
        print(text, struct.pack("<f", value).hex())
    sys.exit(0)

record = json.load(sys.stdin)
image = memory_image(record) if len(sys.argv) > 1 and sys.argv[1] == "memory" else file_image(record)
sys.stdout.buffer.write(bytes(image))
