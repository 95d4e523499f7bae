#!/usr/bin/python3
"""A local SMTP server for the e-mail tests, on 127.0.0.1 and a free port.

  servidor_smtp.py PASTA USUARIO SENHA [CERTIFICADO CHAVE]

With a certificate, STARTTLS is required before anything else and AUTH LOGIN
is offered only inside TLS; without one, the server speaks in clear. Every
message accepted goes to PASTA/NNN.eml; every authentication attempt is
written to PASTA/auth.log as "MECANISMO usuario ok|falha tls|clear".
The port is printed on the first line of standard output; the server ends
when its standard input closes.
"""
import asyncio
import os
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

pasta, usuario, senha = sys.argv[1:4]
certificado = sys.argv[4] if len(sys.argv) > 5 else None
chave = sys.argv[5] if len(sys.argv) > 5 else None
contagem = [0]


class Guardar:
    async def handle_DATA(self, server, session, envelope):
        contagem[0] += 1
        nome = os.path.join(pasta, "%03d.eml" % contagem[0])
        with open(nome + ".tmp", "wb") as f:
            f.write(b"X-Envelope-From: " + envelope.mail_from.encode() + b"\r\n")
            f.write(b"X-Envelope-To: " + ",".join(envelope.rcpt_tos).encode() + b"\r\n")
            f.write(envelope.original_content)
        os.rename(nome + ".tmp", nome)
        return "250 OK"


def autenticar(server, session, envelope, mecanismo, dados):
    ok = isinstance(dados, LoginPassword) and dados.login.decode() == usuario and dados.password.decode() == senha
    canal = "tls" if session.ssl else "clear"
    login = dados.login.decode() if isinstance(dados, LoginPassword) else "?"
    with open(os.path.join(pasta, "auth.log"), "a") as f:
        f.write("%s %s %s %s\n" % (mecanismo, login, "ok" if ok else "falha", canal))
    return AuthResult(success=ok, handled=False)


async def principal():
    contexto = None
    if certificado:
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(certificado, chave)
    loop = asyncio.get_running_loop()

    def fabrica():
        return SMTP(Guardar(), hostname="localhost", tls_context=contexto, require_starttls=bool(contexto),
                    authenticator=autenticar, auth_required=True, auth_require_tls=bool(contexto))

    servidor = await loop.create_server(fabrica, "127.0.0.1", 0)
    print(servidor.sockets[0].getsockname()[1], flush=True)
    await loop.run_in_executor(None, sys.stdin.read)
    servidor.close()


asyncio.run(principal())
