#!/usr/bin/env python3
"""Small byte makers for the tests.

  bytes_tool.py form H L T W SIDE TREE BOTTOM STATE   Form.ini image (struct '<7iB')
  bytes_tool.py cp1251-table                           the 256 bytes decoded, as UTF-16LE,
                                                       0x98 (unassigned) as U+0098
  bytes_tool.py encode ENCODING < utf8-text            text re-encoded
  bytes_tool.py json ENCODING < utf8-json              the document in the layout of our
                                                       files (indent 2, '/' escaped, CR LF)
"""
import json
import struct
import sys

mode = sys.argv[1]
if mode == "form":
    v = [int(x) for x in sys.argv[2:10]]
    sys.stdout.buffer.write(struct.pack("<7iB", *v))
elif mode == "cp1251-table":
    chars = []
    for b in range(256):
        try:
            chars.append(bytes([b]).decode("cp1251"))
        except UnicodeDecodeError:
            chars.append(chr(b))
    sys.stdout.buffer.write("".join(chars).encode("utf-16-le"))
elif mode == "encode":
    sys.stdout.buffer.write(sys.stdin.buffer.read().decode("utf-8").encode(sys.argv[2]))
elif mode == "json":
    doc = json.loads(sys.stdin.buffer.read().decode("utf-8"))
    text = json.dumps(doc, indent=2, ensure_ascii=False).replace("/", "\\/")
    sys.stdout.buffer.write((text.replace("\n", "\r\n") + "\r\n").encode(sys.argv[2]))
else:
    sys.exit("unknown mode " + mode)
