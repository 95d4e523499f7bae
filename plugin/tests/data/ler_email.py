#!/usr/bin/python3
"""Reads a received message with Python's e-mail parser for the tests.

  ler_email.py MENSAGEM.eml PASTA

Prints the headers Subject, From, To, Cc and X-Priority (decoded), one per
line as "Nome: valor", then "Corpo: " and the text part on one line (CR LF
as "|"), then "Anexo: nome" for each attachment, whose bytes go to PASTA/nome.
"""
import email
import email.policy
import os
import sys

with open(sys.argv[1], "rb") as f:
    m = email.message_from_binary_file(f, policy=email.policy.default)
for cab in ("Subject", "From", "To", "Cc", "X-Priority"):
    print("%s: %s" % (cab, m.get(cab, "")))
corpo = m.get_body(preferencelist=("plain",))
print("Corpo: " + (corpo.get_content() if corpo else "").replace("\r\n", "|").replace("\n", "|"))
for parte in m.iter_attachments():
    nome = parte.get_filename()
    with open(os.path.join(sys.argv[2], os.path.basename(nome)), "wb") as f:
        f.write(parte.get_payload(decode=True))
    print("Anexo: " + nome)
