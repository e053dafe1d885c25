#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Starts what the tests
# need (an X display with a window manager, PulseAudio with a null sink) and
# stops it afterwards.
#
# Given a build folder (one configured apart, e.g. under the sanitizers, see
# bench/fuzz/README.md), brings that folder up to date and runs its tests
# instead of those of build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -gt 0 ]; then
  build=$(cd "$1" && pwd)
  cmake --build "$build" -j"$(nproc)"
else
  bash "$root/scripts/build.sh"
  build="$root/build"
fi

pids=()
cleanup() {
  if [ -n "${XDG_RUNTIME_DIR:-}" ]; then pactl exit >/dev/null 2>&1 || true; fi
  for p in "${pids[@]}"; do kill "$p" >/dev/null 2>&1 || true; done
  wait >/dev/null 2>&1 || true
}
trap cleanup EXIT

# A display number nobody uses.
n=91
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$n"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
pids+=($!)

export XDG_RUNTIME_DIR="$build/xdg"
rm -rf "$XDG_RUNTIME_DIR"
mkdir -m 700 -p "$XDG_RUNTIME_DIR"
pulseaudio --daemonize=yes -n --exit-idle-time=-1 --load=module-native-protocol-unix \
  --load="module-null-sink sink_name=ci_sink sink_properties=device.description=CI_Sink" \
  >/dev/null 2>&1 || echo "PulseAudio did not start; the recording test will fail" >&2

cd "$build"
# The real-window and real-recording tests must not pass by skipping.
export SCB_REQUIRE_DISPLAY=1
export SCB_REQUIRE_SOUND=1
ctest --output-on-failure -j"$(nproc)"
