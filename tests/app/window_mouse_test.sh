#!/usr/bin/env bash
# The desktop program in a real window (under Xvfb), played with the mouse and the keyboard:
# play on the main menu, level one on the level screen, Escape opens the exit popup, its no
# button returns to the step scene. Each step waits for the scene's first settled frame, which
# the program saves with --frames, so the test follows the game at whatever speed it runs. A
# button that is still locked (the play button growing in, the landscape's intro) ignores a
# click, so a click is repeated until the next scene's frame is there instead of sleeping
# against the game's own timers.
#   window_mouse_test.sh PROGRAM ASSETS WORKDIR
set -euo pipefail
program="$1"
assets="$2"
work="$3"
rm -rf "$work"
mkdir -p "$work"
frames="$work/frames"
mkdir -p "$frames"

if [ -z "${QUILLAMON_IN_XVFB:-}" ]; then
  export QUILLAMON_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 800x1100x24" "$0" "$@"
fi

"$program" --mute --assets "$assets" --data "$work/data" --frames "$frames" > "$work/game.log" 2>&1 &
game=$!
trap 'kill $game 2>/dev/null || true' EXIT

fail() {
  echo "window test: $*" >&2
  ls "$frames" >&2 || true
  cat "$work/game.log" >&2
  exit 1
}

frames_of() { find "$frames" -name "*-$1-start.png" 2>/dev/null | wc -l || true; }

# Waits until the COUNT-th settled frame of SCENE has been saved.
wait_for() {
  local scene="$1" count="${2:-1}"
  for _ in $(seq 1 600); do
    kill -0 $game 2>/dev/null || fail "the game stopped while waiting for $scene"
    [ "$(frames_of "$scene")" -ge "$count" ] && return 0
    sleep 0.2
  done
  fail "no settled frame of $scene"
}

window=""
for _ in $(seq 1 100); do
  window=$(xdotool search --name '^Quillamon$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || fail "no window"

# Clicks a design-space point (768 x 1024, origin bottom-left) in the window.
click() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local x=$((X + $1 * WIDTH / 768)) y=$((Y + (1024 - $2) * HEIGHT / 1024))
  xdotool mousemove "$x" "$y" mousedown 1 sleep 0.1 mouseup 1
}

# Clicks a design-space point until the COUNT-th settled frame of SCENE is saved.
click_until() {
  local scene="$1" count="$2" x="$3" y="$4"
  for _ in $(seq 1 60); do
    click "$x" "$y"
    for _ in $(seq 1 5); do
      [ "$(frames_of "$scene")" -ge "$count" ] && return 0
      sleep 0.2
    done
  done
  fail "clicking ($x, $y) never led to $scene"
}

wait_for HelloWorld
click_until LevelScreen 1 367 172
click_until MakingView1 1 238 588
xdotool key --window "$window" Escape
wait_for Ad_Popup
click_until MakingView1 2 500 350 # no: back to the step scene, as it was
echo "window test: menu, level screen, step scene, popup and back, with the mouse and keys"
