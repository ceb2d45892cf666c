#!/usr/bin/env bash
# The window draws only the pixels a frame changes over the picture it keeps. Under Xvfb, the
# program draws every third partly redrawn frame again whole and compares the two pictures
# (QUILLAMON_REDRAW_CHECK): the loading screen, the main menu, the level screen and the first
# step scenes of level one's autoplay, with the composed base in use. Any difference fails the
# run (exit status 3).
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

# run NAME SECONDS KEPT [ENV...]: one run, its report must say where the picture was kept.
run() {
  local name="$1" seconds="$2" kept="$3"
  shift 3
  local status=0
  env QUILLAMON_REDRAW_CHECK=3 "$@" "$program" --mute --fast --seed 1 --autoplay 1 \
    --quit-after "$seconds" --assets "$assets" --data "$work/data-$name" \
    > "$work/$name.log" 2>&1 || status=$?
  cat "$work/$name.log"
  fail() { echo "window redraw test ($name): $*" >&2; exit 1; }
  [ "$status" -eq 0 ] || fail "the program exited with $status"
  local line
  line=$(grep '^redraw (kept ' "$work/$name.log" || true)
  [ -n "$line" ] || fail "no redraw line"
  grep -q "^redraw (kept $kept)" <<<"$line" || fail "the picture was not kept $kept"
  local checked partial
  checked=$(sed -E 's/.* ([0-9]+) checked.*/\1/' <<<"$line")
  partial=$(sed -E 's/.* ([0-9]+) in part.*/\1/' <<<"$line")
  # Most frames of these scenes change a small part of the screen; hundreds are compared.
  [ "$partial" -ge 300 ] || fail "only $partial frames redrawn in part"
  [ "$checked" -ge 100 ] || fail "only $checked frames compared"
  grep -q ' 0 differ' <<<"$line" || fail "pictures differ"
  # The frames compared include frames copied from a composed base.
  local composed
  composed=$(sed -nE 's/^redraw: the composed base was made ([0-9]+) times.*/\1/p' "$work/$name.log")
  [ "${composed:-0}" -ge 1 ] || fail "no composed base was made"
  local copied
  copied=$(sed -nE 's/^redraw: the composed base .* copied into ([0-9.]+) of the screen.*/\1/p' \
    "$work/$name.log")
  awk -v c="${copied:-0}" 'BEGIN { exit !(c > 0) }' || fail "the composed base was never copied"
}

# Xvfb's GLX copies part of the back buffer out: the picture is kept there. The offscreen
# framebuffer serves windows that cannot.
run back-buffer 45 "in the back buffer"
run offscreen 30 offscreen QUILLAMON_REDRAW_OFFSCREEN=1
