#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: once in the normal build and
# once in the build with AddressSanitizer and UndefinedBehaviorSanitizer; then the tests that use
# threads (the servers, the FTP upload worker, the synonym worker) a third time under
# ThreadSanitizer. GW_SKIP_SANITIZE=1 skips both sanitizer passes while iterating locally.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGW_WERROR=ON
if [ "${GW_SKIP_SANITIZE:-0}" != 1 ]; then
  # QtWebEngine (the browser window) deletes some of its own objects through a mismatched type;
  # its leaks and fontconfig's are listed in scripts/lsan.supp.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:new_delete_type_mismatch=0 UBSAN_OPTIONS=print_stacktrace=1 \
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DGW_SANITIZE=ON -DGW_BUILD_BENCH=OFF
fi

# ThreadSanitizer: only the programs whose tests run threads, and only those tests. Races inside
# third-party libraries are listed, one reason each, in scripts/tsan.supp.
tsan_targets=(net_tests translate_tests download_tests ftp_upload_tests update_tests hostile_server_tests
  synonym_worker_tests)
if [ "${GW_SKIP_SANITIZE:-0}" != 1 ]; then
  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGW_TSAN=ON -DGW_DESKTOP=OFF \
    -DGW_BUILD_BENCH=OFF >/dev/null
  cmake --build build-tsan -j "$jobs" --target "${tsan_targets[@]}"
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 -L net
  ctest --test-dir build-tsan --output-on-failure -j "$jobs" --timeout 600 -R 'SynonymWorker|SynonymRequestCut'
  unset TSAN_OPTIONS
fi
