#!/usr/bin/python3
"""Serves the simulated controller's file store over plain FTP on the loopback interface.

Usage:
    serve_ftp_store.py --root DIR [--port N] [--user NAME] [--password-file FILE]
                       [--listing sorted|directory] [--nlst-prefix] [--no-size]
                       [--max-rate BYTES] [--max-rate-in BYTES] [--answer COMMAND=ANSWER ...]

An ANSWER makes the store answer a command as other servers do:
    CODE          the reply CODE (4xx or 5xx) instead of doing the command
    CODE:dot      the same, only for names beginning with a dot (servers that forbid them)
    CODE:once     the same, the first time the command comes only (on any connection): a
                  file asked for just before another client creates it
    CODE:lines    the same as a reply of two lines, its reason on the first ("No space left
                  on device") and "End" on the last, as some servers refuse
    CODE:after=N  STOR only: take N bytes of the upload, then end it with the reply CODE
                  (a disk or quota that fills up; the N bytes stay); with :dot before
                  :after only for names beginning with a dot
    keep=N        STOR only: keep the first N bytes of the upload, take in and drop the
                  rest, and answer 226 as if all of it were stored (a server that loses data)
    long          NLST only: the folder's LIST lines instead of its names
    done-hangup   do the command, then close the connection before the answer

The password is never taken from the command line (other users could read it there): it
comes from the file given by --password-file, or else from the environment variable
PENDARA_FTP_PASSWORD.  The port defaults to PENDARA_FTP_PORT or 0 (a free port chosen by the
system).  Once listening, one line is printed and flushed:

    READY 127.0.0.1 <port>

SIGTERM and SIGINT stop the server cleanly.  Run with Debian's /usr/bin/python3, the one
that imports pyftpdlib.
"""

import argparse
import os
import logging
import signal
import sys

# The store speaks plain FTP only: keep pyftpdlib from loading its optional TLS support,
# whose OpenSSL bindings are most of the start-up time (seconds on a busy machine).
sys.modules["OpenSSL"] = None

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

HOST = "127.0.0.1"  # the store is never reachable from another machine
logger = logging.getLogger("pyftpdlib")


class StoreHandler(FTPHandler):
    """FTP handler with the listing forms of the controllers this store stands in for."""

    listing_order = "sorted"
    nlst_prefix = False
    fixed_answers = {}  # command -> (reply code, only for dot names, once, two lines) given instead of doing it
    answered_once = set()  # commands whose answer for the first time only has been given
    long_nlst = False   # NLST answered with LIST lines
    hangup_after = set()  # commands done, then the connection closed before the answer

    refuse_after = None  # STOR: (reply code, bytes taken, only for dot names)
    keep_only = None     # STOR: bytes kept of each upload, the rest dropped

    def process_command(self, cmd, *args, **kwargs):
        self.refusing_after = None
        if cmd == "STOR" and self.refuse_after is not None:
            code, limit, dot_names_only = self.refuse_after
            name = os.path.basename(str(args[0]).rstrip("/")) if args else ""
            if not dot_names_only or name.startswith("."):
                self.refusing_after = (code, limit)
        answer = self.fixed_answers.get(cmd)
        if answer is not None and not (answer[2] and cmd in self.answered_once):
            code, dot_names_only, once, two_lines = answer
            name = os.path.basename(str(args[0]).rstrip("/")) if args else ""
            if not dot_names_only or name.startswith("."):
                if once:
                    self.answered_once.add(cmd)
                # Other servers refuse some commands where this one would do them: SIZE with
                # 550 for their own reasons, NLST with 450 while busy, names beginning with a
                # dot where they are forbidden.
                if two_lines:
                    self.push("%d-No space left on device\r\n" % code)
                    self.respond("%d End" % code)
                else:
                    self.respond("%d %s refused by this server." % (code, cmd))
                return None
        if cmd in self.hangup_after:
            # The command is carried out; its answer is lost with the connection.
            self.push = lambda *a, **k: None
            self.respond = lambda *a, **k: None
            try:
                return FTPHandler.process_command(self, cmd, *args, **kwargs)
            finally:
                self.close()
        return FTPHandler.process_command(self, cmd, *args, **kwargs)

    def ftp_NLST(self, path):
        if self.long_nlst:
            # Some servers answer NLST as LIST: "-rw-r--r-- 1 owner group size date name".
            return FTPHandler.ftp_LIST(self, path)
        return self._names(path)

    def _names(self, path):
        if self.listing_order == "sorted" and not self.nlst_prefix:
            return FTPHandler.ftp_NLST(self, path)
        try:
            if not self.fs.isdir(path):
                return FTPHandler.ftp_NLST(self, path)
            names = list(self.run_as_current_user(self.fs.listdir, path))
        except OSError as err:
            self.respond("550 %s." % os.strerror(err.errno or 0))
            return None
        if self.listing_order == "sorted":
            names.sort()
        if self.nlst_prefix:
            # Some servers answer NLST of a folder with "folder/name".
            folder = self.fs.fs2ftp(path).lstrip("/")
            if folder:
                names = [folder.rstrip("/") + "/" + n for n in names]
        data = "".join(n + "\r\n" for n in names)
        self.push_dtp_data(data.encode("utf8", self.unicode_errors), cmd="NLST")
        return path


