#!/usr/bin/env bash
# Installs what building and running Zuvan needs: the Debian packages that are missing, a
# Node.js that the page's tools accept, and the page's Node packages. Safe to run again: it
# calls apt-get only when a package is missing, and npm only when something is out of date.
#   scripts/setup.sh [--tests] [--stress]
# --tests adds what the tests need besides (scripts/test.sh passes it); --stress adds what
# scripts/stress-test.sh needs besides (a load for every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/scripts/args.sh"

tests=false
stress=false
for arg in "$@"; do
  case "$arg" in
    --tests) tests=true ;;
    --stress) stress=true ;;
    *) check_args "scripts/setup.sh [--tests] [--stress]" 0 "$arg" ;;
  esac
done

packages=(
  # toolchain and build
  g++ cmake ninja-build pkg-config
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
  # the benchmarks' display watcher, configured with the rest: reading the screen and typing
  # keys (XTEST)
  libx11-dev libxtst-dev
  # the editing tools, which also make the demo clip (and the tests' media)
  ffmpeg
  # the font the page falls back to
  fonts-dejavu-core
  # scripts/with-display.sh: a virtual display with a window manager where there is no display,
  # and the session bus that every run gets (dbus-run-session)
  xvfb openbox x11-utils dbus
)
# The page is built with Node.js and npm: Debian's, unless the machine has its own (a Node.js
# from elsewhere brings its own npm, beside which Debian's does not install).
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
if $tests; then
  packages+=(
    # the formatting check
    clang-format
    # the native tests
    libgtest-dev libgmock-dev
    # tests of the real window: input, window queries and capture
    xauth xdotool wmctrl imagemagick dbus-x11
    # the session bus tests: a private bus (dbus-run-session) and calls like a user's tools (gdbus)
    libglib2.0-bin
    # the sound output tests: a private sound server with null outputs (pulseaudio) and its
    # command-line client (pactl) that plugs and unplugs them
    pulseaudio pulseaudio-utils
    # tests that act as another local user (setpriv)
    util-linux
    # the page's end-to-end tests: Debian's browser
    chromium
  )
fi
if $stress; then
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

# The page's tools need Node.js 20.19 or a later 20, 22.12 or a later 22, or 24 and later (the
# "engines" of the packages in web/package-lock.json). Where the machine's is older (Debian 12
# has 18), Node.js 24 is installed from the npm registry into .tools/node, for this project
# alone: the registry's `node` package fetches the Node.js program for this machine in its
# install script. scripts/with-node.sh puts it first on PATH for every script that runs node,
# npm or npx, and for the build's step that builds the page.
node_fits() {
  node -e 'const [a, b] = process.versions.node.split(".").map(Number);
    process.exit((a === 20 && b >= 19) || (a === 22 && b >= 12) || a >= 24 ? 0 : 1)' 2>/dev/null
}
# shellcheck source=scripts/with-node.sh
source "$root/scripts/with-node.sh"
if ! node_fits; then
  tools="$root/.tools/node"
  echo "setup: the page's tools do not run on Node.js $(node --version 2>/dev/null || echo none);" \
    "installing Node.js 24 from the npm registry into $tools"
  mkdir -p "$tools"
  # Newer npm runs a package's install script only where the project allows it.
  [ -f "$tools/package.json" ] || echo '{ "private": true, "allowScripts": { "node": true } }' >"$tools/package.json"
  npm install --prefix "$tools" --no-audit --no-fund node@24
  source "$root/scripts/with-node.sh"
  if ! node_fits; then
    echo "setup: Node.js in $tools did not install: found $(node --version 2>/dev/null || echo none)" >&2
    exit 1
  fi
fi

# The page's Node packages from web/package-lock.json, installed only when web/node_modules is
# missing or older than the lock file.
web_dir="$root/web"
if [ ! -f "$web_dir/node_modules/.package-lock.json" ] || [ "$web_dir/package-lock.json" -nt "$web_dir/node_modules/.package-lock.json" ]; then
  echo "setup: installing the page's Node packages (npm ci)"
  (cd "$web_dir" && npm ci --no-audit --no-fund)
fi
