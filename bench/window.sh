#!/usr/bin/env bash
# bench/window.sh [RUNS]: time from start to the window shown and to the first load of a page
# on a local HTTPS server, and resident memory of the whole process tree after the load, for
# the studio and for WebKitGTK's MiniBrowser on the same page, side by side under one Xvfb.
# The studio runs twice: with the feed offering a signed update (the task downloads and checks
# it) and with the feed answering 204, which shows what the update task costs on the way.
#
# Every run starts the program pinned to the same CPUs (BENCH_CPUS, default 2-5; Xvfb and the
# server get others), in a turn order that rotates from run to run, and ends after a time-out
# (BENCH_TIMEOUT seconds, default 20) if the window or the load never comes: such a run is
# counted as lost and left out of the figures. Prints the median with the spread (min-max and
# the interquartile range) of RUNS runs (default 21). BENCH_OTHER_STUDIO names another studio
# build to run beside them (one without the update task, say): with BENCH_REUSE=1 the port,
# keys and pages of the last run are kept, so that a build made for them still fits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-21}
cpus=${BENCH_CPUS:-2-5}
others=${BENCH_OTHER_CPUS:-0-1}
timeout_s=${BENCH_TIMEOUT:-20}
work="$root/build/bench-window"
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
for needed in taskset setsid xdotool Xvfb python3 "$minibrowser"; do
  command -v "$needed" >/dev/null || { echo "missing $needed" >&2; exit 2; }
done
mkdir -p "$work"

if [[ "${BENCH_REUSE:-0}" == 1 && -f "$work/port" ]]; then
  port=$(cat "$work/port")
else
  port=$(python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])")
  "$root/demo/setup.sh" "$work" "$port"
  echo "$port" >"$work/port"
fi
cmake --preset demo -B "$work/studio" -DVANTIL_HOSTED_ORIGIN="https://localhost:$port/" \
  -DVANTIL_UPDATE_PUBKEY="$(cat "$work/pki/minisign.pub.b64")" -DVANTIL_EXTRA_TRUST_ANCHOR="$work/pki/ca.pem" >/dev/null
cmake --build "$work/studio" --target vantil-studio -j "${BENCH_JOBS:-6}" >/dev/null
studio="$work/studio/src/app/vantil-studio"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
log="$work/requests.log"
server=(python3 "$root/tests/support/feed_server.py" site --root "$work/www" --cert "$work/pki/server.pem"
  --key "$work/pki/server.key" --port "$port" --log "$log" --log-times)
taskset -c "$others" "${server[@]}" &
pids+=($!)
exec {fd}<> <(:)
taskset -c "$others" Xvfb -displayfd "$fd" -screen 0 1600x1000x24 -nolisten tcp &
pids+=($!)
read -r -t 10 number <&"$fd"
export DISPLAY=":$number"
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

tree_rss_kib() {
  local total=0 pid queue=("$1")
  while ((${#queue[@]})); do
    pid=${queue[0]}
    queue=("${queue[@]:1}")
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    total=$((total + ${rss:-0}))
    for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do queue+=("$child"); done
  done
  echo "$total"
}

now() { date +%s.%N; }

# measure NAME COMMAND...: one run; appends "window_ms load_ms rss_kib" to $work/NAME.txt, or
# counts the run in $work/NAME.lost when the program died or the time-out passed first.
measure() {
  local name=$1
  shift
  : >"$log"
  local t0 t_window="" t_load="" pid deadline
  t0=$(now)
  deadline=$(awk -v a="$t0" -v s="$timeout_s" 'BEGIN { printf "%.3f", a + s }')
  # A session of its own, so that the program and every process it starts end together.
  setsid taskset -c "$cpus" "$@" >/dev/null 2>&1 &
  pid=$!
  while [[ -z "$t_window" ]] && kill -0 "$pid" 2>/dev/null && awk -v d="$deadline" -v n="$(now)" 'BEGIN { exit !(n < d) }'; do
    if [[ -n $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1) ]]; then
      t_window=$(now)
      break
    fi
    sleep 0.005
  done
  while [[ -n "$t_window" && -z "$t_load" ]] && kill -0 "$pid" 2>/dev/null &&
    awk -v d="$deadline" -v n="$(now)" 'BEGIN { exit !(n < d) }'; do
    t_load=$(awk '$3 == "/loaded" {print $1; exit}' "$log")
    [[ -n "$t_load" ]] || sleep 0.01
  done
  local rss=0
  if [[ -n "$t_load" ]]; then
    sleep 1
    rss=$(tree_rss_kib "$pid")
  fi
  kill -TERM -- "-$pid" 2>/dev/null || true
  sleep 0.2
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.3
  if [[ -z "$t_load" ]]; then
    echo "lost" >>"$work/$name.lost"
    echo "  $name: run lost ($( [[ -n "$t_window" ]] && echo "no page load" || echo "no window") within ${timeout_s} s)" >&2
    return
  fi
  awk -v a="$t0" -v w="$t_window" -v l="$t_load" -v r="$rss" \
    'BEGIN { printf "%.0f %.0f %d\n", (w - a) * 1000, (l - a) * 1000, r }' >>"$work/$name.txt"
}

names=(studio studio-feed-204 minibrowser)
[[ -n "${BENCH_OTHER_STUDIO:-}" ]] && names+=(other-studio)
run_one() {
  local offer="$work/www/downloads/latest.json"
  case $1 in
    studio) rm -f "$offer.status"; measure studio "$studio" ;;
    studio-feed-204) echo 204 >"$offer.status"; measure studio-feed-204 "$studio" ;;
    minibrowser) rm -f "$offer.status"; measure minibrowser "$minibrowser" --ignore-tls-errors "https://localhost:$port/" ;;
    other-studio) rm -f "$offer.status"; measure other-studio "$BENCH_OTHER_STUDIO" ;;
  esac
}

