#!/usr/bin/env bash
# Builds the programs and runs a list rule over the bundled sample list page.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

echo "== gwtool match examples/list-rule.txt examples/list-page.html --all"
build/bin/gwtool match examples/list-rule.txt examples/list-page.html --all
echo "== gwtool item examples/title-rule.txt examples/article-page.html"
build/bin/gwtool item examples/title-rule.txt examples/article-page.html
echo "== delivered database: build/bin/gw.db"
