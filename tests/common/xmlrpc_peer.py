#!/usr/bin/env python3
"""An XML-RPC peer we did not write (Python's xmlrpc), for the XML-RPC tests.

  xmlrpc_peer.py server [--encoding utf-8|windows-1251] [--md5 none|good|bad]
      serves on 127.0.0.1 (any free port, printed as "ready PORT") at /xml-rpc:
      echo(x) -> x, codes(s) -> [ord(c) ...], types() -> one value of each type,
      fault(code, text) -> that fault; with the introspection methods.
      --md5 adds a Content-MD5 header to every answer, right or wrong.
  xmlrpc_peer.py client URL [--encoding ...]
      calls our server at URL and prints one JSON object with what it saw.
  xmlrpc_peer.py call URL METHOD JSON-PARAMS
      one call; prints its answer (or {"fault": [code, text]}) as JSON.
"""
import base64
import datetime
import hashlib
import http.client
import json
import sys
import urllib.parse
import xmlrpc.client
import xmlrpc.server

CYRILLIC = "Привет, Ёж! №5 «ок»"
SAMPLE = {
    "int": 42,
    "negative": -2147483648,
    "bool": True,
    "string": CYRILLIC,
    "double": 1.5,
    "datetime": xmlrpc.client.DateTime("20240131T12:34:56"),
    "base64": xmlrpc.client.Binary(bytes([0, 1, 127, 128, 255])),
    "struct": {"a": 1, "б": "в", "nested": {"x": [1, 2]}},
    "array": [1, "two", [3, 4], {"k": False}],
    "empty_string": "",
    "markup": "<a & b>",
}


def option(name, default):
    if name in sys.argv:
        return sys.argv[sys.argv.index(name) + 1]
    return default


def serve():
    encoding = option("--encoding", "utf-8")
    md5 = option("--md5", "none")

    class Handler(xmlrpc.server.SimpleXMLRPCRequestHandler):
        rpc_paths = ("/xml-rpc",)

        def end_headers(self):
            body = getattr(self.server, "last_response", None)
            if md5 != "none" and body is not None:
                digest = base64.b64encode(hashlib.md5(body).digest()).decode()
                if md5 == "bad":
                    digest = base64.b64encode(hashlib.md5(body + b"x").digest()).decode()
                self.send_header("Content-MD5", digest)
            super().end_headers()

        def log_message(self, *args):
            pass

    class Server(xmlrpc.server.SimpleXMLRPCServer):
        def _marshaled_dispatch(self, data, dispatch_method=None, path=None):
            self.last_response = super()._marshaled_dispatch(data, dispatch_method, path)
            return self.last_response

    server = Server(("127.0.0.1", 0), requestHandler=Handler, encoding=encoding, logRequests=False)
    server.register_introspection_functions()
    server.register_function(lambda x: x, "echo")
    server.register_function(lambda s: [ord(c) for c in s], "codes")
    server.register_function(lambda: list(SAMPLE.values()), "types")

    def fault(code, text):
        raise xmlrpc.client.Fault(code, text)

    server.register_function(fault, "fault")
    print("ready", server.server_address[1], flush=True)
    server.serve_forever()


def plain(value):
    """A JSON-friendly form of an unmarshalled value."""
    if isinstance(value, xmlrpc.client.DateTime):
        return {"datetime": value.value}
    if isinstance(value, datetime.datetime):
        return {"datetime": value.strftime("%Y%m%dT%H:%M:%S")}
    if isinstance(value, xmlrpc.client.Binary):
        return {"base64": list(value.data)}
    if isinstance(value, bytes):
        return {"base64": list(value)}
    if isinstance(value, dict):
        return {k: plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [plain(v) for v in value]
    return value


def raw_post(url, body, headers):
    parts = urllib.parse.urlsplit(url)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=5)
    conn.request("POST", parts.path, body=body, headers=headers)
    r = conn.getresponse()
    data = r.read()
    conn.close()
    return r, data


def client():
    url = sys.argv[2]
    encoding = option("--encoding", "utf-8")
    proxy = xmlrpc.client.ServerProxy(url, encoding=encoding)
    seen = {}
    seen["echo"] = {name: plain(proxy.echo(value)) == plain(value) for name, value in SAMPLE.items()}
    seen["echoed_string"] = proxy.echo(CYRILLIC)
    seen["list_methods"] = proxy.system.listMethods()
    seen["help"] = proxy.system.methodHelp("echo")
    seen["signature"] = proxy.system.methodSignature("echo")
    try:
        proxy.nosuch(1)
        seen["unregistered"] = None
    except xmlrpc.client.Fault as f:
        seen["unregistered"] = [f.faultCode, f.faultString]
    try:
        proxy.fail()
        seen["handler_fault"] = None
    except xmlrpc.client.Fault as f:
        seen["handler_fault"] = [f.faultCode, f.faultString]

    # By hand: GET, and a body whose digest does not match.
    parts = urllib.parse.urlsplit(url)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=5)
    conn.request("GET", "/some/page?x=1")
    r = conn.getresponse()
    seen["get"] = {"status": r.status, "type": r.getheader("Content-Type"), "server": r.getheader("Server"),
                   "body": r.read().decode("latin-1")}
    conn.close()
    body = xmlrpc.client.dumps(("x",), "echo").encode()
    wrong = base64.b64encode(hashlib.md5(b"something else").digest()).decode()
    r, data = raw_post(url, body, {"Content-Type": "text/xml", "Content-MD5": wrong})
    try:
        xmlrpc.client.loads(data)
        seen["bad_md5"] = None
    except xmlrpc.client.Fault as f:
        seen["bad_md5"] = [f.faultCode, f.faultString, wrong]
    right = base64.b64encode(hashlib.md5(body).digest()).decode()
    r, data = raw_post(url, body, {"Content-Type": "text/xml", "Content-MD5": right})
    seen["good_md5"] = xmlrpc.client.loads(data)[0][0]
    seen["answer_md5_matches"] = r.getheader("Content-MD5") == base64.b64encode(hashlib.md5(data).digest()).decode()
    seen["answer_server"] = r.getheader("Server")
    print(json.dumps(seen, ensure_ascii=False), flush=True)


def call():
    proxy = xmlrpc.client.ServerProxy(sys.argv[2])
    try:
        answer = getattr(proxy, sys.argv[3])(*json.loads(sys.argv[4]))
    except xmlrpc.client.Fault as f:
        answer = {"fault": [f.faultCode, f.faultString]}
    print(json.dumps(plain(answer), ensure_ascii=False), flush=True)


if __name__ == "__main__":
    {"server": serve, "client": client, "call": call}[sys.argv[1]]()
