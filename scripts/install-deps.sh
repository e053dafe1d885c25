#!/usr/bin/env bash
# Installs the Debian 12 packages that Scribeo 3 builds and runs with,
# skipping the install when every one of them is already there.
set -euo pipefail

PACKAGES=(
  qtbase5-dev libqt5svg5-dev qtmultimedia5-dev libqt5multimedia5-plugins
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libopencv-core-dev libopencv-imgproc-dev libopencv-imgcodecs-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev ffmpeg
  libzipios++-dev libminizip-dev libsvgpp-dev libboost-dev libpng-dev
  sox libsox-fmt-mp3 unzip xvfb xauth x11-apps x11-utils matchbox-window-manager
  pulseaudio pulseaudio-utils fonts-dejavu-core openclipart-svg xdotool
  cmake g++ pkg-config make
  # A public-domain photograph (grace_hopper.jpg) for the picture import
  # window's real-window check.
  python-matplotlib-data
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All build and run packages are installed."
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
