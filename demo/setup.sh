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

"$here/../tests/support/make-throwaway-pki" "$dir/pki"

cp "$here/hosted/index.html" "$dir/www/index.html"
# A stand-in for the next release's installer, signed for version 2.7.0.
printf 'MZ Vantil Studio 2.7.0 demo installer\n' >"$dir/www/downloads/vantil-studio-2.7.0-setup.exe"
minisign -S -s "$dir/pki/minisign.key" -m "$dir/www/downloads/vantil-studio-2.7.0-setup.exe" \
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
