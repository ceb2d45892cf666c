#!/usr/bin/env bash
# The window draws only the pixels a frame changes over the picture it keeps. Under Xvfb, the
# program draws every third partly redrawn frame again whole and compares the two pictures
# (QUILLAMON_REDRAW_CHECK): the loading screen, the main menu, the level screen and the first
# step scenes of level one's autoplay. Any difference fails the run (exit status 3).
#   window_redraw_test.sh PROGRAM ASSETS WORKDIR
set -euo pipefail
program="$1"
assets="$2"
work="$3"
rm -rf "$work"
mkdir -p "$work"

if [ -z "${QUILLAMON_IN_XVFB:-}" ]; then
  export QUILLAMON_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 800x1100x24" "$0" "$@"
fi

status=0
QUILLAMON_REDRAW_CHECK=3 "$program" --mute --fast --seed 1 --autoplay 1 --quit-after 45 \
  --assets "$assets" --data "$work/data" > "$work/game.log" 2>&1 || status=$?
cat "$work/game.log"
[ "$status" -eq 0 ] || { echo "window redraw test: the program exited with $status" >&2; exit 1; }
line=$(grep '^redraw: ' "$work/game.log" || true)
[ -n "$line" ] || { echo "window redraw test: no redraw line" >&2; exit 1; }
checked=$(sed -E 's/.* ([0-9]+) checked.*/\1/' <<<"$line")
partial=$(sed -E 's/.* ([0-9]+) in part.*/\1/' <<<"$line")
# Most frames of these scenes change a small part of the screen; some hundreds are compared.
[ "$partial" -ge 300 ] || { echo "window redraw test: only $partial frames redrawn in part" >&2; exit 1; }
[ "$checked" -ge 100 ] || { echo "window redraw test: only $checked frames compared" >&2; exit 1; }
grep -q ' 0 differ' <<<"$line" || { echo "window redraw test: pictures differ" >&2; exit 1; }
