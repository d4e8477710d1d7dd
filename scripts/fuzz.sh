#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-fuzz, and runs each for SECONDS (default 600), two at a time, at low priority.
# Per target it prints executions, coverage (cov/ft) and what it found; crash, timeout and
# out-of-memory inputs land in build-fuzz/artifacts/TARGET/. New corpus entries go to
# build-fuzz/corpus/TARGET; the seeds in fuzz/corpus/TARGET stay as they are.
# Not part of scripts/test.sh. GW_FUZZ_JOBS sets how many targets run at once;
# GW_FUZZ_TARGETS (space-separated) runs only those.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=${GW_FUZZ_JOBS:-2}

bash scripts/install-deps.sh
mapfile -t extra < <(grep -v '^#' scripts/fuzz-packages.txt | sed '/^\s*$/d')
missing=()
for p in "${extra[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGW_FUZZ=ON \
  -DGW_BUILD_TESTS=OFF -DGW_BUILD_BENCH=OFF \
  -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target fuzz_targets

# Longest input per target: enough for the structure each one reads, small enough that a
# run tries many.
declare -A max_len=(
  [fuzz_rule_match]=4096 [fuzz_address]=2048 [fuzz_template]=4096 [fuzz_cleaning]=4096
  [fuzz_ubb]=16384 [fuzz_entities]=8192 [fuzz_rule_text]=16384 [fuzz_http_body]=16384
)
targets=(${GW_FUZZ_TARGETS:-fuzz_rule_match fuzz_address fuzz_template fuzz_cleaning fuzz_ubb fuzz_entities fuzz_rule_text fuzz_http_body})

run_target() {
  local t=$1
  local work=build-fuzz/corpus/$t artifacts=build-fuzz/artifacts/$t log=build-fuzz/logs/$t.log
  mkdir -p "$work" "$artifacts" build-fuzz/logs
  local status=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    nice -n 10 "build-fuzz/bin/$t" "$work" "fuzz/corpus/$t" \
      -max_total_time="$seconds" -max_len="${max_len[$t]:-4096}" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 >"$log" 2>&1 || status=$?
  local runs stats found
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$' | tail -1)
  [ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
  stats=$(grep -oE 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -1)
  found=$(find "$artifacts" -type f | wc -l)
  printf '%-16s exit %-3s executions %-10s %-22s artifacts %s\n' "$t" "$status" "${runs:-0}" "${stats:-cov: ? ft: ?}" "$found"
  if [ "$status" -ne 0 ]; then
    grep -E 'ERROR: libFuzzer|ERROR: AddressSanitizer|runtime error|SUMMARY' "$log" | head -5 | sed 's/^/    /'
  fi
}

echo "Running ${#targets[@]} targets for ${seconds}s each, $jobs at a time (logs in build-fuzz/logs)"
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait
