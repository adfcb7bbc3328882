# shellcheck shell=bash
# Sourced by the end-to-end tests: a private X server, a fresh working folder, programs started
# in the background and stopped on exit, and the checks of check.py.
set -euo pipefail
e2e_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$e2e_dir/../support/xvfb.sh"

PY=/usr/bin/python3
"$PY" -c 'import PIL' 2>/dev/null || { echo "SKIP: $PY with PIL is not installed"; exit 77; }
start_own_xvfb

work=$(mktemp -d)
cd "$work"
export XDG_STATE_HOME="$work/state"  # the explorers' history of views
started=()
cleanup() {
  local p
  for p in "${started[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
  exec 3>&- 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT  # a test stopped by its timeout cleans up too

check() { "$PY" "$e2e_dir/check.py" "$@"; }

# Runs a program in the background in the working folder, stdout to file $1, stderr to $1.err.
# Standard input is a pipe kept open (on fd 3) until the test ends, so that a program reading it
# waits for Enter from the window rather than seeing the end of input. Sets $pid.
launch() {
  local out=$1
  shift
  if [ ! -p stdin.fifo ]; then
    mkfifo stdin.fifo
    exec 3<>stdin.fifo
  fi
  "$@" >"$out" 2>"$out.err" <stdin.fifo 3>&- &
  pid=$!
  started+=("$pid")
}

# Fails with $1 unless the command after it succeeds within $2 seconds; retried every 0.2 s.
# The last failure's output is shown.
eventually() {
  local what=$1 deadline=$((SECONDS + $2)) log
  shift 2
  log=$(mktemp)
  while ! "$@" >"$log" 2>&1; do
    if ((SECONDS >= deadline)); then
      echo "FAIL: $what"
      cat "$log"
      rm -f "$log"
      return 1
    fi
    sleep 0.2
  done
  rm -f "$log"
}

# Prints the id of the visible window whose title matches $1, waiting up to a minute.
window_of() {
  local _
  for _ in 1 2 3 4 5 6; do wait_window "$1" && return 0; done
  return 1
}

# Ends the test with a message, and what the last program printed.
die() {
  echo "FAIL: $*"
  local f
  for f in out.txt out.txt.err; do
    [ -s "$f" ] && { echo "--- $f"; cat "$f"; }
  done
  exit 1
}

# Checks that process $1 ends within $3 seconds with status $2.
expect_exit() {
  wait_exit "$1" "$3"
  [ "$exit_status" = "$2" ] || die "exit status $exit_status, expected $2"
}

# Checks that file $1 holds each of the following lines, exactly.
expect_lines() {
  local file=$1 line
  shift
  for line in "$@"; do
    grep -qxF -- "$line" "$file" || die "no line '$line' in $file"
  done
}

# Checks that file $1 is an explorer's exit report, apart from its authorship line: program
# $2, version $3, Try line $4, last period $5, point lines $6 and $7.
expect_report() {
  local expected
  expected=$(mktemp)
  {
    printf '\nThank you for using %s version %s' "$2" "$3"
    printf '\n%s requires SuperVGA and files in SVGA256.BGI\n' "$2"
    printf '\nusage:'
    printf '\n%s max_iter x_center y_center x_delta y_delta maxx maxy' "$2"
    printf '\nparameter  default   minimum   maximum'
    printf '\nMAX_ITER   16384        1        2^31'
    printf '\nX_CENTER  -0.75      -2.0       +2.0'
    printf '\nY_CENTER   0.0       -2.0       +2.0'
    printf '\nX_DELTA    1.5        1e-70     +2.0'
    printf '\nY_DELTA    1.125      1e-70     +2.0'
    printf '\nMAX_X      320          1       1024'
    printf '\nMAX_Y      200          1        768'
    printf '\nBRIGHT     0.75        0.0       1.0'
    printf '\nESC will quit the program'
    printf '\nTry:%s\n' "$4"
    printf '\nLast period found: %s' "$5"
    printf '\nCursor or Last point evaluated:\n'
    printf '%s\n%s\n' "$6" "$7"
  } >"$expected"
  # Line 3 is the authorship line, whose wording is free.
  if ! sed 3d "$1" | cmp -s - "$expected"; then
    echo "exit report differs (without its line 3):"
    sed 3d "$1" | diff "$expected" - || true
    rm -f "$expected"
    die "wrong exit report"
  fi
  rm -f "$expected"
}

# The number in the line "Last period found: N" of file $1.
reported_period() {
  sed -n 's/^Last period found: \([0-9]*\)$/\1/p' "$1"
}

# Takes a screenshot of window $1, whose emulated screen is $2 (WxH), into shot.png and checks
# that it shows image file $3 in the file's palette; further arguments go to "check.py screen".
shows() {
  local win=$1 size=$2 file=$3
  shift 3
  window_shot "$win" "${size%x*}" "${size#*x}" shot.png && check screen "$file" shot.png "$@"
}

# Takes a screenshot of window $1 (screen $2, WxH) into shot.png and checks that its pixels
# show entries of image file $3's palette: further arguments x,y=index.
shows_colours() {
  local win=$1 size=$2 file=$3
  shift 3
  window_shot "$win" "${size%x*}" "${size#*x}" shot.png && check colour "$file" shot.png "$@"
}
