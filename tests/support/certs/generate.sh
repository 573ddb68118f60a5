#!/usr/bin/env bash
# Makes the loopback test server's certificates: a test CA that the tests tell the client to
# trust, a server certificate signed by it for localhost, 127.0.0.1 and 127.0.0.2 (the second
# instance, which stands for the remote host on the same port), and a self-signed certificate
# for the same names that nobody trusts. Run once; the results are committed.
# Validity runs from 2020 to 2055 so that a machine with a skewed clock still accepts them.
# The CA's key is thrown away, so nothing else can ever be signed with this CA.
set -euo pipefail
cd "$(dirname "$0")"
start=20200101000000Z
end=20550101000000Z
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/db"
touch "$tmp/db/index.txt"
echo 1000 > "$tmp/db/serial"

cat > "$tmp/ca.cnf" <<CNF
[ca]
default_ca = testca
[testca]
dir = $tmp/db
database = \$dir/index.txt
serial = \$dir/serial
new_certs_dir = \$dir
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[anything]
commonName = supplied
organizationName = optional
[ca_ext]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server_ext]
basicConstraints = CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1,IP:127.0.0.2
authorityKeyIdentifier = keyid
CNF

sign() {  # sign <csr> <out> <extensions> [selfsign-key]
  local extra=()
  if [ $# -ge 4 ]; then extra=(-selfsign -keyfile "$4"); else extra=(-cert ca.crt -keyfile "$tmp/ca.key"); fi
  openssl ca -batch -notext -config "$tmp/ca.cnf" -startdate "$start" -enddate "$end" \
    -extensions "$3" "${extra[@]}" -in "$1" -out "$2" 2>/dev/null
}

openssl req -new -newkey rsa:2048 -nodes -subj "/CN=Dorvia Test CA/O=Dorvia Tests" \
  -keyout "$tmp/ca.key" -out "$tmp/ca.csr" 2>/dev/null
sign "$tmp/ca.csr" ca.crt ca_ext "$tmp/ca.key"

openssl req -new -newkey rsa:2048 -nodes -subj "/CN=localhost/O=Dorvia Tests" \
  -keyout server.key -out "$tmp/server.csr" 2>/dev/null
sign "$tmp/server.csr" server.crt server_ext

# Self-signed, so no CA the tests trust vouches for it.
openssl req -new -newkey rsa:2048 -nodes -subj "/CN=localhost/O=Untrusted Tests" \
  -keyout untrusted.key -out "$tmp/untrusted.csr" 2>/dev/null
sign "$tmp/untrusted.csr" untrusted.crt server_ext untrusted.key
