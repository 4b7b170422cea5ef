#!/usr/bin/env python3
"""Every kelvo-cli command that reaches a device, on both kinds of line.

Two simulators of the same devices are started: one on a pseudo-terminal
(--port), one behind a simulated driver service (--driver). The same commands
run in the same order on each (the writes too, so the two simulators stay
alike), with --json; each must end with the same exit status and print the
same objects, apart from what moves with the clock. The files the transfers
write must be byte for byte the same.

  cli_lines.py --cli KELVO_CLI
"""
import argparse
import json
import os
import shlex
import socket
import subprocess
import sys
import tempfile

# The values that depend on when a command ran, not on the line it ran on.
MOVING = {"date", "time", "records", "seconds", "elapsedMs", "estimateMs", "remainingMs"}
# The files each line's commands write: named after the line.
NAMED = {"file"}

DORVIK = '--device Dorvik --address 16 --protocol "MODBUS RTU 8E1"'
FERREL = '--device Ferrel --address 127 --protocol "MODBUS RTU 8E1"'

# {name}: the line's own name ("port" or "driver"), for the files each writes.
COMMANDS = [
    "identify",
    "mem read --from 1192 --count 2",
    "mem write 0000 --from 1200",
    "clock",
    "delay",
    "address",
    "mbparams",
    "sound on",
    "read-config --out $DIR/{name}.bin",
    "write-config --in $DIR/{name}.bin --yes",
    "events read --out $DIR/{name}.blb --block 27",
    "read-config %s --out $DIR/{name}-table.bin" % DORVIK,
    "watch %s Год BaudRate DOut1" % DORVIK,
    "set %s DOut1 1" % DORVIK,
    "watch --device Zelvar Уставка_Тканальная Уставка_Тводы_ГВС",
    'modbus read-holding 60001 3 --address 16 --protocol "MODBUS RTU 8E1"',
    'line 1003EA610001E28D --read 7 --protocol "MODBUS RTU 8E1"',
    'search --formats "ARDAX 8N1,MODBUS RTU 8E1" --bauds 9600 --ardax-addresses 126-127 --modbus-addresses 15-16',
    "slave version --slave 2",
    "slave read --slave 2 --from 100 --count 8",
    "loop types --rilko 8",
    "calibrate %s --input CalibrAIn1 --connection 0 --confirm" % DORVIK,
    "capacity stop %s --confirm" % FERREL,
    "to-modbus",
    'to-ardax --address 100 --protocol "MODBUS RTU 8N1"',
    "reset",
]


def steady(v):
    """The object with what moves with the clock taken out."""
    if isinstance(v, dict):
        return {k: (type(x).__name__ if k in MOVING else os.path.basename(x).replace("driver", "port") if k in NAMED else steady(x))
                for k, x in v.items()}
    if isinstance(v, list):
        return [steady(x) for x in v]
    return v


def free_port():
    """A port for the driver's answers that no other test's client holds."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def serve(cli, extra):
    p = subprocess.Popen([cli, "simulate", "--json"] + extra, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    first = json.loads(p.stdout.readline().decode("utf-8"))
    return p, first


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cli", required=True)
    a = ap.parse_args()
    failures = []
    servers = []
    with tempfile.TemporaryDirectory() as scratch:
        try:
            pty, first = serve(a.cli, [])
            servers.append(pty)
            drv, second = serve(a.cli, ["--driver", "0"])
            servers.append(drv)
            lines = {"port": ["--port", first["path"]], "driver": ["--driver", second["driver"], "--self-port", str(free_port())]}
            for command in COMMANDS:
                got = {}
                for name, line in lines.items():
                    words = shlex.split(command.replace("$DIR", scratch).replace("{name}", name))
                    r = subprocess.run([a.cli] + words + line + ["--json"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                       timeout=300)
                    try:
                        printed = [steady(json.loads(l)) for l in r.stdout.decode("utf-8").splitlines()]
                    except ValueError:
                        printed = r.stdout.decode("utf-8", "replace")
                    got[name] = (r.returncode, printed, r.stderr.decode("utf-8", "replace")[-300:])
                (rc1, out1, err1), (rc2, out2, err2) = got["port"], got["driver"]
                if rc1 != rc2:
                    failures.append("%s: exit %d on the port, %d over the driver\n  port: %s\n  driver: %s" % (
                        command, rc1, rc2, err1, err2))
                elif out1 != out2:
                    at = next((i for i, (x, y) in enumerate(zip(out1, out2)) if x != y), min(len(out1), len(out2)))
                    failures.append("%s: %d objects on the port, %d over the driver; object %d differs:\n  %s\n  %s" % (
                        command, len(out1), len(out2), at + 1, json.dumps(out1[at:at + 1], ensure_ascii=False)[:600],
                        json.dumps(out2[at:at + 1], ensure_ascii=False)[:600]))
                else:
                    print("same on both lines (exit %d): %s" % (rc1, command))
            for f in ("port.bin", "port-table.bin", "port.blb"):
                one, two = os.path.join(scratch, f), os.path.join(scratch, f.replace("port", "driver"))
                if not (os.path.exists(one) and os.path.exists(two)):
                    failures.append("%s or its driver twin was not written" % f)
                elif open(one, "rb").read() != open(two, "rb").read():
                    failures.append("%s differs from what the driver's line wrote" % f)
        finally:
            for p in servers:
                p.terminate()
                p.wait(timeout=30)
    for f in failures:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
