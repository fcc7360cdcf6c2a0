#!/usr/bin/env python3
"""The one loopback feed server of the tests, the demo and the benchmarks.

    feed_server.py start FIXTURES   start the scripted servers in the background, wait until
                                    ready, return
    feed_server.py stop FIXTURES    stop the servers started by `start`
    feed_server.py serve FIXTURES   run the scripted servers in the foreground
    feed_server.py site --root DIR [--cert PEM --key KEY] [--port N] [--port-file FILE]
                        [--log FILE [--log-times]] [--host ADDR]
                                    serve a folder (below)

Site mode serves the files of DIR over HTTPS (--cert/--key) or plain HTTP (a POST as a GET), logs every request's
method and path to --log (with --log-times each line starts with the Unix time in seconds) and writes the
port it bound to --port-file. A file NAME.status next to NAME (or alone) makes the reply that
status with no body; a file NAME.headers next to NAME adds its lines ("Name: value") to the
reply's headers. The demo (scripts/run), the app and shell tests and bench/window.sh use it.

The scripted servers, for the HTTPS client, the feed client and the package download:

Listeners on 127.0.0.1 (ports written to FIXTURES/feed-server.json):
    main       TLS, certificate for 127.0.0.1/localhost/feed.proxy.test by the test CA
    wronghost  TLS, certificate for wrong.example only, by the test CA
    otherca    TLS, certificate for 127.0.0.1 by an unrelated CA
    plain      plain HTTP
    proxy      an HTTP CONNECT proxy; "feed.proxy.test" is reached only through it
    tlsproxy   the same proxy spoken to over TLS (an https:// proxy), certificate for
               127.0.0.1/localhost/feed.proxy.test by the test CA
    othercaproxy   the same https:// proxy with a certificate by the unrelated CA
    mute       accepts connections and never says a word (no TLS handshake, no reply)
    clientcert     TLS as main, but requires a client certificate by the test CA (TLS 1.3
                   when the client speaks it: the refusal then comes after the client's Finished)
    clientcert12   the same at most TLS 1.2 (the refusal is a handshake_failure alert)
    tls13only      as main, only TLS 1.3
    tls12only      as main, only TLS 1.2

Replies are scripted by the path, so every case of a test names what it wants:
    /json/B64            200, application/json, the body B64 (URL-safe Base64, no padding)
    /log/TOKEN/REST      REST, after appending "GET /REST" as a line to FIXTURES/requests/TOKEN
                         (TOKEN: letters, digits, "-" and "_"), so a test sees what was asked
    /body/B64?type=T     200 with that body and Content-Type T
    /status/CODE         that status, empty body
    /require/NAME/B64/REST   REST only if exactly one NAME header (any case) equals B64, else 400
    /redirect/N/REST     302 to /redirect/N-1/REST ... /REST
    /slow/MS/REST        wait MS milliseconds, then REST
    /stall               the head and part of the body, then a long silence
    /headonly            200 announcing 100 bytes, then the connection ends
    /cut/FILE            announces FILE's length, sends half of it and closes
    /echo/ANY            200, a release 9.9.9 whose "notes" are the request target as received
    /goto/B64?status=C   C (default 302) with the Location B64 (any URL, e.g. plain http)
    /resumed             302 to /resumed/check
    /resumed/check       200 when this TLS connection resumed an earlier session, else 409
    /raw/B64             exactly the bytes B64 as the whole answer (any head, however broken),
                         then the connection ends
    /endless?length=N    200, bytes without end; announced as N bytes, or chunked without length
    /announce/N          200 announcing N bytes, then a long silence
    /stallhead           reads the request, then a long silence before any head
    /trickle/MS          200 announcing a gigabyte, then one byte every MS milliseconds
    /nested/DEPTH/REPEATS   a release document whose key "x" holds objects nested DEPTH deep,
                         each repeating the key "k" REPEATS times
    /encoded             a release document in the gzip content encoding, which nobody asked for
    /pkg/FILE?status=CODE&cl=VARIANT&enc=NAME   a file of FIXTURES/feed; VARIANT: exact (default),
                         plus, spaced, short, long, negative (framed by the length or the end of
                         the connection), missing, chunked, overflow (framed by chunks); NAME: the
                         Content-Encoding sent (gzip compresses the file, any other only labels it)
"""
import argparse
import base64
import gzip
import http.server
import json
import os
import re
import select
import shutil
import signal
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

LOG_TOKEN = re.compile(r"[A-Za-z0-9_-]{1,64}")
log_lock = threading.Lock()


