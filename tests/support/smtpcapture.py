"""Loopback SMTP server for the mail tests (aiosmtpd).

Usage: smtpcapture.py PORT OUTDIR [--reject ADDRESS] [--auth USER:PASSWORD]
                      [--tls CERT KEY] [--starttls CERT KEY] [--discard]
Each accepted message is written to OUTDIR as <n>.eml (the DATA after dot-unstuffing) and
<n>.json (envelope sender, recipients, whether the session logged in). PORT 0 lets the system
choose a free port as the server binds it. Prints "READY <port>" once listening on 127.0.0.1.
With --discard nothing is written: a peer for benchmarks that is not itself the bottleneck.
"""
import argparse
import asyncio
import json
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult


class Capture:
    def __init__(self, outdir, reject, discard):
        self.outdir = outdir
        self.reject = reject
        self.discard = discard
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.reject and address.lower() == self.reject.lower():
            return '550 5.1.1 <%s>: Recipient address rejected' % address
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        if self.discard:
            return '250 OK'
        base = os.path.join(self.outdir, str(self.count))
        with open(base + '.eml', 'wb') as f:
            f.write(envelope.original_content)
        with open(base + '.json', 'w') as f:
            json.dump({'from': envelope.mail_from, 'rcpt': envelope.rcpt_tos,
                       'authenticated': bool(session.authenticated)}, f)
        return '250 OK'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('port', type=int)
    parser.add_argument('outdir')
    parser.add_argument('--reject')
    parser.add_argument('--auth')
    parser.add_argument('--tls', nargs=2, help='TLS from the start')
    parser.add_argument('--starttls', nargs=2, help='STARTTLS required before MAIL')
    parser.add_argument('--discard', action='store_true', help='store nothing')
    args = parser.parse_args()
    handler = Capture(args.outdir, args.reject, args.discard)
    options = {}
    if args.auth:
        user, password = args.auth.split(':', 1)

        def authenticator(server, session, envelope, mechanism, auth_data):
            ok = (auth_data.login.decode() == user and auth_data.password.decode() == password)
            # handled=False: the server itself answers a refusal with 535.
            return AuthResult(success=ok, handled=False)

        options = dict(authenticator=authenticator, auth_required=True, auth_require_tls=False)

    context = None
    if args.tls or args.starttls:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(*(args.tls or args.starttls))
    if args.starttls:
        options.update(tls_context=context, require_starttls=True)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(
        loop.create_server(lambda: SMTP(handler, loop=loop, **options), '127.0.0.1', args.port,
                           ssl=context if args.tls else None))
    # The port bound, as the caller cannot know it beforehand without a race for it.
    print('READY %d' % server.sockets[0].getsockname()[1], flush=True)
    try:
        loop.run_forever()
    finally:
        server.close()


if __name__ == '__main__':
    main()
