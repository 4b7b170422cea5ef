#!/usr/bin/env python3
"""kelvo-cli --json against its document.

Runs every example of docs/cli-json.md, in the document's order, against
`kelvo-cli simulate` (a pseudo-terminal, $PTY) and `kelvo-cli simulate
--driver 0` ($DRIVER), with the files the earlier examples write in a scratch
folder ($DIR). Each line the program prints must parse as JSON and have the
shape of a line the document shows (every key the document shows, with the
same JSON type, down through objects and arrays), and each line the document
shows must be printed; the exit status is the one the example gives. Then the
document must have a section for every command of `kelvo-cli --help`, the
values `watch --json` reads must be those `watch` prints, and a streaming
command's objects must reach a pipe as they come, not at its end.

  cli_json.py --cli KELVO_CLI --doc docs/cli-json.md --writer archive_file_writer.py
"""
import argparse
import json
import os
import re
import shlex
import socket
import subprocess
import sys
import tempfile
import time

FAILURES = []


def fail(what):
    FAILURES.append(what)
    print("FAIL: " + what, file=sys.stderr)


def json_type(v):
    if v is None:
        return "null"
    if isinstance(v, bool):  # before int: a bool is an int to Python
        return "boolean"
    if isinstance(v, (int, float)):
        return "number"
    if isinstance(v, str):
        return "string"
    if isinstance(v, list):
        return "array"
    return "object"


def shape_error(doc, out, path="$"):
    """Why `out` does not have the shape `doc` shows; None when it has."""
    if json_type(doc) != json_type(out):
        return "%s: %s in the document, %s printed" % (path, json_type(doc), json_type(out))
    if isinstance(doc, dict):
        for key, value in doc.items():
            if key not in out:
                return "%s: no member \"%s\"" % (path, key)
            why = shape_error(value, out[key], path + "." + key)
            if why:
                return why
    if isinstance(doc, list):
        if not doc and out:
            return "%s: the document shows an empty array" % path
        for i, item in enumerate(out):
            if doc and all(shape_error(d, item) for d in doc):
                return "%s[%d]: none of the document's elements has its shape: %s" % (
                    path, i, shape_error(doc[0], item, "%s[%d]" % (path, i)))
        for d in doc:
            if out and all(shape_error(d, item) for item in out):
                return "%s: no element printed has the shape of %s" % (path, json.dumps(d, ensure_ascii=False)[:120])
    return None


