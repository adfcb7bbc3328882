#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, address and undefined sanitizers) in build-fuzz/ and runs
# them, each from its seeds in fuzz/corpus/<target>/, writing what they find to
# fuzz/crashes/<target>/ (crash-*, leak-*, timeout-*, oom-*).
#
#   scripts/fuzz.sh [--time SECONDS] [--jobs N] [TARGET...]
#       Campaign: the named targets (default all) at the same time, each for SECONDS (default
#       3600) with N worker processes (-fork; default the cores shared among the targets). The
#       working corpus grows in build-fuzz/corpus/<target>/, the log is
#       build-fuzz/logs/<target>.log. Findings do not stop a campaign.
#   scripts/fuzz.sh --smoke [TARGET...]
#       Every target for about 60 s, all at once, one process each; stops a target at its first
#       finding.
# Exit status 1 when any target left a new finding.
set -euo pipefail
cd "$(dirname "$0")/.."

all_targets=(gif_display pcx_display gif_roundtrip pcx_roundtrip gif_giflib trambol_chain atofm
             explorer_args fixed240 whole_limbs)
# The seeds of a target: fuzz/corpus/<target>/, or the decoders' seeds for the targets that
# start from them.
declare -A seeds=([gif_giflib]=gif_display [trambol_chain]=pcx_display)
smoke=0
seconds=3600
jobs=0
targets=()
while (($#)); do
  case $1 in
    --smoke) smoke=1 seconds=60 ;;
    --time) seconds=$2; shift ;;
    --jobs) jobs=$2; shift ;;
    -h | --help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
  esac
  shift
done
((${#targets[@]})) || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [[ " ${all_targets[*]} " == *" $t "* ]] || { echo "unknown target $t" >&2; exit 2; }
done
((jobs > 0)) || jobs=$(( $(nproc) / ${#targets[@]} ))
((jobs > 0)) || jobs=1

# Largest input per target: a few KB keeps every input fast while leaving room for the
# structures each one reads.
declare -A max_len=(
  [gif_display]=4096 [pcx_display]=8192 [gif_roundtrip]=5000 [pcx_roundtrip]=9100
  [gif_giflib]=4096 [trambol_chain]=8192 [atofm]=4096 [explorer_args]=1024 [fixed240]=1024
  [whole_limbs]=1024
)

build=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZ=ON -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_all -j"$(nproc)" >/dev/null

# The campaign runs copies, so that rebuilding meanwhile does not change the workers it starts.
run_dir=$(mktemp -d "$PWD/$build/run.XXXXXX")
trap 'rm -rf "$run_dir"' EXIT
mkdir -p "$build/logs"

findings() { find "fuzz/crashes/$1" -maxdepth 1 -type f \
  \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) 2>/dev/null | sort; }

declare -A before pids
for t in "${targets[@]}"; do
  mkdir -p "fuzz/crashes/$t"
  before[$t]=$(findings "$t")
  cp "$build/fuzz/$t" "$run_dir/$t"
  options=(-rss_limit_mb=2048 -malloc_limit_mb=512 -timeout=10 "-max_len=${max_len[$t]}"
           "-max_total_time=$seconds" "-artifact_prefix=fuzz/crashes/$t/" -print_final_stats=1)
  if ((smoke)); then
    corpus="$run_dir/corpus-$t"
  else
    corpus="$build/corpus/$t"
    options+=("-fork=$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1)
  fi
  mkdir -p "$corpus"
  "$run_dir/$t" "${options[@]}" "$corpus" "fuzz/corpus/${seeds[$t]:-$t}" >"$build/logs/$t.log" 2>&1 &
  pids[$t]=$!
  echo "$t: pid ${pids[$t]}, $seconds s, $( ((smoke)) && echo 1 || echo "$jobs") process(es), log $build/logs/$t.log"
done

status=0
for t in "${targets[@]}"; do
  rc=0
  wait "${pids[$t]}" || rc=$?
  log="$build/logs/$t.log"
  new=$(comm -13 <(echo "${before[$t]}") <(findings "$t") | sed '/^$/d')
  stats=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  [[ -n $runs ]] || runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#' || true)
  if [[ -n $new ]]; then
    status=1
    echo "$t: FINDINGS ($stats, ${runs:-?} runs)"
    sed 's/^/  /' <<<"$new"
  elif ((smoke && rc != 0)); then
    status=1
    echo "$t: FAILED with status $rc, see $log"
  else
    echo "$t: no findings ($stats, ${runs:-?} runs)"
  fi
done
exit "$status"
