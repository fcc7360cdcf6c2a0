#!/usr/bin/env bash
# download.sh [SIZE] [BUILD_DIR]: one package of SIZE (256M by default; M or G, or a number of
# MiB) served over loopback HTTPS by an nginx of the bench's own, fetched in interleaved rounds
# by `vantil-update check --download` (feed request, download into memory, signature check), by
# `curl -o /dev/null` and by `vantil-update verify` of the served file (the BLAKE2b pass alone,
# no network), all trusting one throwaway CA. Prints the medians with their spread, the user and
# system time, the minor page faults, the peak memory and the server's CPU time of each, and the
# ratio of the whole check to the slower of its two peers. Run it pinned, as the figures in bench/README.md were:
#   taskset -c 13,14 bench/download.sh 1G
# ROUNDS (default 7) sets the number of rounds after one warm-up round. BENCH_OTHER_BUILD=DIR
# adds the whole check by another build's tool (DIR/tools/vantil-update) to every round.
# The server runs on the same CPUs as the clients unless BENCH_SERVER_CPUS (a taskset CPU list)
# gives it CPUs of its own, as a remote server would have: then the clients' CPUs do the client's
# work alone.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
size_text=${1:-256M}
build=$(cd "${2:-$here/../build/linux}" && pwd)
tool="$build/tools/vantil-update"
[[ -x "$tool" ]] || { echo "no vantil-update in $build/tools (build it first)" >&2; exit 1; }
case "$size_text" in
  *[Gg]) size_mib=$((${size_text%?} * 1024)) ;;
  *[Mm]) size_mib=${size_text%?} ;;
  *) size_mib=$size_text ;;
esac
[[ "$size_mib" =~ ^[1-9][0-9]*$ ]] || { echo "usage: download.sh [SIZE (256M, 1G, MiB)] [BUILD_DIR]" >&2; exit 2; }
nginx=$(command -v nginx || echo /usr/sbin/nginx)
for peer in curl openssl minisign python3 "$nginx"; do
  command -v "$peer" >/dev/null || { echo "missing $peer (scripts/setup installs it)" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/vantil-download-bench.XXXXXX")
server_pid=
cleanup() {
  [[ -n "$server_pid" ]] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

"$here/../tests/support/make-throwaway-pki" "$work/tls" >/dev/null
mkdir -p "$work/www" "$work/nginx"
cd "$work/www"
head -c $((size_mib << 20)) /dev/urandom > package.bin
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

# One worker, in the foreground of its own process, everything under the work folder.
cat > "$work/nginx/nginx.conf" <<EOF
daemon off;
master_process off;
worker_processes 1;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 64; }
http {
  access_log off;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types { application/json json; application/octet-stream bin minisig; }
  # Larger reads of the file than the default 32 KiB: less of the two CPUs goes to the server.
  output_buffers 2 1m;
  server {
    listen 127.0.0.1:$port ssl;
    ssl_certificate $work/tls/server.pem;
    ssl_certificate_key $work/tls/server.key;
    root $work/www;
  }
}
EOF
server_cpus=${BENCH_SERVER_CPUS:-}
server_pin=()
[[ -n "$server_cpus" ]] && server_pin=(taskset -c "$server_cpus")
"${server_pin[@]}" "$nginx" -p "$work/nginx" -e "$work/nginx/error.log" -c "$work/nginx/nginx.conf" </dev/null >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 100); do curl -sf --cacert "$work/tls/ca.pem" -o /dev/null "$base/latest.json" && break; sleep 0.1; done
curl -sf --cacert "$work/tls/ca.pem" -o /dev/null "$base/latest.json" || { echo "nginx did not start" >&2; cat "$work/nginx/error.log" >&2; exit 1; }

tool_cmd=("$tool" check --endpoint "$base/latest.json" --current-version 2.6.0 --download
  --pubkey-file "$work/key.pub" --cacert "$work/tls/ca.pem" --json)
"${tool_cmd[@]}" >/dev/null || { echo "vantil-update check --download failed" >&2; "${tool_cmd[@]}"; exit 1; }

where="the server on the clients' CPUs"
[[ -n "$server_cpus" ]] && where="the server on CPUs $server_cpus of its own"
echo "== ${size_mib} MiB package over loopback HTTPS (nginx $("$nginx" -v 2>&1 | sed 's|.*/||')), ${ROUNDS:-7} interleaved rounds, $where"
other_tool=
[[ -n "${BENCH_OTHER_BUILD:-}" ]] && other_tool=$(cd "$BENCH_OTHER_BUILD" && pwd)/tools/vantil-update
python3 - "$size_mib" "${ROUNDS:-7}" "$tool" "$base" "$work" "$server_pid" "$other_tool" "$server_cpus" <<'PY'
import os, statistics, subprocess, sys, time

