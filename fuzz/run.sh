#!/usr/bin/env bash
# Runs every fuzz target for a set time, side by side, on a seed corpus made
# from the example and test decks:  fuzz/run.sh <build dir> <seconds> [target ...]
# (every target when none is named)
# The corpora grown by earlier runs are kept in <build dir>/fuzz-run/corpus;
# a finding is left in <build dir>/fuzz-run/findings/<target>/ and fails the run.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:?build dir}" && pwd)"
seconds="${2:-60}"
run="$build/fuzz-run"

"$build/fuzz/fuzz_seeds" "$root" "$run/seeds" || exit 1

# Inputs up to 20,000 bytes, so that 10,000-character lines are tried; a
# single input running 10 s is a hang; 2 GB of memory is a leak or an
# allocation the input should not have caused.
common=(-max_len=20000 -timeout=10 -rss_limit_mb=2048 -max_total_time="$seconds" -print_final_stats=1)
declare -A extra=([deck]="-dict=$run/seeds/deck.dict" [card_text]=""
  [mechanism]="-dict=$run/seeds/chemistry.dict" [thermo]="-dict=$run/seeds/chemistry.dict"
  [transport]="-dict=$run/seeds/chemistry.dict")
targets=(card_text deck mechanism thermo transport talvek_command talvek_nastran talvek_hypermesh)
[ $# -gt 2 ] && targets=("${@:3}")

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$run/corpus/$t" "$run/findings/$t"
  # shellcheck disable=SC2086
  "$build/fuzz/fuzz_$t" "${common[@]}" ${extra[$t]:-} -artifact_prefix="$run/findings/$t/" \
    "$run/corpus/$t" "$run/seeds/$t" >"$run/$t.log" 2>&1 &
  pids+=("$!")
done

status=0
i=0
for t in "${targets[@]}"; do
  wait "${pids[$i]}"
  rc=$?
  i=$((i + 1))
  if [ "$rc" -ne 0 ] || [ -n "$(ls -A "$run/findings/$t")" ]; then
    echo "fuzz_$t: FINDING (exit status $rc); the input is in $run/findings/$t/"
    grep -E -A40 "^==[0-9]+==ERROR|runtime error|deadly signal|timeout after|out-of-memory|uncaught|outside the working" \
      "$run/$t.log" | head -80
    status=1
  else
    execs=$(grep -E "stat::number_of_executed_units" "$run/$t.log" | awk '{print $2}')
    cov=$(grep -E "^#[0-9]+.*DONE" "$run/$t.log" | grep -oE "cov: [0-9]+" | tail -1)
    echo "fuzz_$t: no finding in ${seconds} s (${execs:-?} inputs run, ${cov:-cov: ?})"
  fi
done
exit $status
