#!/usr/bin/env python3
"""The demo's and the tests' web server on loopback: serves files from --root over HTTPS
(--cert/--key) or plain HTTP, logs every request path to --log (with --log-times, each line
starts with the Unix time in seconds), and writes the port it bound to --port-file.
A file NAME.status next to NAME (or alone) makes the reply that status with no body."""
import argparse
import http.server
import os
import ssl
import sys
import time


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file")
    ap.add_argument("--log")
    ap.add_argument("--log-times", action="store_true")
    ap.add_argument("--host", default="127.0.0.1")
    args = ap.parse_args()
    root = os.path.abspath(args.root)

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *a):
            pass

        def do_GET(self):
            path = self.path.split("?", 1)[0]
            if args.log:
                with open(args.log, "a") as f:
                    stamp = "%.6f " % time.time() if args.log_times else ""
                    f.write(stamp + "GET " + path + "\n")
            local = os.path.normpath(os.path.join(root, path.lstrip("/")))
            if not local.startswith(root):
                return self.reply(404, b"")
            if os.path.isdir(local):
                local = os.path.join(local, "index.html")
            if os.path.exists(local + ".status"):
                with open(local + ".status") as f:
                    return self.reply(int(f.read().strip()), b"")
            if not os.path.isfile(local):
                return self.reply(404, b"not found")
            with open(local, "rb") as f:
                body = f.read()
            kind = "application/json" if local.endswith(".json") else (
                "text/html; charset=utf-8" if local.endswith(".html") else "application/octet-stream")
            self.reply(200, body, kind)

        def reply(self, status, body, kind="text/plain"):
            self.send_response(status)
            if status != 204:
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if status != 204:
                self.wfile.write(body)

    server = http.server.ThreadingHTTPServer((args.host, args.port), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(server.server_address[1]))
        os.rename(tmp, args.port_file)
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
