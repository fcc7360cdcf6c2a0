#!/usr/bin/env bash
# verify.sh [BUILD_DIR]: `vantil-update verify` beside `minisign -V` on one 256 MiB random
# package, pre-hashed and legacy signatures made with the same key, timed side by side by
# hyperfine in one run, plus the peak resident memory of each by /usr/bin/time -v.
# BUILD_DIR is a Linux Release build (default: build/linux).
# Goals: no slower than minisign; peak memory at most the package size + 16 MiB.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build/linux}
tool="$build/tools/vantil-update"
[[ -x "$tool" ]] || { echo "no $tool: build the linux preset first" >&2; exit 2; }
for needed in minisign hyperfine /usr/bin/time python3; do
  command -v "$needed" >/dev/null || { echo "missing $needed" >&2; exit 2; }
done

size_mib=256
work=$(mktemp -d "${TMPDIR:-/tmp}/vantil-verify-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

head -c $((size_mib << 20)) /dev/urandom >package.bin
minisign -G -W -p key.pub -s key.sec >/dev/null
minisign -S -s key.sec -m package.bin -x prehashed.minisig -t $'timestamp:1\tversion:2.7.0' >/dev/null
minisign -S -l -s key.sec -m package.bin -x legacy.minisig -t $'timestamp:1\tversion:2.7.0' >/dev/null

# Commands as arrays, so that a build folder with spaces stays one word; hyperfine gets each as
# one quoted line for bash.
quoted() { printf '%q ' "$@"; }
ours() { cmd=("$tool" verify --pubkey-file key.pub --signature-file "$1" --version 2.7.0 package.bin); }
peer() { cmd=(minisign -V -q -p key.pub -x "$1" -m package.bin); }
line() { "$1" "$2" && quoted "${cmd[@]}"; }

# Both must accept before anything is timed.
for form in prehashed legacy; do
  ours "$form.minisig" && "${cmd[@]}" >/dev/null
  peer "$form.minisig" && "${cmd[@]}"
done

echo "== time: ${size_mib} MiB package =="
hyperfine --shell=bash --warmup 2 --runs 10 --export-json times.json \
  -n "vantil-update, pre-hashed" "$(line ours prehashed.minisig)" \
  -n "minisign, pre-hashed" "$(line peer prehashed.minisig)" \
  -n "vantil-update, legacy" "$(line ours legacy.minisig)" \
  -n "minisign, legacy" "$(line peer legacy.minisig)"

peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ {print $2}'; }
echo
echo "== peak resident memory =="
: >memory.txt
for form in prehashed legacy; do
  ours "$form.minisig" && echo "vantil-update, $form	$(peak_kib "${cmd[@]}")" >>memory.txt
  peer "$form.minisig" && echo "minisign, $form	$(peak_kib "${cmd[@]}")" >>memory.txt
done
echo
echo "== summary =="
python3 - "$size_mib" <<'PY'
import json, sys
size_mib = int(sys.argv[1])
results = {r["command"]: r for r in json.load(open("times.json"))["results"]}
memory = dict(line.rstrip("\n").split("\t") for line in open("memory.txt"))
limit_kib = (size_mib + 16) * 1024
ok = True
for form in ("pre-hashed", "legacy"):
    ours, peer = results[f"vantil-update, {form}"], results[f"minisign, {form}"]
    ratio = ours["mean"] / peer["mean"]
    print(f"{form:10}  vantil-update {ours['mean']*1000:7.1f} ms ± {ours['stddev']*1000:5.1f}   "
          f"minisign {peer['mean']*1000:7.1f} ms ± {peer['stddev']*1000:5.1f}   ratio {ratio:.2f}")
key = {"pre-hashed": "prehashed", "legacy": "legacy"}
for form in ("pre-hashed", "legacy"):
    ours = int(memory[f"vantil-update, {key[form]}"])
    peer = int(memory[f"minisign, {key[form]}"])
    within = ours <= limit_kib
    ok &= within
    print(f"{form:10}  peak vantil-update {ours/1024:7.1f} MiB   minisign {peer/1024:7.1f} MiB   "
          f"limit {limit_kib/1024:.0f} MiB {'ok' if within else 'EXCEEDED'}")
pre = results["vantil-update, pre-hashed"]["mean"] / results["minisign, pre-hashed"]["mean"]
print("speed goal (pre-hashed no slower than minisign):", "met" if pre <= 1.0 else f"missed by {100*(pre-1):.0f}%")
sys.exit(0 if ok else 1)
PY
