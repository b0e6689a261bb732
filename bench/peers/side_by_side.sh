#!/bin/sh
# The laminar wedge of bench_pgas (one thread) and the peer's obliqueShock
# (one process) at the same sizes, measured one after the other in this run:
# microseconds per node and step, per cell and step, and their ratio.  Given
# bench_conical too, the conical cross-section step beside the peer at its
# sizes in a second table.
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
header "conical cross-section (bench_conical, one thread)"
for nr in 50 100 200; do
  # in the CSV report the counters nodes and per_node_step (seconds) are the
  # last two columns
  r=$("$2" --benchmark_filter="BM_ConeSectionStep/$nr/" --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /ConeSectionStep/ {printf "%d %.3f\n", $(NF-1), 1e6 * $NF}')
  row ${r% *} ${r#* }
done
