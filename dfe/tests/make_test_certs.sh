#!/bin/sh
# Makes the test certificates into <outdir> with the openssl command:
#   ca            test certifying authority (self-signed)
#   ecnpj         e-CNPJ leaf: CN "EMPRESA TESTE LTDA:11222333000181", otherName 2.16.76.1.3.3
#   ecpf          e-CPF leaf: CN "FULANO DE TAL:52998224725", otherName 2.16.76.1.3.1
#   expirado      e-CNPJ leaf whose validity ended in 2021
#   outraraiz     leaf of another company (CNPJ 11444777000161 only in the otherName)
#   servidor      loopback TLS server certificate (localhost, 127.0.0.1)
# For each leaf: <name>.pem (certificate), <name>.key (private key, PEM),
# <name>.pub.pem (public key), <name>.pfx (PKCS#12, AES) and
# <name>-legacy.pfx (PKCS#12, RC2/3DES), both with the password below.
# Validity dates are fixed, so results never depend on the day the tests run.
set -eu

OUT=${1:?usage: make_test_certs.sh <outdir>}
PASS='Teste@1234'
mkdir -p "$OUT"
cd "$OUT"
umask 077

mkdir -p db
: > db/index.txt
echo 1000 > db/serial

cat > openssl.cnf <<'CNF'
[ ca ]
default_ca = ca_teste

[ ca_teste ]
dir = .
database = ./db/index.txt
serial = ./db/serial
new_certs_dir = ./db
default_md = sha256
policy = politica
unique_subject = no
copy_extensions = none
preserve = yes
email_in_dn = no

[ politica ]
countryName = optional
stateOrProvinceName = optional
localityName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied

[ req ]
distinguished_name = dn
prompt = no
string_mask = utf8only
utf8 = yes
[ dn ]
CN = unused

[ ext_ca ]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash

[ ext_ecnpj ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage = clientAuth,emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
subjectAltName = @san_ecnpj
[ san_ecnpj ]
otherName.1 = 2.16.76.1.3.4;OCTETSTRING:010119805299822472500000000000000000000000000000SSPSP
otherName.2 = 2.16.76.1.3.2;OCTETSTRING:RESPONSAVEL TESTE
otherName.3 = 2.16.76.1.3.3;OCTETSTRING:11222333000181
otherName.4 = 2.16.76.1.3.7;OCTETSTRING:000000000000
email.1 = contato@empresateste.com.br

[ ext_ecpf ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage = clientAuth,emailProtection
subjectAltName = @san_ecpf
[ san_ecpf ]
otherName.1 = 2.16.76.1.3.1;OCTETSTRING:010119805299822472500000000000000000000000000000SSPSP
otherName.2 = 2.16.76.1.3.6;OCTETSTRING:000000000000
email.1 = fulano@exemplo.com.br

[ ext_outraraiz ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,nonRepudiation,keyEncipherment
extendedKeyUsage = clientAuth,emailProtection
subjectAltName = @san_outraraiz
[ san_outraraiz ]
otherName.1 = 2.16.76.1.3.3;PRINTABLESTRING:11444777000161

[ ext_servidor ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1
CNF

export OPENSSL_CONF="$OUT/openssl.cnf"

# sign <name> <serial hex> <extensions> <subject> <start> <end> [-selfsign]
sign() {
  name=$1 serial=$2 ext=$3 subj=$4 start=$5 end=$6
  shift 6
  openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048 -out "$name.key" 2>/dev/null
  openssl req -new -config openssl.cnf -key "$name.key" -subj "$subj" -utf8 -out "$name.csr"
  echo "$serial" > db/serial
  if [ "$name" = ca ]; then
    openssl ca -config openssl.cnf -batch -notext -selfsign -keyfile ca.key -cert /dev/null \
      -in "$name.csr" -out "$name.pem" -extensions "$ext" -startdate "$start" -enddate "$end" \
      -preserveDN 2>/dev/null
  else
    openssl ca -config openssl.cnf -batch -notext -keyfile ca.key -cert ca.pem \
      -in "$name.csr" -out "$name.pem" -extensions "$ext" -startdate "$start" -enddate "$end" \
      -preserveDN 2>/dev/null
  fi
  openssl pkey -in "$name.key" -pubout -out "$name.pub.pem"
  rm -f "$name.csr"
}

pfx() {
  name=$1
  openssl pkcs12 -export -in "$name.pem" -inkey "$name.key" -certfile ca.pem \
    -name "$name" -passout "pass:$PASS" -out "$name.pfx"
  openssl pkcs12 -export -legacy -in "$name.pem" -inkey "$name.key" -certfile ca.pem \
    -name "$name" -passout "pass:$PASS" -out "$name-legacy.pfx"
}

RFB='/C=BR/O=ICP-Brasil/OU=Secretaria da Receita Federal do Brasil - RFB'

sign ca 01 ext_ca "$RFB/CN=AC VESTREL TESTE RFB v5" 20200101000000Z 20400101000000Z
sign ecnpj 0A1B2C3D4E5F60718293 ext_ecnpj \
  "$RFB/ST=SP/L=SAO PAULO/OU=RFB e-CNPJ A1/OU=AR VESTREL TESTE/CN=EMPRESA TESTE LTDA:11222333000181" \
  20240101000000Z 20340101120000Z
sign ecpf 8F00112233445566 ext_ecpf \
  "$RFB/ST=SP/L=SAO PAULO/OU=RFB e-CPF A1/OU=AR VESTREL TESTE/CN=FULANO DE TAL:52998224725" \
  20240101000000Z 20330615093000Z
sign expirado 0B0C0D0E ext_ecnpj \
  "$RFB/ST=SP/L=SAO PAULO/OU=RFB e-CNPJ A1/CN=EMPRESA VENCIDA LTDA:11222333000181" \
  20200101000000Z 20210101000000Z
sign outraraiz 4A5B6C7D ext_outraraiz \
  "$RFB/ST=RJ/L=RIO DE JANEIRO/OU=RFB e-CNPJ A1/CN=OUTRA EMPRESA SA" \
  20240101000000Z 20340101000000Z
sign servidor 7E7F ext_servidor "/C=BR/O=Vestrel Teste/CN=localhost" \
  20240101000000Z 20400101000000Z

for n in ecnpj ecpf expirado outraraiz servidor; do pfx "$n"; done
rm -rf db openssl.cnf