rm -f "$work"/*.txt "$work"/*.lost
echo "== $runs runs, programs on CPUs $cpus, Xvfb and the server on CPUs $others, ${timeout_s} s time-out per run"
for i in $(seq 0 $((runs - 1))); do
  for j in "${!names[@]}"; do run_one "${names[$(((i + j) % ${#names[@]}))]}"; done
done

python3 - "$work" "$runs" "${names[@]}" <<'PY'
import os, statistics, sys
work, runs, names = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
labels = {"studio": "studio (update offered)", "studio-feed-204": "studio (feed answers 204)",
          "minibrowser": "MiniBrowser", "other-studio": "other studio build (offered)"}

def quartiles(values):
    if len(values) < 2:
        return values[0], values[0]
    q = statistics.quantiles(values, n=4)
    return q[0], q[2]

def figure(values, scale=1.0, fmt="%.0f"):
    values = sorted(v * scale for v in values)
    q1, q3 = quartiles(values)
    return (fmt % statistics.median(values), (fmt + "-" + fmt) % (values[0], values[-1]), (fmt + "-" + fmt) % (q1, q3))

medians = {}
print("%-27s %5s  %-26s  %-26s  %-26s" % ("program", "runs", "window ms: median min-max IQR",
                                          "page load ms: median min-max IQR", "tree RSS MiB: median min-max"))
for name in names:
    path = os.path.join(work, name + ".txt")
    rows = [list(map(float, line.split())) for line in open(path)] if os.path.exists(path) else []
    lost_path = os.path.join(work, name + ".lost")
    lost = len(open(lost_path).read().split()) if os.path.exists(lost_path) else 0
    if not rows:
        print("%-27s %5s  no run completed (%d lost)" % (labels[name], 0, lost))
        continue
    window, load, rss = ([r[i] for r in rows] for i in range(3))
    medians[name] = (statistics.median(window), statistics.median(load))
    w, l, r = figure(window), figure(load), figure(rss, 1 / 1024, "%.1f")
    print("%-27s %5s  %-26s  %-26s  %-26s" % (labels[name], "%d%s" % (len(rows), " (%d lost)" % lost if lost else ""),
                                              "%s  %s  %s" % w, "%s  %s  %s" % l, "%s  %s" % r[:2]))
if {"studio", "minibrowser"} <= medians.keys():
    s, m = medians["studio"], medians["minibrowser"]
    print("window ratio studio/MiniBrowser: %.2f (goal <= 1.10); page load ratio %.2f" % (s[0] / m[0], s[1] / m[1]))
if {"studio", "studio-feed-204"} <= medians.keys():
    s, n = medians["studio"], medians["studio-feed-204"]
    print("update offered vs 204: window %+.0f ms, page load %+.0f ms (medians)" % (s[0] - n[0], s[1] - n[1]))
if {"studio", "other-studio"} <= medians.keys():
    s, o = medians["studio"], medians["other-studio"]
    print("studio vs the other build: window %+.0f ms, page load %+.0f ms (medians)" % (s[0] - o[0], s[1] - o[1]))
PY
