#!/usr/bin/env bash
# download.sh [BUILD_DIR] [SIZE_MIB]: a package (256 MiB by default) served by one loopback
# HTTPS server (openssl s_server -WWW), fetched side by side by `vantil-update check --download`
# (feed request, download into memory, signature check) and by `curl -o /dev/null`, both
# trusting the same throwaway CA. Prints hyperfine's timings, the time ratio and the peak
# memory of each (from /usr/bin/time -v) against the package size.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build/linux}" && pwd)
size_mib=${2:-256}
tool="$build/tools/vantil-update"
[[ -x "$tool" ]] || { echo "no vantil-update in $build/tools (build it first)" >&2; exit 1; }
for peer in curl openssl minisign hyperfine /usr/bin/time python3; do
  command -v "$peer" >/dev/null || { echo "missing $peer" >&2; exit 1; }
done

work=$(mktemp -d)
server_pid=
cleanup() { [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

"$here/../tests/support/make-throwaway-pki" "$work/tls" >/dev/null
mkdir -p "$work/www"
cd "$work/www"
head -c $((size_mib * 1024 * 1024)) /dev/urandom > package.bin
minisign -G -W -p "$work/key.pub" -s "$work/key.sec" >/dev/null
# A second key: a check against it stops at the key id. Offered with a legacy signature (no
# digest is taken while the bytes arrive), that times the download alone.
minisign -G -W -p "$work/other.pub" -s "$work/other.sec" >/dev/null
minisign -S -s "$work/key.sec" -m package.bin -x package.bin.minisig \
  -t "$(printf 'timestamp:1\tfile:package.bin\tversion:2.7.0')" >/dev/null
minisign -S -l -s "$work/key.sec" -m package.bin -x package.bin.legacy.minisig \
  -t "$(printf 'timestamp:1\tfile:package.bin\tversion:2.7.0')" >/dev/null

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
base="https://localhost:$port"
for form in "" .legacy; do
  python3 - "$base" "package.bin$form.minisig" > "latest$form.json" <<'PY'
import base64, json, sys
sig = base64.b64encode(open(sys.argv[2], "rb").read()).decode()
print(json.dumps({"version": "2.7.0", "platforms": {"windows-x86_64": {"url": sys.argv[1] + "/package.bin", "signature": sig}}}))
PY
done

openssl s_server -quiet -WWW -accept "127.0.0.1:$port" -cert "$work/tls/server.pem" -key "$work/tls/server.key" \
  </dev/null >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 100); do curl -sf --cacert "$work/tls/ca.pem" -o /dev/null "$base/latest.json" && break; sleep 0.1; done

# Commands as arrays, so that paths with spaces stay one word; hyperfine gets each as one
# quoted line for bash.
quoted() { printf '%q ' "$@"; }
tool_cmd=("$tool" check --endpoint "$base/latest.json" --current-version 2.6.0 --download
  --pubkey-file "$work/key.pub" --cacert "$work/tls/ca.pem" --json)
fetch_cmd=("$tool" check --endpoint "$base/latest.legacy.json" --current-version 2.6.0 --download
  --pubkey-file "$work/other.pub" --cacert "$work/tls/ca.pem" --json)
hash_cmd=("$tool" verify --pubkey-file "$work/key.pub" --signature-file package.bin.minisig package.bin)
curl_cmd=(curl -sf --cacert "$work/tls/ca.pem" -o /dev/null "$base/package.bin")
"${tool_cmd[@]}" >/dev/null || { echo "vantil-update check --download failed" >&2; "${tool_cmd[@]}"; exit 1; }

echo "== ${size_mib} MiB package over loopback HTTPS (openssl s_server -WWW)"
hyperfine --shell=bash --warmup 1 --runs "${RUNS:-5}" --export-json "$work/times.json" \
  -n vantil-update "$(quoted "${tool_cmd[@]}")" -n curl "$(quoted "${curl_cmd[@]}")" \
  -i -n "vantil-update, download only" "$(quoted "${fetch_cmd[@]}")" \
  -n "vantil-update verify, no download" "$(quoted "${hash_cmd[@]}")"

peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }
tool_kib=$(peak_kib "${tool_cmd[@]}")
curl_kib=$(peak_kib "${curl_cmd[@]}")

python3 - "$work/times.json" "$tool_kib" "$curl_kib" "$size_mib" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
tool, curl, fetch = runs["vantil-update"], runs["curl"], runs["vantil-update, download only"]
check = runs["vantil-update verify, no download"]
tool_kib, curl_kib, size_mib = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
print("== summary")
print("time   vantil-update %.3f s ± %.3f, curl %.3f s ± %.3f, ratio %.2fx (goal <= 1.10x)"
      % (tool["mean"], tool["stddev"], curl["mean"], curl["stddev"], tool["mean"] / curl["mean"]))
print("       download only (refused at the key id, nothing hashed) %.3f s, ratio %.2fx"
      % (fetch["mean"], fetch["mean"] / curl["mean"]))
print("       signature check alone (verify of the cached file: BLAKE2b pass, no network) %.3f s, ratio %.2fx"
      % (check["mean"], check["mean"] / curl["mean"]))
print("memory vantil-update peak %.1f MiB, curl peak %.1f MiB, package %d MiB, vantil-update/package %.2fx (goal <= 1.60x)"
      % (tool_kib / 1024, curl_kib / 1024, size_mib, tool_kib / 1024 / size_mib))
PY
