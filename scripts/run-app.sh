#!/usr/bin/env bash
# Installs what is missing, builds, and starts Scribeo 3 on the current display.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
exec "$root/build/app/scribeo" "$@"