def b64decode(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "feed-test-server"

    def log_message(self, *args):
        pass

    def do_GET(self):
        try:
            self.dispatch(self.path)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def reply(self, status, body=b"", content_type="application/octet-stream", extra=(), close=False):
        self.send_response(status)
        if close:
            # The next request needs a connection of its own.
            self.send_header("Connection", "close")
            self.close_connection = True
        self.send_header("Content-Type", content_type)
        if status != 204 and status >= 200:
            self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        if status != 204:
            self.wfile.write(body)

    def dispatch(self, target):
        parsed = urllib.parse.urlsplit(target)
        query = dict(urllib.parse.parse_qsl(parsed.query))
        parts = parsed.path.lstrip("/").split("/")
        head, rest = parts[0], parts[1:]
        if head == "json":
            self.reply(200, b64decode(rest[0]), "application/json")
        elif head == "log" and rest and LOG_TOKEN.fullmatch(rest[0]):
            tail = "/" + "/".join(rest[1:]) + ("?" + parsed.query if parsed.query else "")
            # Written before the reply, so the line is there once the client has its answer.
            with log_lock, open(os.path.join(self.server.fixtures, "requests", rest[0]), "a") as log:
                log.write("GET %s\n" % tail)
            self.dispatch(tail)
        elif head == "body":
            self.reply(200, b64decode(rest[0]), query.get("type", "text/html"))
        elif head == "status":
            self.reply(int(rest[0]))
        elif head == "require":
            name, want = rest[0], b64decode(rest[1]).decode()
            values = [v for k, v in self.headers.items() if k.lower() == name.lower()]
            if values == [want]:
                self.dispatch("/" + "/".join(rest[2:]) + ("?" + parsed.query if parsed.query else ""))
            else:
                self.reply(400, json.dumps(values).encode(), "application/json")
        elif head == "redirect":
            count = int(rest[0])
            tail = "/".join(rest[1:]) + ("?" + parsed.query if parsed.query else "")
            location = "/redirect/%d/%s" % (count - 1, tail) if count > 1 else "/" + tail
            self.reply(302, b"", "text/plain", [("Location", location)])
        elif head == "slow":
            time.sleep(int(rest[0]) / 1000.0)
            self.dispatch("/" + "/".join(rest[1:]) + ("?" + parsed.query if parsed.query else ""))
        elif head == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(b"x" * 1000)
            self.wfile.flush()
            time.sleep(20)
            self.close_connection = True
        elif head == "headonly":
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.flush()
            self.close_connection = True
        elif head == "cut":
            data = self.read_fixture(rest[0])
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif head == "echo":
            # A release whose notes are the path as the server received it.
            package = "https://%s/pkg/app.exe" % self.headers.get("Host", "localhost")
            doc = {"version": "9.9.9", "notes": target, "url": package, "signature": "unused"}
            self.reply(200, json.dumps(doc).encode(), "application/json")
        elif head == "goto":
            self.reply(int(query.get("status", "302")), b"", "text/plain", [("Location", b64decode(rest[0]).decode())])
        elif head == "resumed":
            if not rest:
                self.reply(302, b"", "text/plain", [("Location", "/resumed/check")], close=True)
            else:
                self.reply(200 if getattr(self.request, "session_reused", False) else 409)
        elif head == "raw":
            self.wfile.write(b64decode(rest[0]))
            self.wfile.flush()
            self.close_connection = True
        elif head == "endless":
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            if "length" in query:
                self.send_header("Content-Length", query["length"])
            else:
                self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            piece = b'{"k": "' + b"x" * 65536
            while True:
                if "length" in query:
                    self.wfile.write(piece)
                else:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
        elif head == "announce":
            self.send_response(200)
            self.send_header("Content-Length", rest[0])
            self.end_headers()
            self.wfile.flush()
            time.sleep(20)
            self.close_connection = True
        elif head == "stallhead":
            time.sleep(20)
            self.close_connection = True
        elif head == "trickle":
            self.send_response(200)
            self.send_header("Content-Length", str(1 << 30))
            self.end_headers()
            for _ in range(600):
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(int(rest[0]) / 1000.0)
            self.close_connection = True
        elif head == "nested":
            depth, repeats = int(rest[0]), int(rest[1])
            level = b'{' + b'"k": 0, ' * repeats + b'"n": '
            body = (b'{"version": "2.7.0", "url": "https://localhost/pkg/app.exe", "signature": "s", "x": '
                    + level * depth + b"{}" + b"}" * depth + b"}")
            self.reply(200, body, "application/json")
        elif head == "encoded":
            doc = {"version": "2.7.0", "url": "https://localhost/pkg/app.exe", "signature": "s"}
            self.reply(200, gzip.compress(json.dumps(doc).encode()), "application/json",
                       [("Content-Encoding", "gzip")])
        elif head == "pkg":
            self.serve_package(rest[0], int(query.get("status", "200")), query.get("cl", "exact"), query.get("enc"))
        else:
            self.reply(404, b"not found", "text/plain")

    def read_fixture(self, name):
        with open(os.path.join(self.server.fixtures, "feed", os.path.basename(name)), "rb") as f:
            return f.read()

    def serve_package(self, name, status, variant, encoding=None):
        try:
            data = self.read_fixture(name)
        except OSError:
            self.reply(404, b"no such package", "text/plain")
            return
        if status == 204:
            self.reply(204)
            return
        if encoding == "gzip":
            data = gzip.compress(data)  # a server that keeps a compressed copy and sends it to all
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        if encoding is not None:
            # Any other name only labels the bytes, as an object store's metadata does.
            self.send_header("Content-Encoding", encoding)
        length = {
            "exact": str(len(data)),
            "plus": "+%d" % len(data),
            "negative": "-1",
            "overflow": "184467440737095516160",
            "spaced": "%d " % len(data),
            "short": str(max(len(data) // 2, 0)),
            "long": str(len(data) * 2),
        }.get(variant)
        if variant in ("chunked", "missing", "overflow"):
            # Framed by chunks, so that the client reads to the end whatever the length says.
            if length is not None:
                self.send_header("Content-Length", length)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(data), 65536):
                piece = data[i : i + 65536]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            return
        if length is not None:
            self.send_header("Content-Length", length)
        if variant not in ("exact", "plus"):
            # The length does not frame the body: the end of the connection does.
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if variant == "short":
            data = data[: len(data) // 2]
        self.wfile.write(data)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, fixtures, context):
        self.fixtures = fixtures
        self.context = context
        super().__init__(("127.0.0.1", 0), Handler)

    def finish_request(self, request, client_address):
        if self.context is not None:
            try:
                request.settimeout(30)
                request = self.context.wrap_socket(request, server_side=True)
            except (ssl.SSLError, OSError):
                return  # a client that refused the certificate
        try:
            self.RequestHandlerClass(request, client_address, self)
        except (ssl.SSLError, OSError):
            pass


class ProxyHandler(socketserver.BaseRequestHandler):
    def handle(self):
        sock = self.request
        data = b""
        while b"\r\n\r\n" not in data:
            piece = sock.recv(4096)
            if not piece:
                return
            data += piece
        line = data.split(b"\r\n", 1)[0].decode("latin-1").split()
        if len(line) < 2 or line[0] != "CONNECT":
            sock.sendall(b"HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\n\r\n")
            return
        host, _, port = line[1].rpartition(":")
        if host not in ("feed.proxy.test", "127.0.0.1"):
            sock.sendall(b"HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n")
            return
        try:
            upstream = socket.create_connection(("127.0.0.1", int(port)))
        except OSError:
            sock.sendall(b"HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n")
            return
        sock.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
        pair = [sock, upstream]
        try:
            while True:
                # A TLS socket may hold decrypted bytes that select() does not see.
                ready = [s for s in pair if isinstance(s, ssl.SSLSocket) and s.pending()]
                if not ready:
                    ready, _, _ = select.select(pair, [], [], 60)
                if not ready:
                    return
                for s in ready:
                    chunk = s.recv(65536)
                    if not chunk:
                        return
                    (upstream if s is sock else sock).sendall(chunk)
        except OSError:
            pass
        finally:
            upstream.close()


class MuteHandler(socketserver.BaseRequestHandler):
    def handle(self):
        # Holds the connection open without a word until the client gives up.
        self.request.settimeout(60)
        try:
            while self.request.recv(4096):
                pass
        except OSError:
            pass


class ProxyServer(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


class TlsProxyServer(ProxyServer):
    def __init__(self, context):
        self.context = context
        super().__init__(("127.0.0.1", 0), ProxyHandler)

    def finish_request(self, request, client_address):
        try:
            request.settimeout(30)
            request = self.context.wrap_socket(request, server_side=True)
            request.settimeout(None)
        except (ssl.SSLError, OSError):
            return  # a client that refused the certificate
        self.RequestHandlerClass(request, client_address, self)


def tls_context(fixtures, name, versions=None, client_certificate=False):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    tls = os.path.join(fixtures, "tls")
    context.load_cert_chain(os.path.join(tls, name + ".pem"), os.path.join(tls, name + ".key"))
    if versions is not None:
        context.minimum_version, context.maximum_version = versions
    if client_certificate:
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(os.path.join(tls, "ca.pem"))
    return context


def serve(fixtures):
    # The request logs of /log/ paths, one run's worth.
    shutil.rmtree(os.path.join(fixtures, "requests"), ignore_errors=True)
    os.makedirs(os.path.join(fixtures, "requests"))
    servers = {
        "main": Server(fixtures, tls_context(fixtures, "server")),
        "wronghost": Server(fixtures, tls_context(fixtures, "wronghost")),
        "otherca": Server(fixtures, tls_context(fixtures, "other")),
        "plain": Server(fixtures, None),
        "proxy": ProxyServer(("127.0.0.1", 0), ProxyHandler),
        "mute": ProxyServer(("127.0.0.1", 0), MuteHandler),
        "tlsproxy": TlsProxyServer(tls_context(fixtures, "server")),
        "othercaproxy": TlsProxyServer(tls_context(fixtures, "other")),
        "clientcert": Server(fixtures, tls_context(fixtures, "server", client_certificate=True)),
        "clientcert12": Server(fixtures, tls_context(fixtures, "server", (ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_2),
                                                     client_certificate=True)),
        "tls13only": Server(fixtures, tls_context(fixtures, "server", (ssl.TLSVersion.TLSv1_3, ssl.TLSVersion.TLSv1_3))),
        "tls12only": Server(fixtures, tls_context(fixtures, "server", (ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_2))),
    }
    for server in servers.values():
        threading.Thread(target=server.serve_forever, daemon=True).start()
    ports = {name: server.server_address[1] for name, server in servers.items()}
    path = os.path.join(fixtures, "feed-server.json")
    with open(path + ".tmp", "w") as f:
        json.dump(ports, f)
    os.replace(path + ".tmp", path)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()


def start(fixtures):
    stop(fixtures)
    ports = os.path.join(fixtures, "feed-server.json")
    if os.path.exists(ports):
        os.remove(ports)
    child = subprocess.Popen(
        [sys.executable, os.path.abspath(__file__), "serve", fixtures],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True)
    with open(os.path.join(fixtures, "feed-server.pid"), "w") as f:
        f.write(str(child.pid))
    for _ in range(200):
        if os.path.exists(ports):
            return 0
        if child.poll() is not None:
            print("feed server ended at start", file=sys.stderr)
            return 1
        time.sleep(0.05)
    print("feed server did not start", file=sys.stderr)
    return 1


def stop(fixtures):
    pid_file = os.path.join(fixtures, "feed-server.pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read())
        os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError):
        pass
    try:
        os.remove(pid_file)
    except OSError:
        pass
    return 0


class SiteHandler(http.server.BaseHTTPRequestHandler):
    """Site mode: the files below the server's root."""
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        # Logged like a GET, so that a test sees a form that should never have been sent.
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        self.do_GET("POST")

    def do_GET(self, method="GET"):
        options = self.server.options
        path = self.path.split("?", 1)[0]
        if options.log:
            with open(options.log, "a") as f:
                stamp = "%.6f " % time.time() if options.log_times else ""
                f.write(stamp + method + " " + path + "\n")
        root = self.server.root
        local = os.path.normpath(os.path.join(root, path.lstrip("/")))
        if local != root and not local.startswith(root + os.sep):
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
        extra = []
        if os.path.exists(local + ".headers"):
            with open(local + ".headers") as f:
                extra = [line.rstrip("\r\n").split(":", 1) for line in f if ":" in line]
        self.reply(200, body, kind, extra)

    def reply(self, status, body, kind="text/plain", extra=()):
        self.send_response(status)
        for name, value in extra:
            self.send_header(name.strip(), value.strip())
        if status != 204:
            self.send_header("Content-Type", kind)
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status != 204:
            self.wfile.write(body)


def site(argv):
    ap = argparse.ArgumentParser(prog="feed_server.py site")
    ap.add_argument("--root", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file")
    ap.add_argument("--log")
    ap.add_argument("--log-times", action="store_true")
    ap.add_argument("--host", default="127.0.0.1")
    options = ap.parse_args(argv)
    server = http.server.ThreadingHTTPServer((options.host, options.port), SiteHandler)
    server.options = options
    server.root = os.path.abspath(options.root)
    if options.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.cert, options.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    if options.port_file:
        tmp = options.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(server.server_address[1]))
        os.rename(tmp, options.port_file)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "site":
        sys.exit(site(sys.argv[2:]))
    if command not in ("start", "stop", "serve") or len(sys.argv) != 3:
        sys.exit(__doc__)
    fixtures = sys.argv[2]
    sys.exit({"start": start, "stop": stop, "serve": lambda d: serve(d) or 0}[command](fixtures))
