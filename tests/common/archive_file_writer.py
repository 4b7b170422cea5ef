#!/usr/bin/env python3
"""An independent writer of Kelvo's graph archive files (*.arc).

  archive_file_writer.py bytes < description.json       the file's bytes on stdout
  archive_file_writer.py name TEMPLATE < description.json  the file's name for its samples

The description says what the file holds:
  {"names": ["Т1:VD0.346", ...],        the tracks as the file names them
   "keys": ["Т1", ...],                 the tracks as the graph holds them (the data keys)
   "colours": ["255", ...],
   "times": [[2025, 3, 30, 2, 59, 59], ...],   one per sample: year, month, day, h, m, s
   "values": [[21.5, ...], ...]}               per track, one per sample
The layout is written here from the file's rules: "TypeFile", "Version",
"NumberTracks", "NumberPoint", then "Tracks" as four one-pair objects; every
value a string; samples as single-precision values printed with up to 15
significant digits and a decimal comma; times "dd.mm.yyyy hh:nn:ss" without the
time at midnight; "/" escaped, two blanks of indent, CR LF, Windows-1251.
"""
import json
import os
import struct
import sys


def single(v):
    return struct.unpack("<f", struct.pack("<f", v))[0]


def number(v):
    return ("%.15g" % single(v)).replace(".", ",")


def date_time(t):
    y, mo, d, h, mi, s = t
    text = "%02d.%02d.%04d" % (d, mo, y)
    if (h, mi, s) != (0, 0, 0):
        text += " %02d:%02d:%02d" % (h, mi, s)
    return text


def name_time(t):
    y, mo, d, h, mi, s = t
    return "%02d_%02d_%02d %02d_%02d_%02d" % (d, mo, y % 100, h, mi, s)


def document(d):
    n = len(d["times"])
    return {
        "TypeFile": "Archive",
        "Version": "1.00",
        "NumberTracks": str(len(d["names"])),
        "NumberPoint": str(n),
        "Tracks": [
            {"NameTracks": list(d["names"])},
            {"ColorTracks": list(d["colours"])},
            {"Data": [{key: [number(v) for v in values]} for key, values in zip(d["keys"], d["values"])]},
            {"DataTime": [date_time(t) for t in d["times"]]},
        ],
    }


def main():
    d = json.loads(sys.stdin.buffer.read().decode("utf-8"))
    if sys.argv[1] == "name":
        directory, file = os.path.split(sys.argv[2])
        base, ext = os.path.splitext(file)
        name = "%s_с_%s_до_%s%s" % (base, name_time(d["times"][0]), name_time(d["times"][-1]), ext)
        sys.stdout.buffer.write(os.path.join(directory, name).encode("utf-8"))
        return
    text = json.dumps(document(d), indent=2, ensure_ascii=False).replace("/", "\\/")
    sys.stdout.buffer.write((text.replace("\n", "\r\n") + "\r\n").encode("cp1251"))


if __name__ == "__main__":
    main()
