#!/usr/bin/env python3
"""HTTP server for the network tests, on 127.0.0.1 and a free port that it prints first.

Each request looks its path up in <folder>/routes.json, read anew every time:
  {"/path": {"status": 200, "body": "text", "bodyHex": "6f6f7073", "repeat": 1, "delay": 0.0,
             "headers": {}, "mode": "normal" | "silent" | "trickle" | "drip"}}
"bodyHex" gives the body as bytes (any bytes, also invalid UTF-8) instead of "body". "silent" accepts
the request and never answers; "trickle" sends its status line one byte at a time, four bytes a
second; "drip" answers 200 at once and then sends its body a thousand bytes a second, without end. Every request is appended to <folder>/hits.log as one JSON line
{"method", "path", "body", "headers"} before it is answered. Unknown paths answer 404.
"""
import http.server
import json
import os
import sys
import threading
import time

folder = sys.argv[1]
hits_lock = threading.Lock()


def load_routes():
    try:
        with open(os.path.join(folder, "routes.json"), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def record(self):
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length).decode("utf-8", "replace") if length > 0 else ""
        line = json.dumps({"method": self.command, "path": self.path, "body": body,
                           "headers": {k: v for k, v in self.headers.items()}})
        with hits_lock, open(os.path.join(folder, "hits.log"), "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def answer(self):
        self.record()
        route = load_routes().get(self.path.split("?")[0])
        if route is None:
            route = {"status": 404, "body": "no route for " + self.path}
        mode = route.get("mode", "normal")
        if mode == "silent":
            time.sleep(120)
            return
        if mode == "trickle":
            for byte in b"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n{}":
                self.wfile.write(bytes([byte]))
                self.wfile.flush()
                time.sleep(0.25)
            return
        if mode == "drip":
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 30))
            self.end_headers()
            try:
                while True:
                    self.wfile.write(b"x" * 10)
                    self.wfile.flush()
                    time.sleep(0.01)
            except OSError:
                return
        time.sleep(route.get("delay", 0))
        if "bodyHex" in route:
            body = bytes.fromhex(route["bodyHex"]) * route.get("repeat", 1)
        else:
            body = (route.get("body", "") * route.get("repeat", 1)).encode("utf-8")
        self.send_response(route.get("status", 200))
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    do_GET = answer
    do_POST = answer
    do_HEAD = answer


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
try:
    server.serve_forever()
except (BrokenPipeError, KeyboardInterrupt):
    pass
