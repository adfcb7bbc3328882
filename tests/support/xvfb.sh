# Sourced by window tests: starts a private Xvfb and exports DISPLAY; stops it on exit.
# Needs Xvfb; xdotool and ImageMagick's import for driving and looking.
start_xvfb() {
  for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
  done
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.1
    done
    if kill -0 "$XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      export DISPLAY=":$n"
      trap 'kill $XVFB_PID 2>/dev/null; wait $XVFB_PID 2>/dev/null' EXIT
      return 0
    fi
  done
  echo "could not start Xvfb"
  exit 1
}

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
