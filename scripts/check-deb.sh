#!/bin/bash
# Builds the Debian package from a build folder (cpack -G DEB), unpacks it into a scratch root
# and checks what a user installing it gets: the programs, one man page each, the systemd units
# naming the installed programs, the desktop entry and its icon, and the dependencies.
# Usage: scripts/check-deb.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:?usage: check-deb.sh BUILD_DIR}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

(cd "$scratch" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || {
  cat "$scratch/cpack.log"; exit 1; }
deb="$(ls "$scratch"/out/gleanwright_*.deb)"
dpkg-deb --info "$deb" >/dev/null
root="$scratch/root"
dpkg-deb -x "$deb" "$root"

failed=0
need() { [ -e "$root$1" ] || { echo "missing from the package: $1"; failed=1; }; }
man() { [ -e "$root/usr/share/man/man1/$1.1.gz" ]; }
need /usr/bin/gleanwrightd
need /usr/bin/gwtool
need /usr/lib/gleanwright/gw_pictures.so
need /usr/lib/systemd/user/gleanwrightd.service
need /usr/lib/systemd/system/gleanwrightd.service
if grep -q '^set(GW_DESKTOP "ON"\|^GW_DESKTOP:BOOL=ON' "$build/CMakeCache.txt"; then
  need /usr/bin/gleanwright
  need /usr/share/applications/gleanwright.desktop
  need /usr/share/icons/hicolor/scalable/apps/gleanwright.svg
  need /usr/libexec/gleanwright/gleanwright-start
  grep -q '^Exec=/usr/libexec/gleanwright/gleanwright-start$' "$root/usr/share/applications/gleanwright.desktop" ||
    { echo "the desktop entry does not start the installed launcher"; failed=1; }
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/gleanwright.desktop" || failed=1
  fi
fi
# Every program has its man page.
for program in "$root"/usr/bin/*; do
  man "$(basename "$program")" ||
    { echo "no man page for $(basename "$program")"; failed=1; }
done
for unit in user system; do
  grep -q '^ExecStart=/usr/bin/gleanwrightd --jobs ${GLEANWRIGHT_JOBS} $GLEANWRIGHT_DATABASE$' "$root/usr/lib/systemd/$unit/gleanwrightd.service" ||
    { echo "the $unit unit does not start /usr/bin/gleanwrightd"; failed=1; }
done
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libcurl4 libsqlite3-0 libpcre2-8-0; do
  grep -q "$library" <<<"$depends" || { echo "Depends lacks $library: $depends"; failed=1; }
done
# dpkg accepts it (as root, where dpkg may look at its database; nothing is installed).
if [ "$(id -u)" = 0 ]; then
  dpkg --dry-run -i "$deb" >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log"; failed=1; }
fi
# The unpacked daemon runs.
"$root/usr/bin/gleanwrightd" --version | grep -q '^gleanwrightd ' || { echo "the packaged gleanwrightd does not run"; failed=1; }
[ "$failed" = 0 ] && echo "package ok: $(basename "$deb")"
exit "$failed"
