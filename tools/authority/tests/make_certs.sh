#!/usr/bin/env bash
# Makes the certificates the authority's tests use, in the given folder:
#   ca.pem / ca.key            a test CA
#   server.pem / server.key    the authority's certificate for 127.0.0.1 and localhost
#   client.pem / client.key    an e-CNPJ of "EMPRESA TESTE LTDA" (CN suffix and otherName 2.16.76.1.3.3)
#   other.pem / other.key      an e-CNPJ of another company, same CA
#   stranger.pem / stranger.key  a client certificate from a CA the authority does not trust
# Usage: make_certs.sh DIR [CNPJ [OTHER_CNPJ]]
set -euo pipefail
dir=${1:?folder}
cnpj=${2:-11222333000181}
other=${3:-12345678000195}
mkdir -p "$dir"
cd "$dir"
days=3650

cat > ext.cnf <<CNF
[ca]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,DNS:localhost
[client]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage = clientAuth,emailProtection
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:${cnpj}
[other]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage = clientAuth,emailProtection
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:${other}
CNF

key() { openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$1" 2>/dev/null; }
leaf() { # name subject ext ca
  key "$1.key"
  openssl req -new -key "$1.key" -subj "$2" -out "$1.csr" 2>/dev/null
  openssl x509 -req -in "$1.csr" -CA "$4.pem" -CAkey "$4.key" -CAcreateserial -days $days \
    -extfile ext.cnf -extensions "$3" -out "$1.pem" 2>/dev/null
  rm -f "$1.csr"
}

key ca.key
openssl req -new -x509 -key ca.key -subj "/C=BR/O=ICP-Brasil Teste/CN=AC Teste Vestrel" -days $days \
  -config ext.cnf -extensions ca -out ca.pem 2>/dev/null
key stranger-ca.key
openssl req -new -x509 -key stranger-ca.key -subj "/C=BR/O=Outra AC/CN=AC Desconhecida" -days $days \
  -config ext.cnf -extensions ca -out stranger-ca.pem 2>/dev/null

leaf server "/C=BR/O=Autoridade Local/CN=127.0.0.1" server ca
leaf client "/C=BR/O=ICP-Brasil/OU=e-CNPJ A1/CN=EMPRESA TESTE LTDA:${cnpj}" client ca
leaf other "/C=BR/O=ICP-Brasil/OU=e-CNPJ A1/CN=OUTRA EMPRESA SA:${other}" other ca
leaf stranger "/C=BR/O=ICP-Brasil/OU=e-CNPJ A1/CN=EMPRESA TESTE LTDA:${cnpj}" client stranger-ca
rm -f ext.cnf ./*.srl
