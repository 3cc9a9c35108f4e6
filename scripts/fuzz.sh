#!/usr/bin/env bash
# Fuzzes every kind of outside input the game reads (level files, the preferences file, input
# scripts, JSON save files, the end-state dump, model files) with libFuzzer under the address and undefined-behaviour sanitizers,
# all harnesses at once, for SECONDS each (default 600). FUZZ_WORKERS sets the processes per
# harness (default: the cores shared out, at least 1). Inputs found to crash, hang or leak land
# in build/fuzz/crashes/<harness>/; copy them into fuzz/regressions/<harness>/ once fixed, so the
# test suite replays them for ever.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-600}"
case "$seconds" in ''|*[!0-9]*) echo "usage: scripts/fuzz.sh [seconds]" >&2; exit 2 ;; esac

scripts/deps.sh
# libFuzzer comes with clang's runtime libraries; only this script needs them.
if ! command -v clang++ >/dev/null || ! dpkg-query -W -f='${Status}' libclang-rt-dev 2>/dev/null | grep -q "ok installed"; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang libclang-rt-dev
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

targets=(level prefs script save dump model)
workers="${FUZZ_WORKERS:-$(( ($(nproc) - 1) / ${#targets[@]} ))}"
[ "$workers" -ge 1 ] || workers=1
out=build/fuzz
mkdir -p "$out/logs"

declare -A seeds=([level]="resources/scenes resources/templates" [model]="resources/models")
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t" "$out/crashes/$t"
  fork=()
  [ "$workers" -gt 1 ] && fork=(-fork="$workers")
  # The first folder collects what the fuzzer finds; the others are read-only seeds.
  # shellcheck disable=SC2086
  "$out/fuzz/fuzz_$t" "${fork[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$out/crashes/$t/" \
    "$out/corpus/$t" "fuzz/corpus/$t" "fuzz/regressions/$t" ${seeds[$t]:-} >"$out/logs/$t.log" 2>&1 &
  pids+=($!)
done
echo "fuzzing ${targets[*]} for ${seconds}s, $workers process(es) each; logs in $out/logs/"

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then result="no crash, hang or leak"; else result="FAILED"; failed=1; fi
  # A single process prints its final stats; with -fork the last progress line "#N: ..." counts
  # the inputs of all its processes.
  runs=$(awk '/^stat::number_of_executed_units:/ {s += $2; stat = 1}
              /^#[0-9]+:/ {n = substr($1, 2) + 0}
              END {print stat ? s : n + 0}' "$out/logs/$t.log")
  found=$(find "$out/crashes/$t" -type f | wc -l)
  echo "$t: $result; $runs inputs run; $found input(s) in $out/crashes/$t/"
done
exit "$failed"
