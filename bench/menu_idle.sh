#!/usr/bin/env bash
# The main menu left alone in a window under Xvfb: the program's CPU (share of one core), the X
# server's, and the frames the program presents, from 12 s to 32 s after the start (the menu,
# after the loading screen).
#   bench/menu_idle.sh [-r RUNS] [-s START] PROGRAM [PROGRAM...]   (START: seconds, 12)
# With several programs the runs alternate (A B A B ...), so a busy machine weighs on each
# alike; compare them by the ratio of their medians, not by the figures alone. Each run prints
# its figures; the last lines give each program's medians. The CPU is read from
# /proc/PID/stat (user + system, every thread, llvmpipe's included), the frames from the
# program's redraw report (QUILLAMON_REDRAW_REPORT: frames presented in its last 20 s and the
# share of the screen redrawn in an average frame drawn in part, over the whole run, the loading
# screen included). LP_NUM_THREADS and the like pass through.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=3
start=12
while getopts "r:s:" opt; do
  case "$opt" in
    r) runs="$OPTARG" ;;
    s) start="$OPTARG" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -ge 1 ] || { echo "usage: $0 [-r RUNS] [-s START] PROGRAM [PROGRAM...]" >&2; exit 2; }
assets="${QUILLAMON_ASSETS:-$root/build/assets}"

if [ -z "${QUILLAMON_IN_XVFB:-}" ]; then
  export QUILLAMON_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 800x1100x24" "$0" -r "$runs" -s "$start" "$@"
fi
export SDL_AUDIODRIVER=dummy
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ticks=$(getconf CLK_TCK)
xvfb=$(pgrep -x Xvfb -P "$PPID" | head -1)  # xvfb-run, our parent, started it
end=$((start + 20))

cpu_ticks() {  # utime + stime of a process
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

declare -A results
for ((i = 1; i <= runs; i++)); do
  for p in $(seq 1 $#); do
    program="${!p}"
    log="$work/run-$i-$p.log"
    QUILLAMON_REDRAW_REPORT=1 "$program" --mute --assets "$assets" --data "$work/data-$i-$p" \
      --quit-after $((end + 1)) > "$log" 2>&1 &
    pid=$!
    sleep "$start"
    a=$(cpu_ticks "$pid")
    xa=$(cpu_ticks "$xvfb")
    sleep 20
    b=$(cpu_ticks "$pid")
    xb=$(cpu_ticks "$xvfb")
    wait "$pid" || { echo "run $i of $program failed:" >&2; cat "$log" >&2; exit 1; }
    share() { awk -v a="$1" -v b="$2" -v t="$ticks" 'BEGIN { printf "%.1f", (b - a) / t / 20 * 100 }'; }
    cpu=$(share "$a" "$b")
    xcpu=$(share "$xa" "$xb")
    frames=$(sed -nE 's/^redraw: ([0-9]+) frames presented in the last 20 s.*/\1/p' "$log")
    late=$(sed -nE 's/^redraw: .*, ([0-9]+) of them over 25 ms.*/\1/p' "$log")
    fps=$(awk -v f="$frames" 'BEGIN { printf "%.1f", f / 20 }')
    share=$(sed -nE 's/.*in part \(([0-9.]+) of the screen.*/\1/p' "$log")
    printf '%s run %d: %s %% of a core (Xvfb %s %%), %s fps (%s frames late), %s of the screen a partial frame\n' \
      "$program" "$i" "$cpu" "$xcpu" "$fps" "$late" "$share"
    sed -n 's/^redraw: a frame/  a frame/p' "$log"
    results[$p]+="$cpu $fps $share $xcpu"$'\n'
  done
done
median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
for p in $(seq 1 $#); do
  program="${!p}"
  cpu=$(printf '%s' "${results[$p]}" | awk 'NF { print $1 }' | median)
  fps=$(printf '%s' "${results[$p]}" | awk 'NF { print $2 }' | median)
  share=$(printf '%s' "${results[$p]}" | awk 'NF { print $3 }' | median)
  xcpu=$(printf '%s' "${results[$p]}" | awk 'NF { print $4 }' | median)
  printf 'median of %d: %s: %s %% of a core (Xvfb %s %%), %s fps, %s of the screen redrawn\n' \
    "$runs" "$program" "$cpu" "$xcpu" "$fps" "$share"
done
