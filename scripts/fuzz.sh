#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers, of the studio's recordings and
# of its readings of a CONFIG text (clang++, ASan + UBSan) in build-fuzz/ and
# runs each for a number of seconds.
#
#   scripts/fuzz.sh [-j] [SECONDS] [TARGET...]
#   scripts/fuzz.sh --coverage
#
# SECONDS defaults to 60; TARGET is any of fuzz_config, fuzz_obj, fuzz_mtl,
# fuzz_recording, fuzz_config_text, fuzz_map_csv (all six by default); -j runs the targets
# at the same time. Each target
# starts from its seed corpus in tests/fuzz/corpus/<target> and keeps what it
# finds in build-fuzz/corpus/<target>, so a later run goes on from there. A
# crash, leak, sanitizer report, time-out or memory blow-up is written to
# build-fuzz/artifacts/<target>/ and makes the script exit non-zero; replay one
# with build-fuzz/<target> FILE.
#
# --coverage replays the seeds and everything the runs kept through a build
# with source-based coverage (build-fuzz/coverage/) and reports the line and
# branch coverage of the readers, the recording and the studio's CONFIG text.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
all_targets=(fuzz_config fuzz_obj fuzz_mtl fuzz_recording fuzz_config_text fuzz_map_csv)

usage() {
  cat <<'USAGE'
usage: scripts/fuzz.sh [-j] [SECONDS] [TARGET...]
       scripts/fuzz.sh --coverage
Builds the readers' libFuzzer targets in build-fuzz/ and runs each TARGET
(fuzz_config, fuzz_obj, fuzz_mtl, fuzz_recording, fuzz_config_text, fuzz_map_csv; all by
default) for SECONDS (default 60), one after the other, or all at once with
-j; prints a progress line every 10 s. --coverage reports the readers'
coverage by what the runs kept.
USAGE
}
bad() {
  echo "fuzz: $1" >&2
  usage >&2
  exit 2
}
case "${1:-}" in
  --help | -h) usage; exit 0 ;;
  --coverage) [ $# -eq 1 ] || bad "--coverage takes no other argument" ;;
  *)
    checked=("$@")
    [ "${checked[0]:-}" = -j ] && checked=("${checked[@]:1}")
    if [[ ${checked[0]:-} =~ ^[0-9]+$ ]]; then
      [ "${checked[0]}" -gt 0 ] || bad "SECONDS must be above 0"
      checked=("${checked[@]:1}")
    fi
    for t in ${checked[@]+"${checked[@]}"}; do
      [[ " ${all_targets[*]} " == *" $t "* ]] || bad "unknown target or argument '$t'"
    done ;;
esac