size_mib, rounds, tool, base, work = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5]
server_pid, other_tool, own_server_cpus = int(sys.argv[6]), sys.argv[7], sys.argv[8] != ""
cpus = len(os.sched_getaffinity(0))
ca = f"{work}/tls/ca.pem"
check = [tool, "check", "--endpoint", f"{base}/latest.json", "--current-version", "2.6.0", "--download",
         "--pubkey-file", f"{work}/key.pub", "--cacert", ca, "--json"]
commands = {
    "check": (check, 0),
    "curl": (["curl", "-sf", "--cacert", ca, "-o", "/dev/null", f"{base}/package.bin"], 0),
    "verify": ([tool, "verify", "--pubkey-file", f"{work}/key.pub", "--signature-file",
                f"{work}/www/package.bin.minisig", f"{work}/www/package.bin"], 0),
    "download only": ([tool, "check", "--endpoint", f"{base}/latest.legacy.json", "--current-version", "2.6.0",
                       "--download", "--pubkey-file", f"{work}/other.pub", "--cacert", ca, "--json"], 1),
    # The tool's own footprint: the same feed request with nothing newer to fetch.
    "no download": ([tool, "check", "--endpoint", f"{base}/latest.json", "--current-version", "2.7.0",
                     "--pubkey-file", f"{work}/key.pub", "--cacert", ca, "--json"], 3),
}
if other_tool:
    commands["other build"] = ([other_tool] + check[1:], 0)

def server_cpu():
    # utime and stime of the server, in clock ticks (fields 14 and 15 of its stat line).
    fields = open(f"/proc/{server_pid}/stat").read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

def run(name):
    argv, expected = commands[name]
    server_before = server_cpu()
    started = time.perf_counter()
    child = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - started
    server = server_cpu() - server_before
    code = os.waitstatus_to_exitcode(status)
    if code != expected:
        sys.exit(f"{name} exited {code}, expected {expected}")
    return {"wall": wall, "user": usage.ru_utime, "sys": usage.ru_stime, "faults": usage.ru_minflt,
            "peak_kib": usage.ru_maxrss, "server": server}

names = list(commands)
samples = {name: [] for name in names}
for name in names:
    run(name)  # warm-up: the page cache, the server's first connection
for r in range(rounds):
    # Each round in another order, so that no command always follows the same one.
    for name in names[r % len(names):] + names[:r % len(names)]:
        samples[name].append(run(name))

def median(name, key):
    return statistics.median(s[key] for s in samples[name])

def spread(name, key):
    values = sorted(s[key] for s in samples[name])
    return f"{values[0]:.3f}-{values[-1]:.3f}"

print(f"{'':14} {'median s':>9} {'min-max s':>13} {'user s':>7} {'sys s':>6} {'faults':>7} {'peak MiB':>9} "
      f"{'server s':>9}")
for name in names:
    print(f"{name:14} {median(name, 'wall'):9.3f} {spread(name, 'wall'):>13} {median(name, 'user'):7.3f} "
          f"{median(name, 'sys'):6.3f} {median(name, 'faults'):7.0f} "
          f"{max(s['peak_kib'] for s in samples[name]) / 1024:9.1f} {median(name, 'server'):9.3f}")

peer = max(median("curl", "wall"), median("verify", "wall"))
per_round = sorted(c["wall"] / max(p["wall"], v["wall"])
                   for c, p, v in zip(samples["check"], samples["curl"], samples["verify"]))
print("== summary")
print(f"check / curl                        {median('check', 'wall') / median('curl', 'wall'):.2f}x")
print(f"check / verify alone (BLAKE2b pass) {median('check', 'wall') / median('verify', 'wall'):.2f}x")
print(f"check / max(curl, verify)           {median('check', 'wall') / peer:.2f}x (goal <= 1.05x); "
      f"per round median {statistics.median(per_round):.2f}x, {per_round[0]:.2f}-{per_round[-1]:.2f}")
print(f"download only / curl                {median('download only', 'wall') / median('curl', 'wall'):.2f}x")
if other_tool:
    print(f"other build / max(curl, verify)     {median('other build', 'wall') / peer:.2f}x")
# What the CPUs had to do: no command can end before its work (and the server's, when the server
# shares its CPUs), spread over every CPU it may use, is done.
for name in ("check", "curl"):
    if own_server_cpus:
        work = statistics.median(s["user"] + s["sys"] for s in samples[name])
        print(f"cpu    {name}: {work:.3f} s of client time on {cpus} CPUs, so no less than {work / cpus:.3f} s")
        continue
    work = statistics.median(s["user"] + s["sys"] + s["server"] for s in samples[name])
    print(f"cpu    {name}: {work:.3f} s of client and server time on {cpus} CPUs, so no less than "
          f"{work / cpus:.3f} s")
peak = max(s["peak_kib"] for s in samples["check"]) / 1024
own = max(s["peak_kib"] for s in samples["no download"]) / 1024
print(f"peak memory {peak:.1f} MiB for a {size_mib} MiB package: {peak / size_mib:.3f}x (goal <= 1.02x); "
      f"the package's share (peak less the {own:.1f} MiB of a check without download) {(peak - own) / size_mib:.3f}x")
PY
