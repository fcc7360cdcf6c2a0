#!/usr/bin/env bash
# bench/window-wine.sh [RUNS]: time from start to the window shown under Wine, side by side in
# one run and one prefix: a minimal Win32 window program of our own (the peer), the studio,
# and the studio without its update task (to show that the task adds nothing to the time to
# window). The studio builds use a loopback origin where nothing listens; under Wine they show
# the missing-runtime message, which is all Wine can show. Needs the windows preset's build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-21}
build="$root/build/windows"
cmake --build --preset windows --target bench_window_timer bench_minimal_window bench_minimal_window_imports \
  bench_studio bench_studio_no_task >/dev/null
out="$build/bench-window-wine.txt"
VANTIL_WINE_SCREEN=1920x1200 "$root/tests/support/wine-gui-run" "$build/wineprefix-bench" \
  "$build/tests/bench_window_timer.exe" "$runs" \
  "Z:${build//\//\\}\\tests\\bench_minimal_window.exe" \
  "Z:${build//\//\\}\\tests\\bench_studio.exe" "Z:${build//\//\\}\\tests\\bench_studio_no_task.exe" \
  "Z:${build//\//\\}\\tests\\bench_minimal_window_imports.exe" | tr -d '\r' >"$out"
python3 - "$out" "$runs" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
names = ["minimal Win32 window", "vantil-studio.exe", "vantil-studio.exe without update task",
         "minimal window importing the studio's DLLs"]
times = {i: [float(ms) for idx, ms in rows if int(idx) == i and float(ms) >= 0] for i in range(4)}
print(f"start to window shown under Wine, {sys.argv[2]} runs each, interleaved:")
for i, name in enumerate(names):
    t = times[i]
    print(f"  {name:40s} median {statistics.median(t):7.1f} ms  mean {statistics.mean(t):7.1f} ± {statistics.stdev(t):5.1f}"
          f"  min {min(t):7.1f}  max {max(t):7.1f}")
peer, studio, no_task = (statistics.median(times[i]) for i in range(3))
print(f"  ratio studio / minimal window: {studio / peer:.2f} (goal <= 1.10)")
print(f"  update task: {studio - no_task:+.1f} ms on the median")
imports = statistics.median(times[3])
print(f"  loading the studio's system DLLs: {imports - peer:+.1f} ms on the median "
      f"(studio / minimal window with the same imports: {studio / imports:.2f})")
PY