def parse_document(path):
    """The examples in order: (section, command line, [objects], exit status)."""
    examples, section = [], None
    lines = open(path, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("## "):
            section = line[3:].strip().strip("`")
        if line.strip() == "```console":
            i += 1
            current = None
            while i < len(lines) and lines[i].strip() != "```":
                text = lines[i]
                if text.startswith("$ "):
                    current = {"section": section, "command": text[2:], "objects": [], "status": 0}
                    examples.append(current)
                elif text.startswith("[exit status "):
                    current["status"] = int(re.match(r"\[exit status (\d+)\]", text).group(1))
                elif text.strip():
                    try:
                        current["objects"].append(json.loads(text))
                    except ValueError as e:
                        fail("the document's example of %s does not parse: %s: %s" % (section, e, text[:80]))
                i += 1
        i += 1
    return examples


def compare(example, printed):
    name = example["command"]
    for n, obj in enumerate(printed):
        whys = [shape_error(d, obj) for d in example["objects"]]
        if all(whys):
            fail("%s: printed line %d has the shape of no line of the document: %s" % (name, n + 1, min(whys, key=len)))
    for d in example["objects"]:
        if all(shape_error(d, obj) for obj in printed):
            why = shape_error(d, printed[0]) if printed else "nothing printed"
            fail("%s: the document's line %s was not printed: %s" % (name, json.dumps(d, ensure_ascii=False)[:100], why))


def parse_lines(name, stdout):
    printed = []
    for n, line in enumerate(stdout.splitlines()):
        try:
            printed.append(json.loads(line))
        except ValueError as e:
            fail("%s: standard output line %d is not JSON (%s): %s" % (name, n + 1, e, line[:100]))
    return printed


class Runner:
    def __init__(self, cli, scratch):
        self.cli = cli
        self.vars = {"DIR": scratch}
        self.servers = []
        with socket.socket() as sock:
            sock.bind(("127.0.0.1", 0))
            self.answer_port = sock.getsockname()[1]

    def words(self, command):
        text = command
        for k, v in self.vars.items():
            text = text.replace("$" + k, v)
        words = shlex.split(text)
        assert words[0] == "kelvo-cli", command
        if "--driver" in words and words[1] != "simulate" and "--self-port" not in words:
            # The driver's answers come to a port of this run's own: other
            # tests' clients may hold the default one meanwhile.
            words += ["--self-port", str(self.answer_port)]
        return [self.cli] + words[1:]

    def run(self, args, timeout=180):
        return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout)

    def serve(self, example):
        """A simulator: its first line is the example's; it stays for the rest."""
        p = subprocess.Popen(self.words(example["command"]), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.servers.append(p)
        line = p.stdout.readline().decode("utf-8")
        printed = parse_lines(example["command"], line)
        compare(example, printed)
        if printed:
            if printed[0].get("path"):
                self.vars["PTY"] = printed[0]["path"]
            if printed[0].get("driver"):
                self.vars["DRIVER"] = printed[0]["driver"]

    def example(self, example):
        if example["command"].startswith("kelvo-cli simulate"):
            return self.serve(example)
        r = self.run(self.words(example["command"]))
        if r.returncode != example["status"]:
            fail("%s: exit status %d, the document says %d: %s" % (
                example["command"], r.returncode, example["status"], r.stderr.decode("utf-8", "replace")[-400:]))
        compare(example, parse_lines(example["command"], r.stdout.decode("utf-8")))

    def stop(self):
        for p in self.servers:
            p.terminate()
            p.wait(timeout=30)


def commands_of_help(cli):
    out = subprocess.run([cli, "--help"], stdout=subprocess.PIPE, check=True).stdout.decode("utf-8")
    block = out.split("commands:\n", 1)[1].split("\n\n", 1)[0]
    return [line.split()[0] for line in block.splitlines()]


def check_watch_equals_text(runner):
    """The values of `watch --json` are those `watch` prints, value for value."""
    cases = [  # values that stay put from one read to the next
        ["--device", "Dorvik", "--address", "16", "--protocol", "MODBUS RTU 8E1", "Год", "BaudRate", "DOut1", "DOut1_Active"],
        ["--device", "Zelvar", "Уставка_Тканальная"],
    ]
    for case in cases:
        base = [runner.cli, "watch", "--port", runner.vars["PTY"]] + case
        text = runner.run(base)
        as_json = runner.run(base + ["--json"])
        if text.returncode != 0 or as_json.returncode != 0:
            fail("watch %s: exit status %d and %d with --json" % (case, text.returncode, as_json.returncode))
            continue
        shown = [l.split("\t") for l in text.stdout.decode("utf-8").splitlines() if "\t" in l]
        rows = json.loads(as_json.stdout.decode("utf-8").splitlines()[0])["rows"]
        if [s[0] for s in shown] != [r["name"] for r in rows]:
            fail("watch %s: rows %s, with --json %s" % (case, [s[0] for s in shown], [r["name"] for r in rows]))
            continue
        for (name, value), row in zip(shown, rows):
            if row["text"] != value:
                fail("watch %s: %s printed %r, --json's text %r" % (case, name, value, row["text"]))
            if row["format"] == "bool":
                expected = value == "1"
            elif row["format"] == "string":
                expected = value
            else:
                expected = float(value.replace(",", "."))
            if row["value"] != expected or json_type(row["value"]) != json_type(expected):
                fail("watch %s: %s printed %r, --json's value %r" % (case, name, value, row["value"]))


def check_streaming(runner):
    """A pass reaches the pipe as it is read: the first comes long before the last."""
    p = subprocess.Popen([runner.cli, "watch", "--port", runner.vars["PTY"], "--device", "Dorvik", "--address", "16",
                          "--protocol", "MODBUS RTU 8E1", "Год", "--count", "3", "--interval", "2000", "--json"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    first = p.stdout.readline()
    first_at = time.monotonic()
    rest = p.stdout.read()
    p.wait(timeout=60)
    # Two more passes, two seconds apart, came after the first.
    if time.monotonic() - first_at < 3.0:
        fail("watch --json --count 3 --interval 2000: the first pass came only when the command ended")
    if not first or json.loads(first)["pass"] != 1 or len(rest.splitlines()) != 2:
        fail("watch --json --count 3: passes %r then %r" % (first, rest))


def make_archive(writer, path):
    times, first, second = [], [], []
    for i in range(10):
        times.append([2025, 3, 30, 10, 0, i])
        first.append(20.0 + i * 0.25)
        second.append(i % 2)
    description = {"names": ["Т_1:VD0.346", "Насос:DOut0.3"], "keys": ["Т_1", "Насос"], "colours": ["255", "16711680"],
                   "times": times, "values": [first, second]}
    data = subprocess.run([sys.executable, writer, "bytes"], input=json.dumps(description).encode("utf-8"),
                          stdout=subprocess.PIPE, check=True).stdout
    with open(path, "wb") as f:
        f.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--doc", required=True)
    parser.add_argument("--writer", required=True)
    a = parser.parse_args()

    examples = parse_document(a.doc)
    sections = {e["section"] for e in examples}
    for command in commands_of_help(a.cli):
        if command not in sections:
            fail("the document has no example of %s" % command)

    with tempfile.TemporaryDirectory() as scratch:
        make_archive(a.writer, os.path.join(scratch, "graph.arc"))
        runner = Runner(a.cli, scratch)
        try:
            for e in examples:
                started = time.monotonic()
                runner.example(e)
                print("%5.1f s  %s" % (time.monotonic() - started, e["command"]))
            check_watch_equals_text(runner)
            check_streaming(runner)
        finally:
            runner.stop()

    print("%d examples, %d failures" % (len(examples), len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
