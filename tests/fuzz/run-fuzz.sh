#!/usr/bin/env bash
# Runs the station-message fuzz target (libFuzzer with ASan and UBSan) from the seed corpus.
#
#   run-fuzz.sh FUZZER [--seconds N | --runs N] [--jobs N] [--work DIR]
#
# CTest runs it bounded (--seconds 60). The long run by hand, ten million inputs over 8 jobs:
#   tests/fuzz/run-fuzz.sh build/tests/fuzz/clang/fuzz_mensaje_puesto --runs 10000000 --jobs 8
# New inputs go to WORK/corpus, never into the seeds of the repository; a crash or a sanitizer
# report leaves its input in WORK and makes the exit code non-zero. The last line tells how many
# inputs ran.
set -euo pipefail

fuzzer=$(realpath "${1:?usage: run-fuzz.sh FUZZER [--seconds N | --runs N] [--jobs N] [--work DIR]}")
shift
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
seconds=""; runs=""; jobs=1; work=""
while (($#)); do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    *) echo "run-fuzz.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[[ -z $work ]] && work=$(mktemp -d)
mkdir -p "$work/corpus"
cd "$work"
rm -f fuzz-*.log

args=(-max_len=8192 -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix="$work/")
[[ -n $seconds ]] && args+=(-max_total_time="$seconds")
[[ -n $runs ]] && args+=(-runs=$(( (runs + jobs - 1) / jobs )))
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}

status=0
if ((jobs > 1)); then
  "$fuzzer" "${args[@]}" -jobs="$jobs" -workers="$jobs" corpus "$seeds" || status=$?
  cat fuzz-*.log > fuzz.log
else
  "$fuzzer" "${args[@]}" corpus "$seeds" 2>&1 | tee fuzz.log || status=$?
fi
total=$( (grep -ho 'stat::number_of_executed_units: *[0-9]*' fuzz.log || true) |
         awk '{s += $2} END {print s + 0}')
if grep -q -e 'ERROR: AddressSanitizer' -e 'ERROR: LeakSanitizer' -e 'runtime error:' \
        -e 'ERROR: libFuzzer' fuzz.log && ((status == 0)); then
  status=1
fi
echo "run-fuzz.sh: $total inputs, exit $status, work folder $work"
exit "$status"
