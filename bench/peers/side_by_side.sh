#!/bin/sh
# The laminar wedge of bench_pgas (one thread) and the peer's obliqueShock
# (one process) at the same sizes, measured one after the other in this run:
# microseconds per node and step, per cell and step, and their ratio.  Given
# bench_conical too, the conical cross-section step at one thread and at
# every core beside the peer at its sizes in a second table, with both ratios.
# Usage: side_by_side.sh BENCH_PGAS [BENCH_CONICAL]
set -eu
bench=$1
here=$(dirname "$0")

# One row: nodes, microseconds per node and step, the peer at that size.
row() {
  nodes=$1
  us=$2
  peer=$("$here/rhocentral.sh" "$nodes")
  case "$peer" in
    rhocentral:*) printf '%9s %12s %s\n' "$nodes" "$us" "$peer"; return ;;
  esac
  cells=${peer% *}
  pus=${peer#* }
  printf '%9s %12s %9s %12s %8s\n' "$nodes" "$us" "$cells" "$pus" \
    "$(awk -v a="$us" -v b="$pus" 'BEGIN { printf "%.2f", a / b }')"
}

header() {
  printf '%s\n%9s %12s %9s %12s %8s\n' "$1" nodes "us tharsil" cells "us peer" ratio
}

header "wedge (bench_pgas, one thread)"
for nj in 80 160 320 640; do
  r=$("$bench" --benchmark_filter="BM_WedgeStep/$nj/1/" 2>/dev/null | awk '$1 == "WedgeStep" {print $2, $3}')
  row ${r% *} ${r#* }
done

[ $# -ge 2 ] || exit 0
# The cone: tharsil at one thread (CPU time, as the peer's) and at every
# core (wall clock), each beside the peer's one process.
printf '%s\n%9s %12s %12s %8s %9s %12s %8s %8s\n' \
  "conical cross-section (bench_conical, one thread and every core)" \
  nodes "us 1 thr CPU" "us all" threads cells "us peer" "1 thr" "all"
for nr in 50 100 200; do
  # the table row: case, nodes, one thread, every core, threads, speed-up,
  # one thread by the CPU time (the peer's figure is its CPU time)
  r=$("$2" --benchmark_filter="BM_ConeSectionStep/$nr/" 2>/dev/null |
    awk '$1 == "ConeSectionStep" {print $2, $7, $4, $5}')
  set -- "$1" "$2" $r
  nodes=$3 one=$4 all=$5 threads=$6
  peer=$("$here/rhocentral.sh" "$nodes")
  case "$peer" in
    rhocentral:*) printf '%9s %12s %12s %8s %s\n' "$nodes" "$one" "$all" "$threads" "$peer"; continue ;;
  esac
  cells=${peer% *}
  pus=${peer#* }
  printf '%9s %12s %12s %8s %9s %12s %8s %8s\n' "$nodes" "$one" "$all" "$threads" "$cells" "$pus" \
    "$(awk -v a="$one" -v b="$pus" 'BEGIN { printf "%.2f", a / b }')" \
    "$(awk -v a="$all" -v b="$pus" 'BEGIN { printf "%.2f", a / b }')"
done
