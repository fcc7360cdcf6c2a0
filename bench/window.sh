#!/usr/bin/env bash
# bench/window.sh [RUNS]: time from start to the window shown and to the first load of a page
# on a local HTTPS server, and resident memory of the whole process tree after the load, for
# the studio and for WebKitGTK's MiniBrowser on the same page, side by side under one Xvfb.
# The studio runs twice: with the feed offering a signed update (the task downloads and checks
# it) and with the feed answering 204, to show the update task adds nothing to the time to window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-7}
work="$root/build/bench-window"
minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
mkdir -p "$work"

port=$(python3 -c "import socket; s=socket.socket(); s.bind(('127.0.0.1', 0)); print(s.getsockname()[1])")
"$root/demo/setup.sh" "$work" "$port"
cmake --preset demo -B "$work/studio" -DVANTIL_HOSTED_ORIGIN="https://localhost:$port/" \
  -DVANTIL_UPDATE_PUBKEY="$(cat "$work/pki/minisign.pub.b64")" -DVANTIL_EXTRA_TRUST_ANCHOR="$work/pki/ca.pem" >/dev/null
cmake --build "$work/studio" --target vantil-studio >/dev/null
studio="$work/studio/src/app/vantil-studio"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
log="$work/requests.log"
python3 "$root/tests/support/feed_server.py" site --root "$work/www" --cert "$work/pki/server.pem" --key "$work/pki/server.key" \
  --port "$port" --log "$log" --log-times &
pids+=($!)
exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1600x1000x24 -nolisten tcp &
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

# measure NAME COMMAND...: one run; appends "window_ms load_ms rss_kib" to $work/NAME.txt
measure() {
  local name=$1
  shift
  : >"$log"
  local t0 t_window="" pid
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 3000); do
    if [[ -n $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1) ]]; then
      t_window=$(date +%s.%N)
      break
    fi
    sleep 0.005
  done
  local t_load=""
  for _ in $(seq 1 1000); do
    t_load=$(awk '$3 == "/loaded" {print $1; exit}' "$log")
    [[ -n "$t_load" ]] && break
    sleep 0.01
  done
  sleep 1
  local rss
  rss=$(tree_rss_kib "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  sleep 0.3
  awk -v a="$t0" -v w="$t_window" -v l="$t_load" -v r="$rss" \
    'BEGIN { printf "%.0f %.0f %d\n", (w - a) * 1000, (l - a) * 1000, r }' >>"$work/$name.txt"
}

rm -f "$work"/*.txt
offer="$work/www/downloads/latest.json"
for i in $(seq 1 "$runs"); do
  rm -f "$offer.status"
  measure studio "$studio"
  echo 204 >"$offer.status"
  measure studio-feed-204 "$studio"
  rm -f "$offer.status"
  measure minibrowser "$minibrowser" --ignore-tls-errors "https://localhost:$port/"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf '%-34s %14s %14s %16s\n' "program (median of $runs runs)" "window (ms)" "page load (ms)" "tree RSS (MiB)"
declare -A win
for name in studio studio-feed-204 minibrowser; do
  w=$(cut -d' ' -f1 "$work/$name.txt" | median)
  l=$(cut -d' ' -f2 "$work/$name.txt" | median)
  r=$(cut -d' ' -f3 "$work/$name.txt" | median)
  win[$name]=$w
  label=$name
  [[ $name == studio ]] && label="studio (update offered)"
  [[ $name == studio-feed-204 ]] && label="studio (feed answers 204)"
  printf '%-34s %14s %14s %16.1f\n' "$label" "$w" "$l" "$(awk -v r="$r" 'BEGIN { print r / 1024 }')"
done
awk -v s="${win[studio]}" -v m="${win[minibrowser]}" -v n="${win[studio-feed-204]}" \
  'BEGIN { printf "window ratio studio/MiniBrowser: %.2f (goal <= 1.10); update offered vs 204: %+.0f ms\n", s / m, s - n }'
