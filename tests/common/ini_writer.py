#!/usr/bin/env python3
"""Writes a settings file with configparser (keys lower-cased, blanks around '=').

  ini_writer.py ENCODING < {"section": {"key": "value"}, ...}
"""
import configparser
import io
import json
import sys

layout = json.loads(sys.stdin.buffer.read().decode("utf-8"))
parser = configparser.ConfigParser(interpolation=None)
for section, keys in layout.items():
    parser[section] = {k: str(v) for k, v in keys.items()}
out = io.StringIO()
parser.write(out)
sys.stdout.buffer.write(out.getvalue().encode(sys.argv[1]))
