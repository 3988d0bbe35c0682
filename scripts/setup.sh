#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Skyreach need.
# Safe to re-run: when everything is installed already it touches nothing (no apt at all).
set -euo pipefail

packages=(
  # toolchain
  cmake ninja-build g++ pkg-config
  # libraries
  libbullet-dev librecast-dev libsdl2-dev libgl-dev libegl-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0
  libimgui-dev libstb-dev libopenal-dev libsqlite3-dev nlohmann-json3-dev libglm-dev libspdlog-dev
  libfmt-dev libtinygltf-dev
  # tests and benchmarks
  libgtest-dev libbenchmark-dev xvfb xauth
  # game run time: the HUD font and the desktop's link opener
  fonts-dejavu-core xdg-utils
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [[ "$status" == installed ]] || missing+=("$p")
done

if ((${#missing[@]} == 0)); then
  echo "setup: all ${#packages[@]} packages are installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if ! command -v apt-get >/dev/null 2>&1; then
  echo "setup: apt-get not found; install these Debian 12 packages by hand: ${missing[*]}" >&2
  exit 1
fi
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "setup: not root and no sudo; run as root: apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "${missing[@]}"
