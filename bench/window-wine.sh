#!/usr/bin/env bash
# bench/window-wine.sh [RUNS]: time from start to the window shown under Wine, side by side in
# one run and one prefix: a minimal Win32 window program of our own (the peer) and the studio.
# The studio runs as
#   - a build for a loopback origin where nothing listens (its update check fails at once),
#   - the same without its update task,
#   - a build 2.6.0 for a local HTTPS origin whose feed offers 2.7.0 (the task fetches the feed
#     and downloads and checks the package while the window comes up),
#   - the same origin built as 2.7.0, so the feed offers nothing newer,
# to show that the update task adds nothing to the time to window. A minimal window that imports
# the studio's system DLLs shows what Wine's loading of them costs. Under Wine the studio shows
# the missing-runtime message, which is all Wine can show. Needs the windows preset's build;
# the feed builds (the "windows-demo" preset) go to build/bench-window-wine/.
# BENCH_CPUS (e.g. 13,14) pins the feed server and Wine to those CPUs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-21}
build="$root/build/windows"
work="$root/build/bench-window-wine"
pin=()
[[ -n ${BENCH_CPUS:-} ]] && pin=(taskset -c "$BENCH_CPUS")
cmake --build --preset windows --target bench_window_timer bench_minimal_window bench_minimal_window_imports \
  bench_studio bench_studio_no_task >/dev/null

# The feed's origin: a port kept from the last run while it is free, so that the builds stay.
mkdir -p "$work"
port=$(cat "$work/port" 2>/dev/null || true)
if [[ -z "$port" ]] || ! python3 -c "import socket,sys; s=socket.socket(); s.bind(('127.0.0.1', int(sys.argv[1])))" "$port" 2>/dev/null; then
  port=$(python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])")
fi
if [[ ! -f "$work/pki/ca.pem" || $(cat "$work/feed-port" 2>/dev/null) != "$port" ]]; then
  "$root/demo/setup.sh" "$work" "$port" >/dev/null
  echo "$port" >"$work/feed-port"
fi
echo "$port" >"$work/port"
# studio_for VERSION NAME: the studio for the feed's origin, built as VERSION, copied to NAME.
studio_for() {
  cmake --preset windows-demo -B "$work/studio" -DVANTIL_HOSTED_ORIGIN="https://localhost:$port/" \
    -DVANTIL_UPDATE_PUBKEY="$(cat "$work/pki/minisign.pub.b64")" -DVANTIL_EXTRA_TRUST_ANCHOR="$work/pki/ca.pem" \
    -DVANTIL_VERSION="$1" >"$work/configure.log"
  cmake --build "$work/studio" --target vantil-studio -j "${BENCH_JOBS:-6}" >"$work/build.log"
  cp "$work/studio/src/app/vantil-studio.exe" "$work/$2"
}
studio_for 2.6.0 studio-offered.exe
studio_for 2.7.0 studio-current.exe

server=""
trap '[[ -n $server ]] && kill "$server" 2>/dev/null; wait 2>/dev/null || true' EXIT
log="$work/requests.log"
: >"$log"
"${pin[@]}" python3 "$root/tests/support/feed_server.py" site --root "$work/www" --cert "$work/pki/server.pem" \
  --key "$work/pki/server.key" --port "$port" --log "$log" &
server=$!

# Each program alone in a folder of its own, as an installed program is: Wine looks for every
# imported DLL in the program's folder first, and from the build's folder of 200 files the studio
# came up about 30 ms later than the same program from a folder of its own.
programs=()
place() {
  rm -rf "$work/run/$1" && mkdir -p "$work/run/$1" && cp "$2" "$work/run/$1/$3"
  local path="$work/run/$1/$3"
  programs+=("Z:${path//\//\\}")
}
place minimal "$build/tests/bench_minimal_window.exe" minimal_window.exe
place studio "$build/tests/bench_studio.exe" vantil-studio.exe
place no-task "$build/tests/bench_studio_no_task.exe" vantil-studio.exe
place imports "$build/tests/bench_minimal_window_imports.exe" minimal_window.exe
place offered "$work/studio-offered.exe" vantil-studio.exe
place current "$work/studio-current.exe" vantil-studio.exe
out="$build/bench-window-wine.txt"
VANTIL_WINE_SCREEN=1920x1200 "${pin[@]}" "$root/tests/support/wine-gui-run" "$build/wineprefix-bench" \
  "$build/tests/bench_window_timer.exe" "$runs" "${programs[@]}" | tr -d '\r' >"$out"
python3 - "$out" "$runs" "$log" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
names = ["minimal Win32 window", "vantil-studio.exe", "vantil-studio.exe without update task",
         "minimal window importing the studio's DLLs", "vantil-studio.exe, feed offers an update",
         "vantil-studio.exe, feed offers nothing newer"]
times = {i: [float(ms) for idx, ms in rows if int(idx) == i and float(ms) >= 0] for i in range(len(names))}
print(f"start to window shown under Wine, {sys.argv[2]} runs each, interleaved:")
for i, name in enumerate(names):
    t = times[i]
    print(f"  {name:45s} median {statistics.median(t):7.1f} ms  mean {statistics.mean(t):7.1f} ± {statistics.stdev(t):5.1f}"
          f"  min {min(t):7.1f}  max {max(t):7.1f}")
median = {i: statistics.median(times[i]) for i in times}
peer = median[0]
print(f"  ratio studio / minimal window: {median[1] / peer:.2f} (goal <= 1.10); "
      f"with the feed offering an update {median[4] / peer:.2f}")
print(f"  update task: {median[1] - median[2]:+.1f} ms on the median (nothing listening vs no task); "
      f"update offered vs nothing newer {median[4] - median[5]:+.1f} ms")
print(f"  loading the studio's system DLLs: {median[3] - peer:+.1f} ms on the median "
      f"(studio / minimal window with the same imports: {median[1] / median[3]:.2f})")
requests = [line.split() for line in open(sys.argv[3]) if line.strip()]
feeds = sum(1 for r in requests if r[-1].endswith("latest.json"))
packages = sum(1 for r in requests if r[-1].endswith("-setup.exe"))
print(f"  the feed builds asked for the feed {feeds} times and downloaded the offered package {packages} times")
PY
