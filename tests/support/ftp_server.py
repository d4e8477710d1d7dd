#!/usr/bin/python3
"""A loopback FTP server for the tests.

ftp_server.py PORT ROOT [--user NAME:PASSWORD:PERM]... [--anonymous PERM] [--no-size] [--stall]
              [--port-file PATH]

PORT 0 takes a free port; --port-file then names the file the bound port is written to (whole,
by a rename), so a test never guesses a port another test may take first.

--no-size answers SIZE as not implemented; --stall accepts RETR, STOR and APPE but never opens
the data channel, so the client waits on a transfer that makes no progress.
"""
import argparse
import os
import logging

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("root")
    parser.add_argument("--user", action="append", default=[])
    parser.add_argument("--anonymous")
    parser.add_argument("--no-size", action="store_true")
    parser.add_argument("--stall", action="store_true")
    parser.add_argument("--port-file")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    for account in args.user:
        name, password, perm = account.split(":", 2)
        authorizer.add_user(name, password, args.root, perm=perm)
    if args.anonymous is not None:
        authorizer.add_anonymous(args.root, perm=args.anonymous)

    class Handler(FTPHandler):
        pass

    if args.no_size:
        def ftp_SIZE(self, path):
            self.respond("502 Command not implemented.")
        Handler.ftp_SIZE = ftp_SIZE

    if args.stall:
        def stalled(self, *unused):
            self.respond("150 File status okay. About to open data connection.")
        Handler.ftp_RETR = stalled
        Handler.ftp_STOR = stalled
        Handler.ftp_APPE = stalled

    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = False
    # A failed log-in is answered at once: the tests try wrong passwords on purpose.
    Handler.auth_failed_timeout = 0
    # Sessions are logged (to the peer's log file), so a test can count connections.
    logging.basicConfig(level=logging.INFO)
    server = FTPServer(("127.0.0.1", args.port), Handler)
    if args.port_file:
        partial = args.port_file + ".part"
        with open(partial, "w") as f:
            f.write(str(server.address[1]))
        os.rename(partial, args.port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
