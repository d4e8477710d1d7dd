#!/usr/bin/env bash
# Builds the programs, prepares a demo program folder (build/demo) whose plan collects from the
# sample source site of demo-site and publishes to its sample target site, works the plan once
# with gleanwrightd and shows what the target site received. Everything stays on 127.0.0.1.
# DEMO_KEEP=1 keeps the demo site running afterwards, to look at it in a browser.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

demo="$PWD/build/demo"
rm -rf "$demo"
mkdir -p "$demo/files"
server_log="$PWD/build/demo-site.log"

. scripts/lib/demo-site.sh
trap 'kill "${demo_pid:-}" 2>/dev/null || true' EXIT
start_demo_site build/bin "$demo/files" "$server_log"
server_pid=$demo_pid
base=$demo_base
echo "== demo site: ${base}news/list.html (source), ${base}target/ (target)"

echo "== demo-site prepare --folder build/demo --base $base"
build/bin/demo-site prepare --folder "$demo" --base "$base"

echo "== gleanwrightd --folder build/demo --once (work log; every pane in build/demo/gleanwrightd.log)"
run_status=0
build/bin/gleanwrightd --folder "$demo" --once >"$demo/gleanwrightd.log" 2>&1 || run_status=$?
grep -a '^\[info\]' "$demo/gleanwrightd.log" || true
[ "$run_status" -eq 0 ] || echo "gleanwrightd ended with status $run_status"

echo "== received by the target site (${base}target/received.json)"
/usr/bin/python3 - "${base}target/received.json" <<'PY'
import json, sys, urllib.request
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
articles = json.load(opener.open(sys.argv[1], timeout=10))
print(f"{len(articles)} article(s)")
for n, a in enumerate(articles, 1):
    print(f"{n}. {a['title']}  [{a['time']}]")
    print(f"   from {a['fromurl']}, {len(a['content'])} bytes of content, files: {a['files'] or '-'}")
PY

echo "== gwtool match examples/list-rule.txt examples/list-page.html --all"
build/bin/gwtool match examples/list-rule.txt examples/list-page.html --all
echo "== gwtool item examples/title-rule.txt examples/article-page.html"
build/bin/gwtool item examples/title-rule.txt examples/article-page.html

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  echo "== gleanwright --folder build/demo (the desktop program; close its window to go on)"
  build/bin/gleanwright --folder "$demo" || echo "gleanwright ended with status $?"
fi

if [ "${DEMO_KEEP:-0}" = 1 ]; then
  echo "== demo site still running at $base (Ctrl+C ends it)"
  wait "$server_pid"
fi