if [ "${1:-}" = "--coverage" ]; then
  source scripts/deps.sh
  quivel_install "${quivel_packages[@]}" "${quivel_fuzz_packages[@]}"
  cov=$root/build-fuzz/coverage
  cmake -S tests/fuzz -B "$cov" -DQUIVEL_FUZZ_COVERAGE=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build "$cov" -j "$(nproc)" --target "${all_targets[@]}" >/dev/null
  rm -f "$cov"/*.profraw
  for t in "${all_targets[@]}"; do
    mkdir -p "$root/build-fuzz/corpus/$t"
    LLVM_PROFILE_FILE="$cov/$t.profraw" "$cov/$t" "tests/fuzz/corpus/$t" \
      "$root/build-fuzz/corpus/$t" 2>/dev/null
  done
  llvm-profdata merge -o "$cov/readers.profdata" "$cov"/*.profraw
  llvm-cov report "$cov/fuzz_config" -object "$cov/fuzz_obj" -object "$cov/fuzz_mtl" \
    -object "$cov/fuzz_recording" -object "$cov/fuzz_config_text" -object "$cov/fuzz_map_csv" \
    -instr-profile="$cov/readers.profdata" core/config.cpp world/model.cpp recording/recording.cpp \
    studio/config_text_check.cpp studio/config_rewrite.cpp lab/map_table.cpp lab/map_cell.cpp \
    lab/map_grid.cpp
  exit 0
fi

parallel=0
if [ "${1:-}" = "-j" ]; then
  parallel=1
  shift
fi
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

source scripts/deps.sh
source scripts/progress.sh
quivel_install "${quivel_packages[@]}" "${quivel_fuzz_packages[@]}"

build=$root/build-fuzz
cmake -S tests/fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

# Leaks count as findings; a report of any kind ends the run at once.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

run_target() {
  local target=$1
  local corpus=$build/corpus/$target artifacts=$build/artifacts/$target log=$build/logs/$target.log
  mkdir -p "$corpus" "$artifacts" "$build/logs"
  # -max_len: big enough for 10 000-character lines and long material names.
  # The OBJ target's inputs stay smaller: each differently named mtllib line
  # reads the whole library part again, so its memory grows with the square of
  # the input; and its "Material ... not in storage" lines are silenced
  # (-close_fd_mask=2; sanitizer reports still reach the log).
  local extra=(-max_len=16384)
  [ "$target" = fuzz_obj ] && extra=(-max_len=8192 -close_fd_mask=2)
  # -rss_limit_mb and -timeout turn a memory blow-up or a hang into a finding.
  "$build/$target" "$corpus" "tests/fuzz/corpus/$target" \
    -dict="tests/fuzz/$target.dict" -max_total_time="$seconds" "${extra[@]}" \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" >"$log" 2>&1
}

# The last status line libFuzzer wrote: executions, edges, features, corpus.
describe_target() {
  local target=$1 seconds_in=$2
  local last
  last=$(grep -a -E '^#[0-9]+' "$build/logs/$target.log" 2>/dev/null | tail -n 1 |
    sed -E 's/^#([0-9]+).*(cov: [0-9]+ ft: [0-9]+ corp: [0-9]+).*/\1 executions, \2/')
  echo "$target: $seconds_in s of $seconds${last:+, $last}"
}

# run_target in the background, with a progress line every 10 s.
run_with_progress() {
  local target=$1 pid ticker status=0
  run_target "$target" &
  pid=$!
  describe() { describe_target "$target" "$1"; }
  quivel_progress "$pid" describe &
  ticker=$!
  wait "$pid" || status=$?
  wait "$ticker" || true
  return $status
}

summarise() {
  local target=$1 status=$2 log=$build/logs/$1.log
  local execs cov ft corp
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -ao 'cov: [0-9]*' "$log" | tail -1 | tr -dc '0-9')
  ft=$(grep -ao 'ft: [0-9]*' "$log" | tail -1 | tr -dc '0-9')
  corp=$(grep -ao 'corp: [0-9]*' "$log" | tail -1 | tr -dc '0-9')
  if [ "$status" -eq 0 ]; then
    echo "$target: ${execs:-?} executions in ${seconds}s, ${cov:-?} edges and ${ft:-?} features covered, corpus ${corp:-?} inputs, nothing found"
  else
    echo "$target: FOUND a problem (status $status) after ${execs:-?} executions; see $log and $build/artifacts/$target/"
    grep -a -m 3 -E 'ERROR|runtime error|broken:|out-of-memory|timeout' "$log" || true
  fi
}

failed=0
if [ "$parallel" -eq 1 ]; then
  declare -A pids
  for t in "${targets[@]}"; do
    run_with_progress "$t" &
    pids[$t]=$!
  done
  for t in "${targets[@]}"; do
    status=0
    wait "${pids[$t]}" || status=$?
    summarise "$t" "$status"
    [ "$status" -eq 0 ] || failed=1
  done
else
  for t in "${targets[@]}"; do
    status=0
    run_with_progress "$t" || status=$?
    summarise "$t" "$status"
    [ "$status" -eq 0 ] || failed=1
  done
fi
exit $failed
