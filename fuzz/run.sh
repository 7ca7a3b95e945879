#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang into build-fuzz/, makes their seed corpora from
# the real transfer and the project's writer, and runs the four harnesses (the record reader,
# the format controls, the transfer reader, the program's archive reader) side by side, each
# for a bounded time. Fails when a harness reports a finding (crash, sanitizer report, leak,
# timeout or memory limit); the input is then under build-fuzz/findings/<harness>/.
#
#   fuzz/run.sh [seconds per harness, default 60]
#
# The real transfer is found as the tests find it: SDTS_REAL_DATA_DIR, or the build's
# SDTS_DEFAULT_REAL_DATA_DIR (../shared/data/sdts/8821 beside the checkout).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-${FUZZ_SECONDS:-60}}
build="$root/build-fuzz"
harnesses=(iso8211_reader format_controls transfer_reader archive_input)

# One line per step; a step's own output only when it fails.
source "$root/scripts/steps.sh"
# The fuzz preset of CMakePresets.json: clang, the sanitizers, the harnesses and the seed maker.
echo "building the fuzz harnesses in build-fuzz" >&2
(cd "$root" && quietly cmake --preset fuzz && quietly cmake --build --preset fuzz -j "$(nproc)")

# Fresh seeds and findings for every run; the corpus each harness grows is kept between runs.
work="$build/fuzz-work"
rm -rf "$work/seeds" "$work/tmp" "$build/findings"
"$build/bin/fuzz_make_seeds" "$work/seeds"

# The transfer harness keeps its copies of the transfer in a temporary directory of its own
# and writes a module file there for every input, the archive harness its input and what it
# unpacks: in memory where /dev/shm can be written.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  tmp=$(mktemp -d /dev/shm/sdts-fuzz.XXXXXX)
else
  tmp="$work/tmp"
  mkdir -p "$tmp"
fi
trap 'rm -rf "$tmp"' EXIT
export TMPDIR="$tmp"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

pids=()
for h in "${harnesses[@]}"; do
  mkdir -p "$work/corpus/$h" "$build/findings/$h"
  # -close_fd_mask=2: the format parser reports every syntax error on stderr; libFuzzer
  # and the sanitizers keep writing their reports to the log.
  "$build/bin/fuzz_$h" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$build/findings/$h/" \
    "$work/corpus/$h" "$work/seeds/$h" >"$work/$h.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!harnesses[@]}"; do
  h=${harnesses[$i]}
  if wait "${pids[$i]}"; then status=0; else status=$?; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$h.log" | tail -n 1)
  echo "fuzz_$h: exit $status, ${runs:-?} executions (log: $work/$h.log)" >&2
  if [ "$status" -ne 0 ] || [ -n "$(ls -A "$build/findings/$h")" ]; then
    failed=1
    tail -n 60 "$work/$h.log" >&2
  fi
done
exit "$failed"
