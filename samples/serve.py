#!/usr/bin/env python3
"""Serves the sample help site on 127.0.0.1 for the viewer.

The viewer opens a help page as "index.html?" + page + ".htm". A help site's frame page would
pick the topic from its query with a script; the viewer's browser runs no scripts, so this
server does that part: "/index.html?topic.htm" answers with topic.htm from the site folder.
Everything else is served as plain files.

    serve.py [--port N] [SITE]   prints its base address (http://127.0.0.1:PORT/) first
"""
import argparse
import http.server
import os
import re
import sys
import urllib.parse

# A topic is a plain file name in the site folder: no folders, no way out of it.
TOPIC = re.compile(r"[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]+)*\.htm")


class HelpSiteHandler(http.server.SimpleHTTPRequestHandler):
    def send_head(self):
        path, _, query = self.path.partition("?")
        if path == "/index.html" and query:
            topic = urllib.parse.unquote(query)
            if not TOPIC.fullmatch(topic) or not os.path.isfile(os.path.join(self.directory, topic)):
                self.send_error(404, "No such help topic")
                return None
            self.path = "/" + topic
        return super().send_head()


def main():
    parser = argparse.ArgumentParser(description="Serve the sample help site on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=0, help="port (default: a free one)")
    parser.add_argument("site", nargs="?", default=os.path.join(os.path.dirname(__file__), "site"))
    args = parser.parse_args()
    site = os.path.abspath(args.site)

    def handler(*handler_args, **kwargs):
        return HelpSiteHandler(*handler_args, directory=site, **kwargs)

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
