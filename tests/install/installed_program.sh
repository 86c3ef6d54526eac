#!/usr/bin/env bash
# The installed program finds all its parts without the build folder.
#   installed_program.sh BUILD END_TO_END_TEST FAKE_DISCORD
# Installs BUILD into a temporary prefix and moves the whole prefix elsewhere;
# every run below has the build folder covered by an empty one (a mount
# namespace of its own) and no network but its own loopback. Then:
#  - `zantovel --self-test` prints ok;
#  - the end-to-end Discord test sees the voice channel through the installed
#    WebSocket module (the fake Discord application copied out of the build);
#  - run from under /opt/ (the prefix laid there in its namespace), the program
#    writes its autostart entry, which runs that program only while it is
#    there (TryExec names the same path) and names its icon.
set -euo pipefail

build=$(cd "$1" && pwd)
end_to_end=$2
fake_discord=$3
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! unshare -rnm true 2>/dev/null; then
  echo "needs a network namespace of its own"
  exit 77
fi

work=$(mktemp -d /tmp/zantovel-installed.XXXXXX)
pid=""
pulse_pid=""
cleanup() {
  for p in $pid $pulse_pid; do
    kill -KILL "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

cmake --install "$build" --prefix "$work/first/usr" >/dev/null
mv "$work/first" "$work/moved"
prefix=$work/moved/usr
mkdir "$work/fakes"
cp "$fake_discord" "$work/fakes/fake_discord_app"

# Runs a command with the build folder out of sight and no network.
out_of_sight() {
  unshare -rnm sh -c 'mount -t tmpfs zantovel-hidden "$0" || exit 96; exec "$@"' "$build" "$@"
}

echo "== self-test of the installed program"
out=$(out_of_sight "$prefix/bin/zantovel" --self-test) || fail "--self-test exited with $?"
[[ $out == ok ]] || fail "--self-test printed '$out'"

echo "== end to end: the Discord widget through the installed module"
# The test plays a sine into the default output "ci_sink": a sound server of
# its own, so that the same test of the build itself may run meanwhile.
mkdir -m 700 "$work/pulse"
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY HOME="$work/pulse" XDG_RUNTIME_DIR="$work/pulse" \
  pulseaudio --daemonize=no --exit-idle-time=-1 -n --use-pid-file=no --disable-shm=yes \
  -L "module-native-protocol-unix socket=$work/pulse/native auth-anonymous=1" \
  -L "module-null-sink sink_name=ci_sink" >/dev/null 2>&1 &
pulse_pid=$!
for _ in $(seq 200); do
  pactl -s "unix:$work/pulse/native" info >/dev/null 2>&1 && break
  sleep 0.1
done
pactl -s "unix:$work/pulse/native" info >/dev/null 2>&1 || fail "no sound server of its own"
log=$work/end_to_end.log
status=0
PULSE_SERVER="unix:$work/pulse/native" ZANTOVEL_TEST_PROGRAM="$prefix/bin/zantovel" ZANTOVEL_TEST_FAKE_DISCORD="$work/fakes/fake_discord_app" \
  ZANTOVEL_TEST_HIDE="$build" "$end_to_end" --gtest_filter='SpectrumEndToEnd.*' >"$log" 2>&1 || status=$?
cat "$log"
(( status == 0 )) || fail "the end-to-end test failed"
grep -q '^\[  PASSED  \] 1 test' "$log" || fail "the end-to-end test did not run"
grep -q '^\[  SKIPPED \]' "$log" && fail "the end-to-end test skipped"

echo "== autostart entry of the program installed under /opt/"
home=$work/home
mkdir -p "$home/config" "$home/data"
entry=$home/config/autostart/zantovel.desktop
XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  unshare -rnm --pid --fork --kill-child sh -c '
    mount -t tmpfs zantovel-hidden "$0" || exit 96
    mount -t tmpfs zantovel-opt /opt && mkdir /opt/zantovel && mount --bind "$1" /opt/zantovel || exit 95
    exec dbus-run-session --config-file="$2" -- sh -c "DBUS_SYSTEM_BUS_ADDRESS=\$DBUS_SESSION_BUS_ADDRESS exec /opt/zantovel/bin/zantovel"
  ' "$build" "$prefix" "$here/plain_bus.conf" >"$work/program.log" 2>&1 &
pid=$!
for _ in $(seq 600); do
  [[ -s $home/data/Zantovel/autostart-written ]] && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/program.log"; fail "the program ended before writing its autostart entry"; }
  sleep 0.1
done
[[ -s $home/data/Zantovel/autostart-written ]] || fail "no autostart entry within 60 s"
# unshare waits out SIGTERM; its death ends the whole namespace (--kill-child).
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
pid=""
cat "$entry"
grep -qx 'Exec=/opt/zantovel/bin/zantovel' "$entry" || fail "the entry does not run the installed program"
grep -qx 'TryExec=/opt/zantovel/bin/zantovel' "$entry" || fail "the entry's TryExec is not the installed program"
grep -qx 'Icon=zantovel' "$entry" || fail "the entry names no icon"
[[ -x $prefix/bin/zantovel ]] || fail "the program the entry runs is missing"
ls "$prefix"/share/icons/hicolor/*/apps/zantovel.* >/dev/null || fail "the icon the entry names is not installed"
desktop-file-validate "$entry" || fail "the autostart entry does not validate"
echo "ok"
