#!/usr/bin/env bash
# Wall time of the autoplay of level one, headless and fast:
#   bench/autoplay_level1.sh [BUILD] [RUNS] [REFERENCE_BUILD]
# Prints each run and the median. With a reference build the two programs run alternately
# (seed i for both in round i), each with a fresh data folder, and the ratio of the medians is
# printed: on a shared machine only figures taken side by side compare. CORES=0,1 pins the
# runs to those cores (taskset). Both read the assets of BUILD (or ASSETS=DIR).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
reference="${3:-}"
assets="${ASSETS:-$build/assets}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export SDL_AUDIODRIVER=dummy
pin=()
if [[ -n "${CORES:-}" ]]; then pin=(taskset -c "$CORES"); fi

# run LABEL BUILD SEED: prints the wall time in seconds
run() {
  local label=$1 program="$2/quillamon" seed=$3 start end
  [[ -x "$program" ]] || { echo "no program $program" >&2; exit 1; }
  start=$(date +%s.%N)
  "${pin[@]}" "$program" --headless --fast --mute --autoplay 1 --seed "$seed" \
    --data "$data/$label-$seed" --assets "$assets" > "$data/out-$label-$seed.txt" ||
    { echo "$program failed (seed $seed)" >&2; exit 1; }
  end=$(date +%s.%N)
  tail -1 "$data/out-$label-$seed.txt" >&2
  awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}

median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

times=()
refs=()
for ((i = 1; i <= runs; i++)); do
  t=$(run this "$build" "$i") || exit 1
  printf 'run %d: %.2f s\n' "$i" "$t"
  times+=("$t")
  if [[ -n "$reference" ]]; then
    r=$(run reference "$reference" "$i") || exit 1
    printf 'run %d, reference: %.2f s\n' "$i" "$r"
    refs+=("$r")
  fi
done
m=$(printf '%s\n' "${times[@]}" | median)
printf 'autoplay level 1: median %.2f s over %d runs\n' "$m" "$runs"
if [[ -n "$reference" ]]; then
  mr=$(printf '%s\n' "${refs[@]}" | median)
  printf 'reference: median %.2f s; this / reference %.2f\n' "$mr" \
    "$(awk -v a="$m" -v b="$mr" 'BEGIN { print a / b }')"
fi
