#!/usr/bin/env bash
# bench/exe-size.sh: the size of the stripped vantil-studio.exe (every dependency linked in
# statically), against the goal of 5 MB, and what it imports. Needs the windows preset's build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/windows"
cmake --build --preset windows --target vantil-studio >/dev/null
exe="$build/src/app/vantil-studio.exe"
stripped="$build/vantil-studio.stripped.exe"
x86_64-w64-mingw32-strip -o "$stripped" "$exe"
bytes=$(stat -c %s "$stripped")
python3 - "$bytes" "$(stat -c %s "$exe")" <<'PY'
import sys
stripped, unstripped = int(sys.argv[1]), int(sys.argv[2])
print(f"vantil-studio.exe stripped: {stripped} bytes = {stripped / 1e6:.2f} MB ({stripped / 2**20:.2f} MiB); "
      f"unstripped {unstripped / 1e6:.2f} MB; goal <= 5 MB: {'met' if stripped <= 5e6 else 'missed'}")
PY
echo "imports: $(x86_64-w64-mingw32-objdump -p "$stripped" | awk '/DLL Name/ {print $3}' | tr '\n' ' ')"