def refusing_dtp(base):
    """A data channel that ends an upload with the refusal its command channel holds once
    the bytes it allows have been written."""

    class RefusingDTPHandler(base):
        def handle_read(self):
            base.handle_read(self)
            refusal = getattr(self.cmd_channel, "refusing_after", None)
            if refusal and self.receive and not self._closed and self.tot_bytes_received >= refusal[1]:
                self._resp = ("%d Disk full: no room for the upload." % refusal[0], logger.info)
                self.close()

        handle_read_event = handle_read

    return RefusingDTPHandler


def keeping_dtp(base, limit):
    """A data channel that writes only the first `limit` bytes of an upload and drops the
    rest, the transfer's answer unchanged."""

    class KeepingDTPHandler(base):
        def handle_read(self):
            if self.file_obj is not None and not isinstance(self.file_obj, Kept):
                self.file_obj = Kept(self.file_obj, limit)
            base.handle_read(self)

        handle_read_event = handle_read

    return KeepingDTPHandler


class Kept:
    """A file that takes writes past its first `limit` bytes without storing them."""

    def __init__(self, file, limit):
        self._file = file
        self._room = limit

    def write(self, data):
        kept = data[:max(self._room, 0)]
        self._room -= len(kept)
        if kept:
            self._file.write(kept)
        return len(data)

    def __getattr__(self, name):
        return getattr(self._file, name)


def read_password(args):
    if args.password_file:
        with open(args.password_file, "r", encoding="utf-8") as f:
            return f.read().rstrip("\r\n")
    password = os.environ.get("PENDARA_FTP_PASSWORD")
    if password is None:
        sys.exit("serve_ftp_store: no password: use --password-file or PENDARA_FTP_PASSWORD")
    return password


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.environ.get("PENDARA_FTP_ROOT"), required=False)
    parser.add_argument("--port", type=int, default=int(os.environ.get("PENDARA_FTP_PORT", "0")))
    parser.add_argument("--user", default=os.environ.get("PENDARA_FTP_USER", "robot"))
    parser.add_argument("--password-file")
    parser.add_argument("--listing", choices=("sorted", "directory"), default="sorted",
                        help="order of NLST answers: sorted, or the folder's own order")
    parser.add_argument("--nlst-prefix", action="store_true",
                        help="answer NLST of a folder with folder/name")
    parser.add_argument("--no-size", action="store_true",
                        help="answer SIZE as an unknown command, as small servers do")
    parser.add_argument("--answer", action="append", default=[], metavar="COMMAND=ANSWER",
                        help="answer COMMAND as other servers do (see above)")
    parser.add_argument("--max-rate", type=int, default=0,
                        help="limit data transfers to this many bytes per second")
    parser.add_argument("--max-rate-in", type=int, default=0,
                        help="limit only what the store receives (a slow-writing controller)")
    args = parser.parse_args()
    if not args.root or not os.path.isdir(args.root):
        sys.exit("serve_ftp_store: --root must name an existing folder")

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, read_password(args), os.path.abspath(args.root),
                        perm="elradfmwMT")

    handler = StoreHandler
    handler.authorizer = authorizer
    handler.listing_order = args.listing
    handler.nlst_prefix = args.nlst_prefix
    answers = {}
    hangups = set()
    for item in args.answer:
        command, _, answer = item.partition("=")
        command = command.upper()
        code, _, scope = answer.partition(":")
        after = scope.rpartition("after=")[2] if "after=" in scope else ""
        if command == "NLST" and answer == "long":
            handler.long_nlst = True
        elif command == "STOR" and answer.startswith("keep=") and answer[5:].isdigit():
            handler.keep_only = int(answer[5:])
        elif command == "STOR" and code.isdigit() and 400 <= int(code) < 600 and after.isdigit() \
                and scope in ("after=" + after, "dot:after=" + after):
            handler.refuse_after = (int(code), int(after), scope.startswith("dot:"))
        elif answer == "done-hangup" and command:
            hangups.add(command)
        elif command and code.isdigit() and 400 <= int(code) < 600 and scope in ("", "dot", "once", "lines"):
            answers[command] = (int(code), scope == "dot", scope == "once", scope == "lines")
        else:
            sys.exit("serve_ftp_store: --answer wants COMMAND=CODE[:dot|:once|:lines] with a 4xx or 5xx code,"
                     " STOR=CODE[:dot]:after=N, STOR=keep=N, NLST=long or COMMAND=done-hangup")
    handler.fixed_answers = answers
    handler.hangup_after = hangups
    if args.no_size:
        handler.proto_cmds = {k: v for k, v in FTPHandler.proto_cmds.items() if k != "SIZE"}
    handler.banner = "controller file service ready"
    # Answer a refused login at once: the store is reachable only from this machine, and
    # clients wait for the answer with short time-outs.
    handler.auth_failed_timeout = 0.1
    handler.permit_foreign_addresses = False
    handler.passive_ports = None
    dtp = DTPHandler
    if args.max_rate > 0 or args.max_rate_in > 0:
        dtp = ThrottledDTPHandler
        dtp.read_limit = args.max_rate_in or args.max_rate
        dtp.write_limit = args.max_rate
    if handler.refuse_after is not None:
        dtp = refusing_dtp(dtp)
    if handler.keep_only is not None:
        dtp = keeping_dtp(dtp, handler.keep_only)
    handler.dtp_handler = dtp

    server = FTPServer((HOST, args.port), handler)
    port = server.socket.getsockname()[1]

    def stop(_signum, _frame):
        server.close_all()
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)

    print("READY %s %d" % (HOST, port), flush=True)
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
