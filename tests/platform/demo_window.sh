# shellcheck shell=bash
# Sourced by the demo's window tests: a private Xvfb, the demo ($1) started with its output in
# $out and its process in $pid, $win its window once it has printed "ready".
set -euo pipefail
demo=$1
. "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
start_own_xvfb
out=$(mktemp)
trap 'rm -f "$out"; kill $XVFB_PID 2>/dev/null || true' EXIT
"$demo" >"$out" </dev/null &
pid=$!
win=$(wait_window '^DEMO$')
wait_line "$out" ready
