# Sourced by the scripts that need the demo site. start_demo_site BIN_DIR FILES_DIR LOG starts
# demo-site on a free port of 127.0.0.1 and sets demo_base (its address, ending in /) and
# demo_pid; it fails with the server's log when the site does not come up.
start_demo_site() {
  local bin=$1 files=$2 log=$3
  "$bin/demo-site" --port 0 --files "$files" >"$log" 2>&1 &
  demo_pid=$!
  demo_base=""
  for _ in $(seq 100); do
    demo_base=$(sed -n 's|^demo-site listening on \(http://127\.0\.0\.1:[0-9]*/\)$|\1|p' "$log")
    [ -n "$demo_base" ] && return 0
    kill -0 "$demo_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "demo-site did not start:" >&2
  cat "$log" >&2
  return 1
}
