#!/usr/bin/env python3
"""A line driver service written with Python's xmlrpc (not our simulator), for
the driver link tests.

  driver_peer.py [--reply HEX]... [--answer MODE] [--silent-ping] [--fail-setup N]
                 [--err-code N] [--delay MS]

Serves on 127.0.0.1 (a free port, printed as "ready PORT") at /xml-rpc the
methods FreeCmd, LineSetup, GetLineSetup, GetComPorts and PingDriver, and
prints every call it takes as one JSON line {"method": ..., "params": [...]}
and every answer it calls back with as {"callback": ..., "result": ...}.

FreeCmd answers with the next --reply (in turn); with none, a Modbus RTU
slave at unit 16 answers function 3 (registers 60001, 60002 = 62, 105; any
other register holds its own number) and every other request is silence.
The answer goes back by calling FreeAnswer on the caller's address and "Port"
with the frame's bytes and one more integer (--err-code in ErrCode).
--answer changes how:
  normal     as above
  old-guid   first a wrong answer under the previous GUID, then the right one
  foreign    from the address 127.0.0.2
  too-long   300 integers
  bad-byte   a frame byte of 256
  late       after 900 ms
--silent-ping: PingDriver never answers. --fail-setup N: 1 GetLineSetup of the
line state fails, 2 LineSetup DCB gives ErrCode 3, 3 GetLineSetup of the
time-outs fails, 4 LineSetup CommTimeouts gives ErrCode 4.
"""
import http.client
import json
import socketserver
import sys
import threading
import time
import xmlrpc.client
import xmlrpc.server

args = sys.argv[1:]
replies = []
answer_mode = "normal"
silent_ping = False
fail_setup = 0
err_code = 0
delay_ms = 0
i = 0
while i < len(args):
    a = args[i]
    if a == "--reply":
        replies.append(bytes.fromhex(args[i + 1])); i += 2
    elif a == "--answer":
        answer_mode = args[i + 1]; i += 2
    elif a == "--silent-ping":
        silent_ping = True; i += 1
    elif a == "--fail-setup":
        fail_setup = int(args[i + 1]); i += 2
    elif a == "--err-code":
        err_code = int(args[i + 1]); i += 2
    elif a == "--delay":
        delay_ms = int(args[i + 1]); i += 2
    else:
        sys.exit("unknown argument " + a)

lock = threading.Lock()
served = [0]
local = threading.local()
dcb = {"BaudRate": 19200, "Flags": 0x4011, "XonLim": 2048, "XoffLim": 512, "ByteSize": 7, "Parity": 2,
       "StopBits": 2, "XonChar": 17, "XoffChar": 19, "ErrorChar": 0, "EofChar": 0, "EvtChar": 0}
timeouts = {"ReadIntervalTimeout": 5, "ReadTotalTimeoutMultiplier": 5, "ReadTotalTimeoutConstant": 5,
            "WriteTotalTimeoutMultiplier": 5, "WriteTotalTimeoutConstant": 5}


def say(obj):
    with lock:
        print(json.dumps(obj, ensure_ascii=False), flush=True)


def crc16(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return bytes([crc & 0xFF, crc >> 8])


def modbus_slave(frame):
    if len(frame) != 8 or frame[0] != 16 or frame[1] != 3 or crc16(frame[:6]) != frame[6:]:
        return b""
    start, count = int.from_bytes(frame[2:4], "big"), int.from_bytes(frame[4:6], "big")
    fixed = {60001: 62, 60002: 105}
    data = b"".join(fixed.get(r, r & 0xFFFF).to_bytes(2, "big") for r in range(start, start + count))
    body = bytes([16, 3, len(data)]) + data
    return body + crc16(body)


class SourceTransport(xmlrpc.client.Transport):
    """Calls out from a chosen local address."""

    def __init__(self, source):
        super().__init__()
        self.source = source

    def make_connection(self, host):
        return http.client.HTTPConnection(host, source_address=(self.source, 0), timeout=5)


def call_back(host, port, guid, frame):
    ints = list(frame) + [7]
    source = "127.0.0.2" if answer_mode == "foreign" else None
    if answer_mode == "too-long":
        ints = [1] * 300
    elif answer_mode == "bad-byte":
        ints = [1, 256, 3, 0]
    elif answer_mode == "late":
        time.sleep(0.9)
    if delay_ms:
        time.sleep(delay_ms / 1000.0)
    url = "http://%s:%d/xml-rpc" % (host, port)
    proxy = xmlrpc.client.ServerProxy(url, transport=SourceTransport(source) if source else None)
    answers = []
    if answer_mode == "old-guid":
        answers.append({"GUID": str(int(guid) - 1), "ErrCode": 0, "FreeAnswer": [0xEE, 0xEE, 0]})
    answers.append({"GUID": guid, "ErrCode": err_code, "FreeAnswer": ints})
    for a in answers:
        try:
            result = proxy.FreeAnswer(a)
        except (ConnectionError, http.client.HTTPException):
            result = "closed"
        except xmlrpc.client.Fault as f:
            result = "fault %d" % f.faultCode
        say({"callback": "FreeAnswer", "guid": a["GUID"], "result": result})


class Handler(xmlrpc.server.SimpleXMLRPCRequestHandler):
    rpc_paths = ("/xml-rpc",)

    def do_POST(self):
        local.client = self.client_address[0]
        super().do_POST()

    def log_message(self, *a):
        pass


class Server(socketserver.ThreadingMixIn, xmlrpc.server.SimpleXMLRPCServer):
    daemon_threads = True


def FreeCmd(s):
    say({"method": "FreeCmd", "params": [s]})
    frame = bytes(s["Cmd"])
    with lock:
        if replies:
            reply = replies[served[0] % len(replies)]
        else:
            reply = modbus_slave(frame)
        served[0] += 1
    threading.Thread(target=call_back, args=(local.client, s["Port"], s["GUID"], reply), daemon=True).start()
    return 0


def LineSetup(s):
    say({"method": "LineSetup", "params": [s]})
    if (fail_setup == 2 and s["Cmd"] == "DCB") or (fail_setup == 4 and s["Cmd"] == "CommTimeouts"):
        return {"ErrCode": fail_setup - 1}
    return {"ErrCode": 0}


def GetLineSetup(s):
    say({"method": "GetLineSetup", "params": [s]})
    if (fail_setup == 1 and s["Param"] == 1) or (fail_setup == 3 and s["Param"] == 2):
        raise xmlrpc.client.Fault(21, "line %d not open" % s["ComPort"])
    return {"DCB": dcb} if s["Param"] == 1 else {"CommTimeouts": timeouts}


def GetComPorts(s):
    say({"method": "GetComPorts", "params": [s]})
    return {"Lines": [{"Line": 1, "LineType": 2}, {"Line": 3, "LineType": 1}, {"Line": 5, "LineType": 2},
                      {"NoLine": 7, "LineType": 2}]}


def PingDriver(text):
    say({"method": "PingDriver", "params": [text]})
    if silent_ping:
        time.sleep(30)
    return "PONG " + text


server = Server(("127.0.0.1", 0), requestHandler=Handler, logRequests=False, allow_none=False)
for f in (FreeCmd, LineSetup, GetLineSetup, GetComPorts, PingDriver):
    server.register_function(f)
print("ready", server.server_address[1], flush=True)
server.serve_forever()
