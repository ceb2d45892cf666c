#!/usr/bin/env bash
# Wall time of the autoplay of level one, headless and fast: bench/autoplay_level1.sh [BUILD] [RUNS]
# Prints each run and the median.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
runs="${2:-5}"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
export SDL_AUDIODRIVER=dummy
times=()
for ((i = 1; i <= runs; i++)); do
  start=$(date +%s.%N)
  "$build/quillamon" --headless --fast --mute --autoplay 1 --seed "$i" --data "$data/$i" \
    --assets "$build/assets" > "$data/out-$i.txt"
  end=$(date +%s.%N)
  t=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
  tail -1 "$data/out-$i.txt"
  printf 'run %d: %.2f s\n' "$i" "$t"
  times+=("$t")
done
median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
printf 'autoplay level 1: median %.2f s over %d runs\n' "$median" "$runs"
