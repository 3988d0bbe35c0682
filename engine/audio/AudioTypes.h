#pragma once

namespace engine {
/// Registers the audio module's component types and installs the AudioClip asset loader
/// (synthesized clips, then content/sounds/<name>.wav).
void RegisterAudioTypes();
}  // namespace engine
