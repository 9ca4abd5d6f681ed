#!/usr/bin/env bash
# The Debian package: built by cpack from the build tree, unpacked into a fresh root, its
# dependencies present on this machine, lintian finding no error in it, its papers (copyright,
# changelog, manual page) in place, its desktop entry and metadata valid; the installed
# program, started by a normal user under Xvfb without TICKWELL_HOME, keeps its task list in that
# user's data folder and writes nothing under the install root.
# Usage: package_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for tool in cpack dpkg-deb dpkg-query desktop-file-validate appstreamcli lintian Xvfb setpriv; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/setup.sh installs it)"
done

echo "== cpack -G DEB"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; }
deb=$(ls "$work"/pkg/tickwell_*.deb)
echo "package: ${deb##*/}"

echo "== dependencies"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
[ -n "$depends" ] || fail "the package declares no dependencies"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libsqlite3-0 libx11-6 libxtst6; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib"
done
# Every dependency (first alternative, version aside) must be installed here.
IFS=',' read -ra items <<<"$depends"
for item in "${items[@]}"; do
  name=$(sed -E 's/^ *//; s/ *\|.*//; s/ *\(.*//' <<<"$item")
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' ||
    fail "dependency $name is not installed"
done

echo "== lintian"
# Errors fail the test; warnings and notes are shown for the reader.
lintian_status=0
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ "$lintian_status" -eq 0 ] || fail "lintian reports errors in the package (exit $lintian_status)"

echo "== unpack into a fresh root"
root="$work/root"
dpkg-deb -x "$deb" "$root"
for file in usr/bin/tickwell usr/share/tickwell/tickwell-help.html \
            usr/share/icons/hicolor/scalable/apps/tickwell.svg \
            usr/share/icons/hicolor/256x256/apps/tickwell.png \
            usr/share/applications/io.github.tickwell.Tickwell.desktop \
            usr/share/metainfo/io.github.tickwell.Tickwell.metainfo.xml \
            usr/share/doc/tickwell/copyright usr/share/doc/tickwell/changelog.gz \
            usr/share/man/man1/tickwell.1.gz; do
  [ -f "$root/$file" ] || fail "$file is not in the package"
done
[ ! -e "$root/usr/bin/tickwell-help.html" ] || fail "the help document is in bin/"
desktop-file-validate "$root/usr/share/applications/io.github.tickwell.Tickwell.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/io.github.tickwell.Tickwell.metainfo.xml"
"$root/usr/bin/tickwell" --version | grep -qx 'Tickwell 1.0.0' || fail "--version"

echo "== first start by a normal user"
chmod -R a+rX "$work"
home="$work/home"
mkdir "$home"
if [ "$(id -u)" -eq 0 ]; then
  uid=65534 gid=65534
  chown "$uid:$gid" "$home"
  as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
else
  as_user=()
fi
chmod 700 "$home"
find "$root" -exec touch -h -d '2000-01-01' {} +
touch "$work/marker"

Xvfb -displayfd 1 -nolisten tcp -screen 0 1024x768x24 >"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
display=":$(tr -d '[:space:]' <"$work/display")"

env -i PATH=/usr/bin:/bin HOME="$home" DISPLAY="$display" QT_QPA_PLATFORM=xcb \
  "${as_user[@]}" "$root/usr/bin/tickwell" >"$work/app.log" 2>&1 &
app_pid=$!
data="$home/.local/share/tickwell"
for _ in $(seq 150); do [ -f "$data/tasks16.mdb" ] && break; sleep 0.1; done
sleep 1
kill "$app_pid" 2>/dev/null || true
wait "$app_pid" 2>/dev/null || true
app_pid=""
[ -f "$data/tasks16.mdb" ] || { cat "$work/app.log"; fail "no $data/tasks16.mdb"; }
[ "$(stat -c %a "$data")" = 700 ] || fail "the data folder is not mode 700"
[ "$(stat -c %a "$data/tasks16.mdb")" = 600 ] || fail "tasks16.mdb is not mode 600"
written=$(find "$root" -newer "$work/marker" -print)
[ -z "$written" ] || fail "written under the install root: $written"
[ -z "$(find "$root" -name 'tasks16.mdb' -o -name 'Settings.ini' -o -name 'TickLog.log' -o -name '.tickwell.lock')" ] ||
  fail "program files under the install root"
echo "PASS"
