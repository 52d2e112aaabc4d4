#!/usr/bin/python3
"""An SMTP server on loopback that keeps what it receives.

Prints its port on the first line of stdout, then one JSON line per message:
{"mail_from", "rcpt_tos", "data", "auth", "tls"}. Options:
  --refuse-rcpt      answers every RCPT TO with 550
  --auth             offers AUTH LOGIN and accepts any log-in (without TLS unless --starttls)
  --starttls CERT KEY
                     offers STARTTLS with that certificate; with --auth, AUTH only after it
  --tls CERT KEY     speaks TLS from the first byte (as on port 465)
  --port N           listens on N instead of a free port
  --hold FILE TEXT   holds back a message whose decoded subject holds TEXT while FILE exists
  --snapshot FILE COPY
                     copies FILE to COPY (or removes COPY when FILE is missing) as each message
                     arrives, before it is answered
"""
import argparse
import asyncio
import email
import email.header
import json
import os
import shutil
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def decoded_subject(data):
    msg = email.message_from_bytes(data)
    parts = email.header.decode_header(msg.get("Subject", ""))
    return "".join(t.decode(c or "utf-8") if isinstance(t, bytes) else t for t, c in parts)


class Handler:
    def __init__(self, args):
        self.args = args

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.args.refuse_rcpt:
            return "550 no such user"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if self.args.hold:
            path, text = self.args.hold
            if text in decoded_subject(envelope.content):
                while os.path.exists(path):
                    await asyncio.sleep(0.02)
        if self.args.snapshot:
            source, copy = self.args.snapshot
            if os.path.exists(source):
                shutil.copyfile(source, copy)
            elif os.path.exists(copy):
                os.remove(copy)
        login = None
        if session.auth_data is not None:
            login = session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else str(session.auth_data)
        line = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "data": envelope.content.decode("utf-8", "replace"),
            "auth": login,
            "tls": server.transport.get_extra_info("ssl_object") is not None,
        }
        print(json.dumps(line), flush=True)
        return "250 Message accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    return AuthResult(success=True, auth_data=auth_data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--refuse-rcpt", action="store_true")
    parser.add_argument("--auth", action="store_true")
    parser.add_argument("--hold", nargs=2)
    parser.add_argument("--snapshot", nargs=2)
    parser.add_argument("--starttls", nargs=2)
    parser.add_argument("--tls", nargs=2)
    parser.add_argument("--port", type=int, default=0)
    args = parser.parse_args()
    kwargs = {}
    if args.auth:
        kwargs = dict(authenticator=authenticator, auth_require_tls=bool(args.starttls), auth_required=False)
    if args.starttls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(*args.starttls)
        kwargs["tls_context"] = context
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(*args.tls)
        kwargs["ssl_context"] = context
    port = args.port
    if not port:
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
    controller = Controller(Handler(args), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print(port, flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
