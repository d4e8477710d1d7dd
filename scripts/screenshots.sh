#!/usr/bin/env bash
# Pictures of the desktop program for the documentation, in build/screenshots/: the start window,
# the main window with each pane after a list step and after an article step, every tab of the
# editors (editor-<kind>-<tab>.png, with one more picture per inner tab: editor-cj-subpage-ts_collect.png),
# the rule text editor for a cleaning rule's search text and replacement and for an automatic list
# address (editor-zl-find.png, editor-zl-replace.png, editor-cj-autolist.png), the input window in
# each mode (input-line.png, input-text.png, input-step.png, input-steploop.png, input-time.png,
# input-randompos.png), the parameter value editor (posteditor.png), the
# transfer window in each of its modes (ruletext-<mode>.png), the settings window (settings.png), both
# article lists (list-unpublished.png, list-published.png), the browser window on the demo site's
# first list page (browser.png), the info window after a list test and after a data item test
# (info-list.png, info-item.png) and after a cleaning group test (info-cleaning.png), the data item
# test's input window (testinput.png) and the cleaning test's (testinput-data.png), the rule
# test window (ruletest.png) and gwrs's update window (update.png).
# A demo folder is prepared against demo-site on 127.0.0.1; the program runs on a virtual display
# and drives itself (hidden option --screenshots). GW_BUILD_DIR picks another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."

build="${GW_BUILD_DIR:-build}"
if [ ! -f "$build/build.ninja" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target gleanwright demo-site

out="$(cd "$build" && pwd)/screenshots"
work=$(mktemp -d)
server_log="$work/demo-site.log"
cleanup() {
  [ -n "${demo_pid:-}" ] && kill "$demo_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/files"
. scripts/lib/demo-site.sh
start_demo_site "$build/bin" "$work/files" "$server_log"
base=$demo_base
"$build/bin/demo-site" prepare --folder "$work/demo" --base "$base" >/dev/null

rm -rf "$out"
mkdir -p "$out"
run=("$build/bin/gleanwright" --folder "$work/demo" --screenshots "$out")
if command -v xvfb-run >/dev/null; then
  timeout 300 xvfb-run -a -s "-screen 0 1280x900x24" "${run[@]}"
else
  echo "xvfb-run is missing (package xvfb)" >&2
  exit 1
fi
echo "== $(ls "$out" | wc -l) pictures in $out"
