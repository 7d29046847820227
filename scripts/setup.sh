#!/usr/bin/env bash
# Installs every Debian package that building and testing Zuvan needs.
# Safe to run again: it only calls apt-get when a package is missing.
set -euo pipefail

packages=(
  # toolchain and build
  g++ cmake ninja-build pkg-config clang-format
  # tests
  libgtest-dev libgmock-dev
  # libraries
  nlohmann-json3-dev libglib2.0-dev
  # the playback engine (headers; the library itself is loaded at run time)
  libmpv-dev
  # the editing tools, also used by the tests to make media
  ffmpeg
)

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
