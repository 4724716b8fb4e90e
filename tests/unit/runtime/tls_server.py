#!/usr/bin/env python3
"""A TLS server on 127.0.0.1 with a self-signed certificate made at start, for the runtime's
certificate-error test. Writes its port to the file named by its argument once listening,
answers until one client has come and gone (or 30 s pass), then ends by itself."""
import http.server
import os
import ssl
import subprocess
import sys
import tempfile
import threading

port_file = sys.argv[1]
with tempfile.TemporaryDirectory() as folder:
    cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                    "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                   check=True, capture_output=True)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = b"<p>a page behind a certificate nobody vouches for</p>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
    server.timeout = 30
    with open(port_file + ".part", "w") as out:
        out.write(str(server.server_address[1]))
    os.replace(port_file + ".part", port_file)
    threading.Timer(30, os._exit, [0]).start()
    server.handle_request()
    os._exit(0)
