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
# BENCH_CPUS (e.g. 13,14) pins the feed server and Wine to those CPUs. BENCH_OTHER_BUILD=DIR
# adds another windows build's studio (DIR/tests/bench_studio.exe, for a loopback origin where
# nothing listens) to every round, to compare two builds in the same run.
# Prints each program's median, quartiles and range, the ratios of the medians and of the
# minima, and the machine's load average before and after.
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
other=""
if [[ -n ${BENCH_OTHER_BUILD:-} ]]; then
  other=$(cd "$BENCH_OTHER_BUILD" && pwd)
  place other "$other/tests/bench_studio.exe" vantil-studio.exe
fi
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
out="$build/bench-window-wine.txt"
VANTIL_WINE_SCREEN=1920x1200 "${pin[@]}" "$root/tests/support/wine-gui-run" "$build/wineprefix-bench" \
  "$build/tests/bench_window_timer.exe" "$runs" "${programs[@]}" | tr -d '\r' >"$out"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
python3 - "$out" "$runs" "$log" "$other" "$load_before" "$load_after" "${BENCH_CPUS:-any}" <<'PY'
import statistics, sys
out, runs, log, other, load_before, load_after, cpus = sys.argv[1:8]
rows = [line.split() for line in open(out) if line.strip()]
names = ["minimal Win32 window (the peer)", "studio", "studio without the update task",
         "minimal window with the studio's imports", "studio, feed offers an update",
         "studio, feed offers nothing newer"]
if other:
    names.append(f"studio of {other}")
times = {i: sorted(float(ms) for idx, ms in rows if int(idx) == i and float(ms) >= 0) for i in range(len(names))}
print(f"start to window shown under Wine, {runs} starts each, interleaved; CPUs {cpus}; "
      f"load average {load_before} before, {load_after} after")
print(f"  {'':42s} {'median':>7s} {'quartiles':>15s} {'min':>7s} {'max':>7s}  (ms)")
for i, name in enumerate(names):
    t = times[i]
    lost = int(runs) - len(t)
    q = statistics.quantiles(t, n=4) if len(t) > 1 else [t[0]] * 3
    print(f"  {name:42s} {statistics.median(t):7.1f} {q[0]:7.1f}-{q[2]:<7.1f} {min(t):7.1f} {max(t):7.1f}"
          + (f"  ({lost} without a window)" if lost else ""))
median = {i: statistics.median(times[i]) for i in times}
low = {i: min(times[i]) for i in times}
def ratio(a, b):
    return f"{median[a] / median[b]:.2f} (minima {low[a] / low[b]:.2f})"
print(f"  studio / minimal window: {ratio(1, 0)}; goal <= 1.10 on the medians")
print(f"  with the feed offering an update: {ratio(4, 0)}; offering nothing newer: {ratio(5, 0)}")
print(f"  update task: {median[1] - median[2]:+.1f} ms on the median (nothing listening vs no task); "
      f"update offered vs nothing newer {median[4] - median[5]:+.1f} ms")
print(f"  the studio's imports: {median[3] - median[0]:+.1f} ms on the median "
      f"(studio / minimal window with the same imports: {ratio(1, 3)})")
if other:
    print(f"  other build / minimal window: {ratio(6, 0)}; studio / other build: {ratio(1, 6)}")
requests = [line.split() for line in open(log) if line.strip()]
feeds = sum(1 for r in requests if r[-1].endswith("latest.json"))
packages = sum(1 for r in requests if r[-1].endswith("-setup.exe"))
print(f"  the feed builds asked for the feed {feeds} times and downloaded the offered package {packages} times")
PY
