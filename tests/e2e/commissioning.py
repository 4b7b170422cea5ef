#!/usr/bin/env python3
"""The README's project and commissioning scripts, run as they stand against the simulator.

The blocks of README.md that start with "# project" and "# commissioning" are
run by sh, one after the other in one folder, with kelvo-cli on PATH and $PORT
the simulator's pseudo-terminal. The first must make the project the second
names its controller in; the second must end with exit status 0 once its
recording is stopped by SIGINT, having printed a pass of the three variables as
JSON, recorded them as CSV and as graph archive files that `archive show`
reads, and the controller must hold the two fields the script set.

  commissioning.py --cli KELVO_CLI --readme README.md
"""
import argparse
import glob
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import time

ISO = re.compile(r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$")
NUMBER = re.compile(r"^-?\d+(\.\d+)?$")


def script_of(readme, head):
    text = open(readme, encoding="utf-8").read()
    m = re.search(r"```sh\n(#!/bin/sh\n# %s.*?)```" % head, text, re.S)
    if not m:
        sys.exit("README.md has no block starting with \"# %s\"" % head)
    return m.group(1)


def recorder_of(shell):
    """The recording watch: the shell itself (it may exec its last command) or a child of it."""
    for pid in [shell.pid] + [int(p) for p in os.listdir("/proc") if p.isdigit()]:
        try:
            stat = open("/proc/%d/stat" % pid).read()
            cmdline = open("/proc/%d/cmdline" % pid, "rb").read().split(b"\0")
        except OSError:
            continue
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        if (pid == shell.pid or parent == shell.pid) and b"watch" in cmdline and b"--csv" in cmdline:
            return pid
    return None


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    ap.add_argument("--readme", required=True)
    a = ap.parse_args()
    project, commissioning = script_of(a.readme, "project"), script_of(a.readme, "commissioning")
    device = re.search(r'--device (\S+)"', commissioning).group(1)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        sim = subprocess.Popen([a.cli, "simulate", "--json"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            port = json.loads(sim.stdout.readline().decode("utf-8"))["path"]
            env = dict(os.environ, PORT=port, PATH=os.path.dirname(os.path.abspath(a.cli)) + os.pathsep + os.environ["PATH"])
            r = subprocess.run(["sh", "-c", project], cwd=work, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
            if r.returncode != 0:
                failures.append("the project script ended with %d:\n%s" % (r.returncode, r.stderr.decode("utf-8")[-800:]))
            shown = json.loads(subprocess.run([a.cli, "project", "show", os.path.join(work, "site.prj"), "--json"],
                                              stdout=subprocess.PIPE).stdout or b"{}")
            devices = [(d["name"], d["type"], d["ardaxAddress"], d["mbAddress"]) for d in shown.get("devices", [])]
            if devices != [(device, "Zelvarv2.00", 127, 100), ("Щит", "Dorvik_v1.00", 0, 16)]:
                failures.append("the project script made %s" % devices)

            shell = subprocess.Popen(["sh", "-c", commissioning], cwd=work, env=env, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
            csv = os.path.join(work, "night.csv")
            deadline = time.monotonic() + 600
            while time.monotonic() < deadline and shell.poll() is None:
                if os.path.exists(csv) and len(open(csv, encoding="utf-8").read().splitlines()) >= 2:
                    break
                time.sleep(0.2)
            recorder = recorder_of(shell)
            if recorder is None:
                failures.append("no recording started")
            else:
                os.kill(recorder, signal.SIGINT)
            out, err = shell.communicate(timeout=60)
            out = out.decode("utf-8")
            if shell.returncode != 0:
                failures.append("the script ended with %d:\n%s\n%s" % (shell.returncode, out[-800:], err.decode("utf-8")[-800:]))
            else:
                last = json.loads(out.splitlines()[-1])
                names = [row["name"] for row in last["rows"]]
                wanted = ["Уставка_Тканальная", "Гистерезис_СПВ", "Уставка_Тводы_ГВС"]
                if not last["reached"] or names != wanted:
                    failures.append("the watch printed %s" % last)
                if any(not isinstance(row["value"], (int, float)) for row in last["rows"]):
                    failures.append("a value that is not a number: %s" % last)
                rows = [line.split(",") for line in open(csv, encoding="utf-8").read().splitlines()]
                if rows[0] != ["time"] + wanted:
                    failures.append("the recording's header is %s" % rows[0])
                for row in rows[1:]:
                    if len(row) != 4 or not ISO.match(row[0]) or not all(NUMBER.match(v) for v in row[1:]):
                        failures.append("a recorded row %s" % row)
                archives = glob.glob(os.path.join(work, "night", "site_с_*_до_*.arc"))
                show = subprocess.run([a.cli, "archive", "show", "--json"] + archives, stdout=subprocess.PIPE)
                files = json.loads(show.stdout or b"{}").get("files", []) if archives else []
                if len(files) != 1 or len(files[0]["tracks"]) != 3 or files[0]["samples"] < 1:
                    failures.append("the archive files %s read as %s" % (archives, files))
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
