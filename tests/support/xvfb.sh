# Sourced by window tests: starts a private Xvfb and exports DISPLAY; stops it on exit.
# Needs Xvfb; xdotool and ImageMagick's import for driving and looking.
# Waits until a window whose title matches $1 is visible; prints its id.
wait_window() {
  local id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Prints the colour at screen coordinates ($1, $2) as "r,g,b" in 8-bit values.
pixel_at() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

# Waits until the program's output file $1 holds the line $2.
wait_line() {
  for _ in $(seq 100); do
    grep -qx "$2" "$1" && return 0
    sleep 0.1
  done
  echo "never saw '$2' in:"; cat "$1"
  return 1
}

# Starts a private Xvfb on a display number the server picks itself (no race with other
# tests starting theirs at the same time); exports DISPLAY; stops the server on exit. The
# server never resets, so a program connecting just as the last short-lived client (xdotool)
# leaves is not refused.
# $1: screen size, 1280x1024 unless given.
start_own_xvfb() {
  for tool in Xvfb xdotool import convert; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  local fifo number
  fifo=$(mktemp -u /tmp/xvfb-fd.XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${1:-1280x1024}x24" -nolisten tcp -noreset 3>"$fifo" \
    >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill $XVFB_PID 2>/dev/null || true; wait $XVFB_PID 2>/dev/null || true' EXIT
  number=$(timeout 20 head -n1 "$fifo" || true)
  rm -f "$fifo"
  [ -n "$number" ] || { echo "could not start Xvfb"; exit 1; }
  export DISPLAY=":$number"
}

# Waits up to $3 seconds (default 60) until window $1's title is exactly $2.
wait_title() {
  local deadline=$((SECONDS + ${3:-60})) name=
  while ((SECONDS < deadline)); do
    name=$(xdotool getwindowname "$1" 2>/dev/null || true)
    [ "$name" = "$2" ] && return 0
    sleep 0.1
  done
  echo "window title never became '$2' (last: '$name')"
  return 1
}

# Waits up to $2 seconds (default 30) for background process $1 of this shell to end and sets
# exit_status to its status (call it directly, not in $(...)). A process still running then is
# killed and reported as status 124.
wait_exit() {
  local deadline=$((SECONDS + ${2:-30}))
  while kill -0 "$1" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
  if kill -0 "$1" 2>/dev/null; then
    kill -KILL "$1" 2>/dev/null  # SDL takes SIGTERM for closing the window
    wait "$1" 2>/dev/null || true
    exit_status=124
    return 0
  fi
  exit_status=0
  wait "$1" || exit_status=$?
}

# Saves the content of window $1 as a PNG $4 of the emulated screen's size $2 x $3: the
# window shows the screen scaled by a whole number, centred; one pixel of each block is kept.
window_shot() {
  local WIDTH HEIGHT X Y SCREEN WINDOW scale raw left top
  eval "$(xdotool getwindowgeometry --shell "$1")"
  scale=$((WIDTH / $2))
  ((HEIGHT / $3 < scale)) && scale=$((HEIGHT / $3))
  ((scale >= 1)) || { echo "window ${WIDTH}x$HEIGHT is smaller than $2x$3"; return 1; }
  raw=$(mktemp --suffix=.png)
  timeout 20 import -window "$1" "$raw" 2>/dev/null || { rm -f "$raw"; return 1; }
  left=$(((WIDTH - $2 * scale) / 2))
  top=$(((HEIGHT - $3 * scale) / 2))
  convert "$raw" -crop "$(($2 * scale))x$(($3 * scale))+$left+$top" +repage -sample "$2x$3!" "$4"
  local status=$?
  rm -f "$raw"
  return $status
}

# Moves the pointer over pixel ($3, $4) of the emulated screen in window $1 (screen $2, WxH;
# shown scaled by a whole number, centred) and presses mouse button $5 (1 left, 3 right,
# 4 wheel up, 5 wheel down).
mouse_on() {
  local win=$1 width=${2%x*} height=${2#*x} px=$3 py=$4 WIDTH HEIGHT X Y SCREEN WINDOW scale
  eval "$(xdotool getwindowgeometry --shell "$win")"
  scale=$((WIDTH / width))
  ((HEIGHT / height < scale)) && scale=$((HEIGHT / height))
  timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool mousemove --window "$win" $(((WIDTH - width * scale) / 2 + px * scale + scale / 2)) \
    $(((HEIGHT - height * scale) / 2 + py * scale + scale / 2))
  xdotool click "$5"
}

# Sends keys to window $1: focuses it, then types the xdotool key names that follow through
# the XTEST extension. Not naming the window lets xdotool send every release even when a key
# ends the program and its window goes away; a release left out would leave the key held down
# in the server for the next program.
send_keys() {
  local win=$1
  shift
  timeout 5 xdotool windowfocus --sync "$win" 2>/dev/null || true
  xdotool key "$@"
}
