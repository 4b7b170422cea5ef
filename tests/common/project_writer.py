#!/usr/bin/env python3
"""An independent writer of Kelvo project files, for the tests.

Python's json lays the document out; the file rules are applied here on their
own: every value a string, '/' escaped, CR LF line breaks and a final CR LF,
Windows-1251 text.

  project_writer.py new PROJECT_PATH [Zelvar|Dorvik|Ferrel ...]
      the file `kelvo-cli project new PROJECT_PATH --device ...` must write
  project_writer.py doc ENCODING < fields.json
      a project file from a plain description (see the tests)
"""
import json
import os
import sys

# name, code, Ardax address, Modbus address, baud rate, format, has an event log
TYPES = {
    "Zelvar": ("Zelvarv2.00", 32, 127, 100, "9600", "ARDAX 8N1", True),
    "Dorvik": ("Dorvik_v1.00", 62, 0, 16, "9600", "MODBUS RTU 8N1", False),
    "Ferrel": ("Ferrelv1.00", 64, 0, 127, "9600", "MODBUS RTU 8N1", False),
}
DEVICE_KEYS = ["Protocol", "NamePrib", "NamePribDef", "TypePrib", "RegimConfig", "RegimEvent",
               "RegimVisual", "TypePribStr", "AddressArdax", "MBAddress", "MBParams", "BaudRate",
               "ProtocolAndFormat", "NameConfig", "NameEvent", "NameVisual"]
HEAD_KEYS = ["ProjectName", "TypeProject", "TypeConnect", "Proto\u0441ol_Current",
             "Ardax_Address_Current", "MB_Address_Current", "BaudRateCurrent",
             "ProtocolAndFormatCurrent"]
LIMIT_KEYS = ["LimitPribMaster", "LimitPribSlave", "LimitPribSingle"]
NO_FILE = "Нет файла"


def device_array(devices):
    return [{str(i): {k: str(d[k]) for k in DEVICE_KEYS}} for i, d in enumerate(devices)]


def document(fields):
    data = {k: str(fields[k]) for k in HEAD_KEYS}
    for group in ("Master", "Slave", "Single"):
        data[group] = device_array(fields.get(group, []))
    for k in LIMIT_KEYS:
        data[k] = str(fields[k])
    return {"TypeFile": "Project", "Version": "1.00", "DataProject": data}


def dump(doc, encoding):
    text = json.dumps(doc, indent=2, ensure_ascii=False).replace("/", "\\/")
    return (text.replace("\n", "\r\n") + "\r\n").encode(encoding)


def new_project(path, type_names):
    folder = os.path.dirname(os.path.abspath(path))
    devices = []
    for i, t in enumerate(type_names):
        name, code, ardax, mb, baud, fmt, events = TYPES[t]
        dev_name = "Имя прибора %d" % i
        devices.append({
            "Protocol": 0, "NamePrib": dev_name, "NamePribDef": "Имя прибора ", "TypePrib": code,
            "RegimConfig": -1, "RegimEvent": -1 if events else 0, "RegimVisual": -1, "TypePribStr": name,
            "AddressArdax": ardax, "MBAddress": mb,
            # the type's baud (9600: index 1) and frame 8N1, float order bit 7
            "MBParams": 129, "BaudRate": baud, "ProtocolAndFormat": fmt,
            "NameConfig": os.path.join(folder, "Конф_" + dev_name + ".bin"),
            "NameEvent": NO_FILE,
            "NameVisual": os.path.join(folder, "Виз_" + dev_name + ".vsl"),
        })
    # The addresses come from the current device's configuration image: the
    # virtual device (type defaults) when there is no device, otherwise the
    # device added last, whose image has not been touched yet.
    ardax, mb = (0, 0) if devices else (127, 100)
    fields = {
        "ProjectName": os.path.basename(path), "TypeProject": 0, "TypeConnect": 0,
        "Proto\u0441ol_Current": 0, "Ardax_Address_Current": ardax, "MB_Address_Current": mb,
        "BaudRateCurrent": "9600", "ProtocolAndFormatCurrent": "ARDAX 8N1",
        "Single": devices, "LimitPribMaster": 0, "LimitPribSlave": 0, "LimitPribSingle": 1,
    }
    return document(fields)


def main():
    mode = sys.argv[1]
    if mode == "new":
        sys.stdout.buffer.write(dump(new_project(sys.argv[2], sys.argv[3:]), "cp1251"))
    elif mode == "doc":
        fields = json.loads(sys.stdin.buffer.read().decode("utf-8"))
        sys.stdout.buffer.write(dump(document(fields), sys.argv[2]))
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
