#!/usr/bin/env python3
"""Serves a folder (by default the sample help site) on 127.0.0.1 as plain static files, the
way any web server serves a published help site: the query of an address does not change
which file answers, so "index.html?topic.htm" is index.html, whose script reads the query.

    serve.py [--port N] [FOLDER]   prints its base address (http://127.0.0.1:PORT/) first
"""
import argparse
import functools
import http.server
import os
import sys


def main():
    parser = argparse.ArgumentParser(description="Serve a folder on 127.0.0.1 as static files.")
    parser.add_argument("--port", type=int, default=0, help="port (default: a free one)")
    parser.add_argument("folder", nargs="?", default=os.path.join(os.path.dirname(__file__), "site"))
    args = parser.parse_args()
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=os.path.abspath(args.folder))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    print(f"http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    sys.exit(main())
