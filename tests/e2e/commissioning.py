#!/usr/bin/env python3
"""The README's commissioning script, run as it stands against the simulator.

The block of README.md that starts with "# commissioning" is run by sh with
kelvo-cli on PATH, $PORT the simulator's pseudo-terminal and, in its folder, a
project whose controller is named as the script names it. It must end with
exit status 0 and a pass of the three variables as JSON, and the controller
must hold the two fields the script set.

  commissioning.py --cli KELVO_CLI --readme README.md
"""
import argparse
import json
import os
import re
import subprocess
import sys
import tempfile


def script_of(readme):
    text = open(readme, encoding="utf-8").read()
    m = re.search(r"```sh\n(#!/bin/sh\n# commissioning.*?)```", text, re.S)
    if not m:
        sys.exit("README.md has no block starting with \"# commissioning\"")
    return m.group(1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--readme", required=True)
    a = ap.parse_args()
    script = script_of(a.readme)
    device = re.search(r'--device (\S+)"', script).group(1)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        sim = subprocess.Popen([a.cli, "simulate", "--json"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            port = json.loads(sim.stdout.readline().decode("utf-8"))["path"]
            prj = os.path.join(work, "site.prj")
            subprocess.run([a.cli, "project", "new", prj, "--device", "Zelvar"], check=True, stdout=subprocess.DEVNULL)
            text = open(prj, encoding="cp1251").read()
            text = re.sub(r'"NamePrib": "[^"]*"', '"NamePrib": "%s"' % device, text)
            open(prj, "w", encoding="cp1251").write(text)

            env = dict(os.environ, PORT=port, PATH=os.path.dirname(os.path.abspath(a.cli)) + os.pathsep + os.environ["PATH"])
            r = subprocess.run(["sh", "-c", script], cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=600)
            out = r.stdout.decode("utf-8")
            if r.returncode != 0:
                failures.append("the script ended with %d:\n%s\n%s" % (r.returncode, out[-800:], r.stderr.decode("utf-8")[-800:]))
            else:
                last = json.loads(out.splitlines()[-1])
                names = [row["name"] for row in last["rows"]]
                wanted = ["Уставка_Тканальная", "Гистерезис_СПВ", "Уставка_Тводы_ГВС"]
                if not last["reached"] or [n.split("_Адр")[0] for n in names] != wanted:
                    failures.append("the watch printed %s" % last)
                if any(not isinstance(row["value"], (int, float)) for row in last["rows"]):
                    failures.append("a value that is not a number: %s" % last)
                # What the controller holds now, read back on its own.
                check = os.path.join(work, "check.bin")
                subprocess.run([a.cli, "read-config", "--port", port, "--out", check], check=True, stdout=subprocess.DEVNULL)
                shown = subprocess.run([a.cli, "config", "show", check, "--page", "spv"], check=True,
                                       stdout=subprocess.PIPE).stdout.decode("utf-8")
                fields = dict(line.split("\t")[:2] for line in shown.splitlines())
                for key, value in (("PresetTempAir", "22,5"), ("Histeresis", "1,5")):
                    if fields.get(key) != value:
                        failures.append("the controller holds %s = %s, the script set %s" % (key, fields.get(key), value))
        finally:
            sim.terminate()
            sim.wait(timeout=30)
    for f in failures:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
