#!/usr/bin/env python3
"""An independent writer of Kelvo's table work files: the configuration-table
file of a Dorvik or Ferrel and the visualisation file (*.vsl).

  table_file_writer.py < description.json     the file's bytes on stdout

The description names what the file holds, not how it is laid out:
  {"kind": "Configuration" | "Visualisation",
   "type": "Dorvik_v1.00",
   "tables": [{"key": "TableVar", "active": 0,
               "pages": [{"caption": "Переменные0", "rows": [["a", "b", "c"], ...]}]}, ...],
   "graphs": [{"PosSlice": "...", "TemplFileWithData": "...", "FileWithArch": "",
               "RegimGraph": "0", "RegimSlice": "False", "AutoScale": "False"}]}
The layout is written here from the file's rules: the keys in their order,
"<key>AP" before each table, a page as {caption: [{"Row<i>": [cells]}]}, the
graph settings as [{"Image<k>": [{"PosSlice": ...}, ...]}]; every value a
string, "/" escaped, two blanks of indent, CR LF line breaks and a final CR LF,
Windows-1251 text.
"""
import json
import sys

GRAPH_KEYS = ["PosSlice", "TemplFileWithData", "FileWithArch", "RegimGraph", "RegimSlice", "AutoScale"]


def table(pages):
    return [{p["caption"]: [{"Row%d" % i: [str(c) for c in row]} for i, row in enumerate(p["rows"])]}
            for p in pages]


def document(d):
    doc = {"TypeFile": d["kind"], "Version": "1.00", "SpaceVarName": d["type"]}
    for t in d["tables"]:
        doc[t["key"] + "AP"] = str(t["active"])
        doc[t["key"]] = table(t["pages"])
    if d["kind"] == "Visualisation" and "graphs" in d:
        doc["ImageAndParams"] = [{"Image%d" % k: [{key: g[key]} for key in GRAPH_KEYS]}
                                 for k, g in enumerate(d["graphs"])]
    return doc


def main():
    d = json.loads(sys.stdin.buffer.read().decode("utf-8"))
    text = json.dumps(document(d), indent=2, ensure_ascii=False).replace("/", "\\/")
    sys.stdout.buffer.write((text.replace("\n", "\r\n") + "\r\n").encode("cp1251"))


if __name__ == "__main__":
    main()
