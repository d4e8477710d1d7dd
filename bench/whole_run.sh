#!/bin/bash
# The whole-program benchmark: gleanwrightd --once (one article per tick, then back to back) and a
# Scrapy spider doing the same job over a local site of N articles of 200 KB: CPU per article,
# peak memory, wall time and their ratios.
# Installs Debian's python3-scrapy when it is missing.
# Usage: bench/whole_run.sh BUILD_DIR [N [--repeat K]]
set -euo pipefail
build="${1:?usage: whole_run.sh BUILD_DIR [N]}"
count="${2:-100}"
if ! /usr/bin/python3 -c 'import scrapy' 2>/dev/null; then
  sudo=""; [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y --no-install-recommends python3-scrapy
fi
cmake --build "$build" --target whole_run_bench gleanwrightd
shift $(( $# >= 2 ? 2 : $# ))
"$build/bin/whole_run_bench" "$count" --scrapy "$(dirname "$0")/scrapy_spider.py" "$@"
