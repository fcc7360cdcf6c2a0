#!/usr/bin/env bash
# extract.sh [BUILD_DIR]: extracts two ZIP packages with `vantil-update prepare` (the program's
# own preparation) and with `unzip -q`, side by side in one hyperfine run, and prints the ratios.
#   big.zip    one 256 MiB entry (compressible data, deflated) and a top-level setup.exe
#   many.zip   20,000 small files in 100 folders and a top-level setup.exe
#   deep.zip   1,000 small files 400 folders deep and a top-level setup.exe
# BUILD_DIR defaults to build/linux (the linux preset, a Release build).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
tool="$build/tools/vantil-update"
[[ -x "$tool" ]] || { echo "build vantil-update first: $tool" >&2; exit 2; }
work=${BENCH_DIR:-$(mktemp -d /tmp/vantil-bench.XXXXXX)}
trap 'rm -rf "$work"' EXIT
mkdir -p "$work"

python3 - "$work" <<'PY'
import os, random, sys, zipfile
work = sys.argv[1]
rng = random.Random(7)
# Mixed data that deflates to roughly a third: words and random bytes.
words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(4096)]
chunk = bytearray()
while len(chunk) < 1 << 20:
    chunk += rng.choice(words) + b" "
    if rng.random() < 0.05:
        chunk += rng.randbytes(16)
chunk = bytes(chunk[: 1 << 20])
with zipfile.ZipFile(os.path.join(work, "big.zip"), "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
    z.writestr("setup.exe", b"MZ" + bytes(62))
    with z.open("payload.bin", "w", force_zip64=True) as f:
        for i in range(256):
            f.write(chunk[i:] + chunk[:i])
with zipfile.ZipFile(os.path.join(work, "many.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("setup.exe", b"MZ" + bytes(62))
    for i in range(20000):
        z.writestr(f"data/d{i % 100:03d}/file{i:05d}.txt", chunk[i * 37 % 4096 : i * 37 % 4096 + 1500])
with zipfile.ZipFile(os.path.join(work, "deep.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("setup.exe", b"MZ" + bytes(62))
    for i in range(1000):
        z.writestr("d/" * 400 + f"file{i:04d}.txt", chunk[i * 37 % 4096 : i * 37 % 4096 + 100])
PY

# Commands as arrays, so that paths with spaces stay one word; hyperfine gets each as one
# quoted line for bash.
quoted() { printf '%q ' "$@"; }
mkdir -p "$work/tmp" "$work/unzip"
fresh=(rm -rf "$work/tmp" "$work/unzip")
make=(mkdir -p "$work/tmp" "$work/unzip")
for archive in big many deep; do
  ours=("$tool" prepare "$work/$archive.zip" --name Bench --version 1.0.0)
  peer=(unzip -q "$work/$archive.zip" -d "$work/unzip")
  hyperfine --shell=bash --warmup 1 --runs "${RUNS:-10}" --export-json "$work/$archive.json" \
    --prepare "$(quoted "${fresh[@]}") && $(quoted "${make[@]}")" \
    -n "prepare $archive.zip" "TMPDIR=$(quoted "$work/tmp")$(quoted "${ours[@]}") >/dev/null" \
    -n "unzip $archive.zip" "$(quoted "${peer[@]}")"
done

python3 - "$work" <<'PY'
import json, os, sys
work = sys.argv[1]
print()
print(f"{'archive':<10}{'prepare (s)':>14}{'unzip (s)':>12}{'ratio':>8}")
for archive in ("big", "many", "deep"):
    results = json.load(open(os.path.join(work, archive + ".json")))["results"]
    ours, peer = results[0]["mean"], results[1]["mean"]
    print(f"{archive + '.zip':<10}{ours:>14.3f}{peer:>12.3f}{ours / peer:>8.2f}x")
PY
