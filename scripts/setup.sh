#!/usr/bin/env bash
# Installs every Debian package that building and testing Zuvan needs.
# Safe to run again: it only calls apt-get when a package is missing.
#   scripts/setup.sh [--stress]
# --stress adds what scripts/stress-test.sh needs besides (a load for every core).
set -euo pipefail

packages=(
  # toolchain and build
  g++ cmake ninja-build pkg-config clang-format
  # tests
  libgtest-dev libgmock-dev
  # libraries
  nlohmann-json3-dev libglib2.0-dev
  # the playback engine and FFmpeg's demuxing library (headers; the libraries themselves are
  # loaded at run time)
  libmpv-dev libavformat-dev
  # the sound server's outputs (libpulse; works with PulseAudio and PipeWire's PulseAudio service)
  libpulse-dev
  # the window: GTK 3, WebKitGTK 4.1, brotli for the packed page, XCB's shared memory
  # extension for video frames put on the display
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libxcb-shm0-dev
  # tests and runs of the real window: a virtual display, a window manager, input and capture
  xvfb xauth openbox xdotool wmctrl x11-utils imagemagick dbus dbus-x11
  # the benchmarks' display watcher: reading the screen and typing keys (XTEST)
  libx11-dev libxtst-dev
  # the session bus tests: a private bus (dbus-run-session) and calls like a user's tools (gdbus)
  libglib2.0-bin
  # the sound output tests: a private sound server with null outputs (pulseaudio) and its
  # command-line client (pactl) that plugs and unplugs them
  pulseaudio pulseaudio-utils
  # tests that act as another local user (setpriv)
  util-linux
  # the editing tools, also used by the tests to make media
  ffmpeg
  # the page's end-to-end tests: Debian's browser and the font the page falls back to
  chromium fonts-dejavu-core
)
if [ "${1:-}" = "--stress" ]; then
  # the stress test's load on every core
  packages+=(stress-ng)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's Node packages from web/package-lock.json, installed only when web/node_modules is
# missing or older than the lock file. Node.js 20.19 or newer, with npm, comes with the machine.
web_dir="$(cd "$(dirname "$0")/.." && pwd)/web"
if ! node -e 'const [a, b] = process.versions.node.split(".").map(Number); process.exit(a > 20 || (a === 20 && b >= 19) ? 0 : 1)' 2>/dev/null; then
  echo "setup: the page needs Node.js 20.19 or newer with npm; found: $(node --version 2>/dev/null || echo none)" >&2
  exit 1
fi
if [ ! -f "$web_dir/node_modules/.package-lock.json" ] || [ "$web_dir/package-lock.json" -nt "$web_dir/node_modules/.package-lock.json" ]; then
  echo "setup: installing the page's Node packages (npm ci)"
  (cd "$web_dir" && npm ci --no-audit --no-fund)
fi
