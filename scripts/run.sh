#!/usr/bin/env bash
# Sets up, builds and runs the game. Arguments go to the game: bash scripts/run.sh --scene MainMenu
set -euo pipefail
here=$(pwd)  # relative paths among the arguments (--prefs, --dump ...) stay relative to this
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target skyreach

# Without a display, render offscreen instead of failing to open a window.
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${SDL_VIDEODRIVER:-}" ]]; then
  export SDL_VIDEODRIVER=offscreen
fi
# Without a sound card or sound server, use the silent drivers instead of failing to open audio.
if [[ ! -e /dev/snd && -z "${PULSE_SERVER:-}" && ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" \
      && ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ]]; then
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
fi

cd "$here"
exec "$root/build/release/app/skyreach" "$@"
