#!/usr/bin/python3
"""A loopback SMTP server for the e-mail tests (Debian's python3-aiosmtpd).

Prints the port it listens on, then serves until stdin closes. Each message received is written to
--out as <n>.eml; every authentication attempt is appended to --out/auth.log ("login password ok").
"""
import argparse
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Saver:
    def __init__(self, out):
        self.out = out
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        with open(os.path.join(self.out, "%d.eml" % self.count), "wb") as f:
            f.write(envelope.original_content or envelope.content)
        return "250 OK"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--out", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--user", default="")
    p.add_argument("--password", default="")
    a = p.parse_args()

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == a.user \
            and auth_data.password.decode() == a.password
        with open(os.path.join(a.out, "auth.log"), "a") as f:
            f.write("%s %s %s\n" % (getattr(auth_data, "login", b"").decode(errors="replace"),
                                    getattr(auth_data, "password", b"").decode(errors="replace"), ok))
        return AuthResult(success=ok, handled=False)

    kwargs = dict(authenticator=authenticator, auth_required=bool(a.user), auth_require_tls=False)
    if a.cert:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)
        kwargs.update(tls_context=ctx, require_starttls=True)
    port = free_port()
    # The controller gives up when its server thread is not ready in time: on a loaded machine that
    # takes far longer than its default five seconds.
    controller = Controller(Saver(a.out), hostname="127.0.0.1", port=port, ready_timeout=60, **kwargs)
    controller.start()
    print(port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
