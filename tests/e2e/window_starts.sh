#!/usr/bin/env bash
# Starts programs in real windows many times, several at once, on one X server, and counts
# every start that fails: no window, a "Graphics error", a wrong exit, or anything at all on
# standard error. ZELV shows a GIF and ends at the Enter it reads; MORVANTE draws a small
# picture and is ended by the close button with its exit report.
#   window_starts.sh ZELV MORVANTE WM_CLOSE [STARTS [AT_ONCE [BUSY]]]
# STARTS (40) starts, AT_ONCE (8) at a time, while BUSY (0) processes keep cores busy.
# With KEEP=DIR the working folder (every start's output and result) is copied to DIR.
zelv=$(realpath "$1") morvante=$(realpath "$2") wm_close=$(realpath "$3")
. "$(dirname "$0")/common.sh"
starts=${4:-40} at_once=${5:-8} busy=${6:-0}

"$PY" -c 'from PIL import Image; i = Image.new("P", (16, 10), 5); i.putpalette(list(range(256)) * 3); i.save("PIC.GIF", optimize=False, interlace=False)'

busy_pids=()
for ((b = 0; b < busy; b++)); do
  bash -c 'while :; do :; done' &
  busy_pids+=("$!")
done
stop_busy() {
  local p
  for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null || true; done
}
trap 'stop_busy; [ -n "${KEEP:-}" ] && cp -r "$work" "$KEEP"; cleanup' EXIT

# One start; leaves "ok" or what went wrong in result.$1.
one_start() {
  local n=$1 status=0 win
  if ((n % 2)); then
    printf '\n' | "$zelv" PIC.GIF >"out.$n" 2>"err.$n" || status=$?
    [ "$status" -eq 0 ] || { echo "zelv: status $status" >"result.$n"; return; }
  else
    "$morvante" 16 -0.75 0 1.5 1.125 16 10 >"out.$n" 2>"err.$n" &
    local pid=$!
    # A search fails now and then when another program's window goes away under it; it is
    # repeated for up to a minute.
    local deadline=$((SECONDS + 60))
    win=
    while [ -z "$win" ] && kill -0 "$pid" 2>/dev/null && ((SECONDS < deadline)); do
      win=$(xdotool search --pid "$pid" 2>/dev/null | head -n1) || true
      [ -n "$win" ] || sleep 0.2
    done
    if [ -z "$win" ] && kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid"
      wait "$pid" || true
      echo "morvante: no window within a minute" >"result.$n"
      return
    fi
    # Until the program has read its window's events the message may be missed; repeat it.
    while kill -0 "$pid" 2>/dev/null; do
      "$wm_close" "$win" 2>/dev/null || true
      sleep 0.2
    done
    wait "$pid" || status=$?
    [ "$status" -eq 1 ] || { echo "morvante: status $status" >"result.$n"; return; }
    grep -q '^Cursor or Last point evaluated:$' "out.$n" ||
      { echo "morvante: no exit report" >"result.$n"; return; }
  fi
  if grep -q 'Graphics error' "out.$n"; then
    grep 'Graphics error' "out.$n" >"result.$n"
  elif [ -s "err.$n" ]; then
    echo "standard error: $(head -n2 "err.$n")" >"result.$n"
  else
    echo ok >"result.$n"
  fi
}

# Starts run as background jobs beside the X server and the busy loops.
others=$(jobs -rp | wc -l)
running() { echo $(($(jobs -rp | wc -l) - others)); }
for ((n = 0; n < starts; n++)); do
  while (($(running) >= at_once)); do sleep 0.05; done
  one_start "$n" &
done
while (($(running) > 0)); do sleep 0.1; done
stop_busy

failures=$(grep -Lx ok result.* || true)
echo "$starts starts, $at_once at a time, $busy busy processes: $(wc -w <<<"$failures") failed"
if [ -n "$failures" ]; then
  for f in $failures; do tr '\n' ' ' <"$f"; echo; done | sort | uniq -c
  exit 1
fi
echo "window starts: passed"
