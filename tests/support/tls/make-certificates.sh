#!/bin/sh
# Makes the certificates the TLS tests serve, in <folder>: a test authority
# (ca.pem, also as ca.der) and, each as NAME.pem with its key NAME.key:
#   localhost    signed by the authority, for localhost, 127.0.0.1 and ::1
#   expired      the same names, valid only in the past
#   othername    signed by the authority, for other.invalid only
#   selfsigned   for localhost, signed by itself
# and NAME.sha256, the hex SHA-256 of each certificate's DER bytes, as the
# manual page tells a user to make it. Nothing outside <folder> is touched.
set -eu
out=$1
mkdir -p "$out"
cd "$out"
[ -f done ] && exit 0
export OPENSSL_CONF=/dev/null
days_back() { date -u -d "@$(( $(date +%s) - $1 * 86400 ))" +%Y%m%d%H%M%SZ; }

cat > server.ext <<'X'
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
X
sed 's/^subjectAltName=.*/subjectAltName=DNS:other.invalid/' server.ext > othername.ext
sed '/^authorityKeyIdentifier/d' server.ext > selfsigned.ext

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 3650 \
    -subj "/CN=Tovrin Test Authority" -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl x509 -in ca.pem -outform der -out ca.der

sign() {  # name extensions [x509 options...]
    name=$1 ext=$2
    shift 2
    openssl req -new -newkey rsa:2048 -nodes -keyout "$name.key" -out "$name.csr" -subj "/CN=localhost" 2>/dev/null
    openssl x509 -req -in "$name.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -extfile "$ext" \
        -out "$name.pem" "$@" 2>/dev/null
}
sign localhost server.ext -days 3650
sign othername othername.ext -days 3650
# An expired certificate needs a start in the past: the ca command takes dates.
openssl req -new -newkey rsa:2048 -nodes -keyout expired.key -out expired.csr -subj "/CN=localhost" 2>/dev/null
mkdir -p ca.db && : > ca.db/index && echo 01 > ca.db/serial
cat > ca.cnf <<X
[ca]
default_ca=test
[test]
dir=.
database=ca.db/index
serial=ca.db/serial
new_certs_dir=ca.db
default_md=sha256
policy=any
[any]
commonName=supplied
X
openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in expired.csr -out expired.pem -notext \
    -startdate "$(days_back 30)" -enddate "$(days_back 1)" -extfile server.ext 2>/dev/null
openssl req -x509 -newkey rsa:2048 -nodes -keyout selfsigned.key -out selfsigned.pem -days 3650 \
    -subj "/CN=localhost" -extensions v3 -config /dev/stdin 2>/dev/null <<X
[req]
distinguished_name=dn
[dn]
[v3]
$(cat selfsigned.ext)
X
for name in localhost expired othername selfsigned; do
    openssl x509 -in "$name.pem" -outform der | openssl dgst -sha256 -r | cut -d' ' -f1 > "$name.sha256"
done
touch done
