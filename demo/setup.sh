#!/usr/bin/env bash
# demo/setup.sh DIR PORT: makes a fresh demo under DIR: a throwaway CA and a certificate for
# localhost, a throwaway minisign key, the hosted application, and an update feed offering a
# newer package signed with that key. Nothing here is ever trusted by the product build.
set -euo pipefail
dir=$1
port=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$dir/pki" "$dir/www"
mkdir -p "$dir/pki" "$dir/www/downloads"

cd "$dir/pki"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 7 \
  -subj "/CN=Vantil demo CA (throwaway)" -keyout ca.key -out ca.pem \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=localhost" \
  -keyout server.key -out server.csr 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 7 -extfile server.ext \
  -out server.pem 2>/dev/null
rm -f server.csr server.ext ca.srl
minisign -G -W -p minisign.pub -s minisign.key >/dev/null
base64 -w0 minisign.pub >minisign.pub.b64

cp "$here/hosted/index.html" "$dir/www/index.html"
# A stand-in for the next release's installer, signed for version 2.7.0.
printf 'MZ Vantil Studio 2.7.0 demo installer\n' >"$dir/www/downloads/vantil-studio-2.7.0-setup.exe"
minisign -S -s minisign.key -m "$dir/www/downloads/vantil-studio-2.7.0-setup.exe" \
  -x "$dir/pki/package.minisig" -t "version:2.7.0" >/dev/null
signature=$(base64 -w0 "$dir/pki/package.minisig")
cat >"$dir/www/downloads/latest.json" <<JSON
{
  "version": "2.7.0",
  "notes": "Demo release",
  "pub_date": "2026-01-15T10:00:00Z",
  "platforms": {
    "windows-x86_64": {
      "url": "https://localhost:$port/downloads/vantil-studio-2.7.0-setup.exe",
      "signature": "$signature"
    }
  }
}
JSON
