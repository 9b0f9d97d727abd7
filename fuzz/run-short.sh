#!/usr/bin/env bash
# The short run CTest gives a fuzz target: a fresh work corpus (new inputs go there, never into
# the checked-in seeds), every seed run once, then mutations for SECONDS; a crash input is kept
# under WORK/artifacts. Usage: run-short.sh TARGET SEEDS WORK SECONDS [libFuzzer options...]
set -euo pipefail
target=$1 seeds=$2 work=$3 seconds=$4
shift 4
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
exec "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$work/artifacts/" "$@" "$work/corpus" "$seeds"
