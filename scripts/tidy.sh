#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over our own sources (not the generated Qt files),
# using the compile commands of a configured build folder (GW_BUILD_DIR, default build).
# Exits non-zero on the first finding.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${GW_BUILD_DIR:-build}"
if ! command -v run-clang-tidy >/dev/null; then
  apt-get install -y --no-install-recommends clang-tidy >/dev/null
fi
if [ ! -f "$build/compile_commands.json" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
# The generated Qt sources (moc, autogen includes) must exist before their users can be parsed.
cmake --build "$build"
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "$PWD/(src|apps|tools|tests|bench|fuzz)/.*\.cpp$"
